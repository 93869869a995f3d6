// date_window: the dates of the answers file, "mm-dd-yy" and "hh:mm" as the door's clock gave
// them, with the century read through a fixed window: years 80 to 99 are 1980 to 1999, years
// 00 to 79 are 2000 to 2079 (the door's dates carry two digits, and no record can be older
// than the PC it ran on).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace answers {

constexpr int WINDOW_FIRST_YEAR = 1980;  // two-digit years name WINDOW_FIRST_YEAR .. +99

struct Stamp {
    int year = 0, month = 0, day = 0, hour = 0, minute = 0;
    bool valid = false;

    // A number that orders stamps in time: yyyymmddhhmm.
    std::int64_t key() const;
};

// The full year of a two-digit one (0 to 99), through the window.
int full_year(int two_digits);
// A record's date and time: "04-01-91" and "14:07". Invalid when either is not a real date or
// time of day in that shape.
Stamp parse_record_stamp(std::string_view date, std::string_view time);
// A date the sysop gives (--since, --until): "1991-04-01" or, as the file writes it,
// "04-01-91". At 00:00 of that day, or at 23:59 with end_of_day. Invalid when it is neither.
Stamp parse_given_date(std::string_view text, bool end_of_day);
// ISO 8601: "1991-04-01T14:07", or with a blank between date and time for a terminal.
constexpr std::size_t ISO_TEXT_LENGTH = 16;
std::string iso_text(const Stamp& stamp, char between = 'T');
// Writes the ISO_TEXT_LENGTH characters at `into`; answers the end.
char* put_iso_text(char* into, const Stamp& stamp, char between = 'T');
void append_iso_text(std::string& out, const Stamp& stamp, char between = 'T');
// A number of at least `width` digits, zeros before it.
void append_digits(std::string& out, long value, int width);
// The most characters a number of the records (a long, or a count) takes in decimal.
constexpr std::size_t DIGITS_OF_LONG = 20;

}  // namespace answers
