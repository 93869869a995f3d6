// clock: the machine's time of day.
//
// Times are kept as "civil milliseconds": milliseconds since 1970-01-01 00:00 on the
// local calendar, with no time zone. DOS knows only local time, and a virtual clock is
// then plain arithmetic. Host mode reads the host's local time (plus any advance);
// virtual mode counts from a base time at a rate against the host's monotonic clock;
// clock-step mode holds the base still and lets the idle call move it.
//
// The host's clocks are read coarsely (the kernel's tick, a few milliseconds, at a fraction
// of the cost of a fine read): a DOS program reads the time of day for every line it shows,
// and its own clock moved only every 55 ms. A coarse reading lags the true time by up to a
// tick, so a sleep until the next second is a tick longer: the clock shows the new second
// when the sleeper wakes. The time of day of the latest reading is kept: a reading within the
// same tick, with the clock not set meanwhile, gives it again without the arithmetic.
#include "pc/clock.h"

#include <time.h>

#include "pc/clock_setting.h"

namespace pc {

namespace {

enum class Mode { HOST, VIRTUAL };

Mode mode = Mode::HOST;
std::int64_t host_offset_ms = 0;  // host mode: added to host time
std::int64_t base_ms = 0;         // virtual mode: civil time at the anchor
std::int64_t anchor_ms = 0;       // monotonic time when base_ms held
double rate = 1.0;
std::int64_t step_ms = 0;            // > 0: clock-step mode
bool read_finely = true;             // the program looked at the clock finer than seconds
std::uint64_t settings_changed = 0;  // counts every change of the settings above

// The time of day of the latest host reading (get_time), for the next one in the same tick.
struct LatestTime {
    timespec reading{-1, -1};
    std::uint64_t settings = ~std::uint64_t{0};
    DosTime time;
};
LatestTime latest;

constexpr std::int64_t MS_PER_DAY = 86400000;

std::int64_t ms_of(const timespec& ts) { return static_cast<std::int64_t>(ts.tv_sec) * 1000 + ts.tv_nsec / 1000000; }

std::int64_t monotonic_ms()
{
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC_COARSE, &ts);
    return ms_of(ts);
}

// How far a coarse reading can lag the true time, in whole milliseconds (at least 1).
std::int64_t coarse_lag_ms()
{
    static const std::int64_t lag = [] {
        timespec res{};
        if (clock_getres(CLOCK_REALTIME_COARSE, &res) != 0) return std::int64_t{10};
        std::int64_t ms = static_cast<std::int64_t>(res.tv_sec) * 1000 + (res.tv_nsec + 999999) / 1000000;
        return ms < 1 ? std::int64_t{1} : ms;
    }();
    return lag;
}

// Days since 1970-01-01 of a civil date (proleptic Gregorian).
std::int64_t days_from_civil(int y, int m, int d)
{
    y -= m <= 2;
    const std::int64_t era = (y >= 0 ? y : y - 399) / 400;
    const std::int64_t yoe = y - era * 400;
    const std::int64_t doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const std::int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + doe - 719468;
}

void civil_from_days(std::int64_t z, int& y, int& m, int& d)
{
    z += 719468;
    const std::int64_t era = (z >= 0 ? z : z - 146096) / 146097;
    const std::int64_t doe = z - era * 146097;
    const std::int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const std::int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const std::int64_t mp = (5 * doy + 2) / 153;
    d = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
    m = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
    y = static_cast<int>(yoe + era * 400 + (m <= 2));
}

std::int64_t floor_div(std::int64_t a, std::int64_t b) { return a / b - ((a % b != 0) && ((a < 0) != (b < 0))); }

// The host's local time at a reading of its real-time clock. The zone's offset is looked up
// again once a minute (a change of offset, summer time, falls on a whole minute): the look-up
// costs far more than the clock.
std::int64_t host_civil_ms(const timespec& ts)
{
    static time_t offset_minute = -1;
    static std::int64_t offset_ms = 0;
    time_t secs = ts.tv_sec;
    if (secs / 60 != offset_minute) {
        tm local{};
        localtime_r(&secs, &local);
        std::int64_t days = days_from_civil(local.tm_year + 1900, local.tm_mon + 1, local.tm_mday);
        std::int64_t local_ms = days * MS_PER_DAY + local.tm_hour * 3600000LL + local.tm_min * 60000LL +
                                local.tm_sec * 1000LL;
        offset_ms = local_ms - static_cast<std::int64_t>(secs) * 1000;
        offset_minute = secs / 60;
    }
    return static_cast<std::int64_t>(secs) * 1000 + offset_ms + ts.tv_nsec / 1000000;
}

// What the clock reads: the host's real-time clock in host mode, its monotonic clock for a
// running virtual clock, nothing ({0, 0}) for one that stands still (the clock-step mode).
timespec host_reading()
{
    timespec ts{};
    if (mode == Mode::HOST) clock_gettime(CLOCK_REALTIME_COARSE, &ts);
    else if (step_ms == 0) clock_gettime(CLOCK_MONOTONIC_COARSE, &ts);
    return ts;
}

// The machine's time at that reading.
std::int64_t civil_ms_at(const timespec& reading)
{
    if (mode == Mode::HOST) return host_civil_ms(reading) + host_offset_ms;
    if (step_ms > 0) return base_ms;
    return base_ms + static_cast<std::int64_t>(static_cast<double>(ms_of(reading) - anchor_ms) * rate);
}

std::int64_t now_ms() { return civil_ms_at(host_reading()); }

std::uint32_t ms_of_day(std::int64_t civil_ms)
{
    return static_cast<std::uint32_t>(civil_ms - floor_div(civil_ms, MS_PER_DAY) * MS_PER_DAY);
}

std::uint32_t civil_ms_of_day() { return ms_of_day(now_ms()); }

// Leaves the clock where it stands now, as a virtual clock anchored here.
void reanchor()
{
    ++settings_changed;
    std::int64_t now = now_ms();
    mode = Mode::VIRTUAL;
    base_ms = now;
    anchor_ms = monotonic_ms();
}

}  // namespace

DosDate get_date()
{
    std::int64_t days = floor_div(now_ms(), MS_PER_DAY);
    DosDate date;
    civil_from_days(days, date.year, date.month, date.day);
    date.weekday = static_cast<int>(((days % 7) + 7 + 4) % 7);  // 1970-01-01 was a Thursday
    return date;
}

DosTime get_time()
{
    timespec reading = host_reading();
    if (reading.tv_sec == latest.reading.tv_sec && reading.tv_nsec == latest.reading.tv_nsec &&
        latest.settings == settings_changed)
        return latest.time;
    std::uint32_t ms = ms_of_day(civil_ms_at(reading));
    DosTime time;
    time.hour = static_cast<int>(ms / 3600000);
    time.minute = static_cast<int>(ms / 60000 % 60);
    time.second = static_cast<int>(ms / 1000 % 60);
    time.hundredths_value = static_cast<int>(ms % 1000 / 10);
    latest = {reading, settings_changed, time};
    return time;
}

int DosTime::hundredths() const
{
    read_finely = true;
    return hundredths_value;
}

std::uint32_t ms_since_midnight()
{
    read_finely = true;
    return civil_ms_of_day();
}

std::uint32_t bios_ticks() { return ms_since_midnight() / 55; }

bool clock_read_finely()
{
    bool fine = read_finely;
    read_finely = false;
    return fine;
}

std::int64_t host_ms_to_next_second()
{
    if (step_ms > 0) return 0;
    std::int64_t ms_left = 1000 - civil_ms_of_day() % 1000;
    auto host_ms = static_cast<std::int64_t>(static_cast<double>(ms_left) / rate + 0.999) + coarse_lag_ms();
    return host_ms < 1 ? 1 : host_ms;
}

bool clock_text_valid(std::string_view when)
{
    ClockSetting setting;
    return parse_clock_setting(when, setting);
}

bool set_clock(std::string_view when)
{
    ClockSetting t;
    if (!parse_clock_setting(when, t)) return false;
    set_clock(t.year, t.month, t.day, t.hour, t.minute, t.second);
    return true;
}

void set_clock(int year, int month, int day, int hour, int minute, int second)
{
    ++settings_changed;
    mode = Mode::VIRTUAL;
    base_ms = days_from_civil(year, month, day) * MS_PER_DAY + hour * 3600000LL + minute * 60000LL + second * 1000LL;
    anchor_ms = monotonic_ms();
}

void set_clock_rate(double new_rate)
{
    if (!(new_rate > 0)) return;
    reanchor();
    rate = new_rate;
    ++settings_changed;
}

void advance_clock(std::int64_t ms)
{
    ++settings_changed;
    if (mode == Mode::HOST) host_offset_ms += ms;
    else base_ms += ms;
}

void set_clock_step(std::int64_t new_step_ms)
{
    reanchor();
    step_ms = new_step_ms > 0 ? new_step_ms : 0;
    ++settings_changed;
}

std::int64_t clock_step() { return step_ms; }

void use_host_clock()
{
    ++settings_changed;
    mode = Mode::HOST;
    host_offset_ms = 0;
    step_ms = 0;
    rate = 1.0;
}

}  // namespace pc
