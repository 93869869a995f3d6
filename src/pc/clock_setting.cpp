// clock_setting: "YYYY-MM-DD HH:MM:SS" taken apart and checked against the calendar.
#include "pc/clock_setting.h"

#include <cstdio>
#include <string>

namespace pc {

namespace {

constexpr std::size_t SETTING_LENGTH = 19;
constexpr int FIRST_YEAR = 1970;  // the machine counts its time from 1970
constexpr int LAST_YEAR = 9999;
constexpr int MONTHS = 12;
constexpr int LAST_HOUR = 23;
constexpr int LAST_MINUTE = 59;
constexpr int LAST_SECOND = 59;

// Proleptic Gregorian: every fourth year, but not the hundredth unless the four-hundredth.
bool leap_year(int year) { return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0; }

int days_in_month(int year, int month)
{
    constexpr int DAYS[MONTHS] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    return month == 2 && leap_year(year) ? 29 : DAYS[month - 1];
}

bool valid(const ClockSetting& t)
{
    if (t.year < FIRST_YEAR || t.year > LAST_YEAR || t.month < 1 || t.month > MONTHS) return false;
    if (t.day < 1 || t.day > days_in_month(t.year, t.month)) return false;
    return t.hour >= 0 && t.hour <= LAST_HOUR && t.minute >= 0 && t.minute <= LAST_MINUTE && t.second >= 0 &&
           t.second <= LAST_SECOND;
}

}  // namespace

bool parse_clock_setting(std::string_view text, ClockSetting& out)
{
    std::string s(text);
    if (s.size() != SETTING_LENGTH || s[4] != '-' || s[7] != '-' || s[10] != ' ' || s[13] != ':' || s[16] != ':')
        return false;
    ClockSetting t;
    char tail = 0;
    if (std::sscanf(s.c_str(), "%4d-%2d-%2d %2d:%2d:%2d%c", &t.year, &t.month, &t.day, &t.hour, &t.minute, &t.second,
                    &tail) != 6)
        return false;
    if (!valid(t)) return false;
    out = t;
    return true;
}

}  // namespace pc
