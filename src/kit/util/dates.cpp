// Dates, times and the clock from the DOS date and time services, and the two ways a waiting
// loop gives its time to the other tasks of a multitasker.
#include "kit/util/dates.h"

#include "kit/door_state.h"
#include "kit/util/numbers.h"
#include "pc/clock.h"
#include "pc/idle.h"

namespace {

void detect_multitasker()
{
    // Interrupt 15h, AX = 1022h, BX = 0: a multitasker with the idle call answers in BX.
    if (pc::int15_probe_1022() != 0) {
        door.util.multitasker_kind = MULTITASKER_INT15;
        return;
    }
    // DOS function E4h: AL 1 or 2 when the other kind is loaded.
    std::uint8_t al = pc::dos_e4_probe();
    door.util.multitasker_kind = (al == 1 || al == 2) ? MULTITASKER_INT_FE : MULTITASKER_NONE;
}

}  // namespace

void util_init() { door.util.multitasker_kind = MULTITASKER_NOT_DETECTED; }

BoundedString<2> day_str() { return two_digits(pc::get_date().day); }
BoundedString<2> month_str() { return two_digits(pc::get_date().month); }
BoundedString<2> year_str() { return two_digits(pc::get_date().year - 1900); }

BoundedString<8> date_str()
{
    pc::DosDate d = pc::get_date();
    BoundedString<8> r(two_digits(d.month));
    r += "-";
    r += two_digits(d.day);
    r += "-";
    r += two_digits(d.year - 1900);
    return r;
}

BoundedString<8> time_str()
{
    pc::DosTime t = pc::get_time();
    BoundedString<8> r(two_digits(t.hour));
    r += ":";
    r += two_digits(t.minute);
    return r;
}

std::int32_t seconds_now()
{
    pc::DosTime t = pc::get_time();
    return t.hour * 3600 + t.minute * 60 + t.second;
}

std::int32_t ms_now()
{
    pc::DosTime t = pc::get_time();
    return t.hour * 3600000 + t.minute * 60000 + t.second * 1000 + t.hundredths() * 10;
}

std::int16_t minutes_now()
{
    pc::DosTime t = pc::get_time();
    return static_cast<std::int16_t>(t.hour * 60 + t.minute);
}

// The clock starts again from 0 at midnight: a time before the start ends the wait there
// rather than waiting for the next day to reach the end.
void delay_ms(std::int32_t ms)
{
    std::int32_t start = ms_now();
    std::int64_t end = static_cast<std::int64_t>(start) + ms;
    std::int32_t now;
    do {
        give_up_slice();
        now = ms_now();
    } while (!(now > end || now < start));
}

void give_up_slice()
{
    if (door.util.multitasker_kind == MULTITASKER_NOT_DETECTED) detect_multitasker();
    switch (door.util.multitasker_kind) {
    case MULTITASKER_INT15: pc::int15_idle(); break;    // AX = 1000h
    case MULTITASKER_INT_FE: pc::int_fe_idle(); break;  // interrupt FEh, AX = 0001h
    default: break;                                     // no multitasker: nothing to give
    }
}
