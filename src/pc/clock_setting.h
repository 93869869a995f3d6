// clock_setting: the text of a start time for the machine's clock, as PC_CLOCK gives it:
// "YYYY-MM-DD HH:MM:SS", a real date of the years 1970 to 9999. A function of the text
// alone, so that quizzel-door takes the door's start time by the door's own rule.
#pragma once

#include <string_view>

namespace pc {

struct ClockSetting {
    int year = 0;
    int month = 0;
    int day = 0;
    int hour = 0;
    int minute = 0;
    int second = 0;
};

// Takes a start time apart; false (out unchanged) when the text is not one: another shape,
// a time of day past 23:59:59, or a date the calendar does not have (31 April, 29 February
// of a common year).
bool parse_clock_setting(std::string_view text, ClockSetting& out);

}  // namespace pc
