// The door's two-digit dates through the stated window, checked against the calendar, and the
// dates a sysop gives on the command line.
#include <gtest/gtest.h>

#include "answers/date_window.h"

namespace {

using answers::iso_text;
using answers::parse_given_date;
using answers::parse_record_stamp;

// A stamp takes its date and time as separate texts and is valid only if both fit exactly: two
// digits in each part, dashes in the date, a real calendar day, hours to 23 and minutes to 59.
// Years 80 to 99 become 1980 to 1999, and 00 to 79 become 2000 to 2079.
TEST(DateWindow, RecordStamps)
{
    struct Case {
        const char* date;
        const char* time;
        const char* iso;  // "" when invalid
    } cases[] = {
        {"04-01-91", "14:07", "1991-04-01T14:07"},
        {"01-01-80", "00:00", "1980-01-01T00:00"},  // the window's first year
        {"12-31-79", "23:59", "2079-12-31T23:59"},  // and its last
        {"03-05-26", "09:05", "2026-03-05T09:05"},
        {"02-29-00", "12:00", "2000-02-29T12:00"},  // 2000 was a leap year
        {"02-29-99", "12:00", ""},
        {"02-29-84", "12:00", "1984-02-29T12:00"},
        {"13-01-91", "12:00", ""},
        {"00-10-91", "12:00", ""},
        {"04-31-91", "12:00", ""},
        {"04-01-91", "24:00", ""},
        {"04-01-91", "12:60", ""},
        {"4-1-91", "12:00", ""},
        {"04-01-91", "1:07", ""},
        {"04/01/91", "14:07", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.date) + " " + c.time);
        answers::Stamp s = parse_record_stamp(c.date, c.time);
        // A refused stamp is compared as "", so a case with an empty iso fails if the stamp is
        // accepted, and its text then shows what was made of it.
        EXPECT_EQ(s.valid ? iso_text(s) : "", c.iso);
    }
}

TEST(DateWindow, GivenDatesCoverTheirWholeDay)
{
    EXPECT_EQ(iso_text(parse_given_date("1991-04-01", false)), "1991-04-01T00:00");
    // The flag picks the end of the day: false gives 00:00 and true 23:59, so a range's last day
    // is counted in full.
    EXPECT_EQ(iso_text(parse_given_date("1991-04-01", true)), "1991-04-01T23:59");
    EXPECT_EQ(iso_text(parse_given_date("04-01-91", false), ' '), "1991-04-01 00:00");
    EXPECT_EQ(iso_text(parse_given_date("12-31-25", true)), "2025-12-31T23:59");
    // A four-digit year goes only with the year-first form, and a two-digit year only with the
    // month-first form; mixing them is refused.
    for (const char* bad : {"1991-4-1", "1991-02-30", "91-04-01", "04-01-1991", "yesterday", ""})
        EXPECT_FALSE(parse_given_date(bad, false).valid) << bad;
    // Keys must order by the full year. With the bare two digits, 99 would sort after 00, though
    // 12-31-99 is the minute before 01-01-00.
    EXPECT_LT(parse_record_stamp("12-31-99", "23:59").key(), parse_record_stamp("01-01-00", "00:00").key());
}

}  // namespace
