// clock: DOS date and time and the BIOS tick count.
//
// The machine's clock is host local time, or a virtual clock that starts at PC_CLOCK
// ("YYYY-MM-DD HH:MM:SS") and runs PC_CLOCK_RATE times as fast as real time (default
// 1; fractions allowed). Tests set it directly, move it on, and can choose the
// clock-step mode, in which the clock stands still except that each idle call (idle.h)
// moves it on by a fixed step instead of sleeping: a three-minute wait then runs in
// milliseconds, and every run of it sees the same times.
#pragma once

#include <cstdint>
#include <string_view>

namespace pc {

// Function 2Ah. weekday: 0 = Sunday.
struct DosDate {
    int year = 1980;
    int month = 1;
    int day = 1;
    int weekday = 2;
};
// Function 2Ch.
struct DosTime {
    int hour = 0;
    int minute = 0;
    int second = 0;
    // The hundredths (DL). A program that reads them times something finer than a second,
    // and the machine's idle calls then wake often enough for it; otherwise an idle call
    // sleeps until the clock's next second, the finest change the program can see.
    int hundredths() const;

    int hundredths_value = 0;
};

DosDate get_date();
DosTime get_time();
// Milliseconds since midnight of the machine's clock.
std::uint32_t ms_since_midnight();
// Interrupt 1Ah, function 0: ticks since midnight, one per 55 ms (18.2 a second).
std::uint32_t bios_ticks();

// For the idle call (idle.h): whether the program has looked at the clock finer than in
// whole seconds (the hundredths, the tick count, the milliseconds) since the last call of
// this, which starts the watch again; and how many host milliseconds remain until the
// machine's clock shows its next whole second, the coarse clock's lag included (at least 1;
// 0 in the clock-step mode, where idle calls move the clock instead of sleeping).
bool clock_read_finely();
std::int64_t host_ms_to_next_second();

// Starts the virtual clock at a time given as "YYYY-MM-DD HH:MM:SS" (clock_setting.h);
// false (clock unchanged) when the text is not such a time.
bool set_clock(std::string_view when);
// True when set_clock would take the text.
bool clock_text_valid(std::string_view when);
void set_clock(int year, int month, int day, int hour, int minute, int second);
// Rate of the virtual clock against real time (> 0).
void set_clock_rate(double rate);
// Moves the clock on by ms (host time too: it then runs ms ahead).
void advance_clock(std::int64_t ms);
// Clock-step mode: with step_ms > 0 the clock stands still and each idle call moves it
// on by step_ms instead of sleeping; 0 ends the mode (the clock runs on from there).
void set_clock_step(std::int64_t step_ms);
std::int64_t clock_step();
// Back to host local time (no offset, no step).
void use_host_clock();

}  // namespace pc
