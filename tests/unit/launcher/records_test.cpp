// The files the door reads, made by the launcher: PCBOARD.SYS from a caller (the offsets the
// door reads it at), the BBS's own PCBOARD.SYS checked, and the 400-byte USERS record.
#include <gtest/gtest.h>

#include <string>

#include "board_files/pcboard_sys_image.h"
#include "formats/field.h"
#include "formats/mbf.h"
#include "formats/pcboard_sys.h"
#include "formats/users_record.h"
#include "launcher/pcboard_sys_file.h"
#include "launcher/user_record.h"

namespace {

using formats::int16_at;
using formats::text_at;
namespace sys = formats::pcboard_sys;
namespace usr = formats::users_record;

// The caller both record makers start from. Some values are chosen to show a conversion: the
// lower-case password comes out in capitals and padded to 12 characters, and conference 300 is too
// large for one byte.
launcher::Caller john()
{
    launcher::Caller c;
    c.name = "JOHN SMITH";
    c.password = "secret";
    c.level = 10;
    c.user_number = 1;
    c.node = 3;
    c.minutes_left = 42;
    c.graphics = 'Y';
    c.city = "SPRINGFIELD, OH";
    c.last_date_on = "910401";
    c.bytes_today = 1536;
    c.conference = 300;
    return c;
}

TEST(PcboardSysFile, MadeForACaller)
{
    // The second argument is the log-on time as hour and minute, fixed here so that the time
    // fields can be checked exactly.
    std::string image = launcher::make_pcboard_sys(john(), {14, 5});
    ASSERT_EQ(image.size(), sys::SIZE);
    EXPECT_EQ(text_at(image, sys::DISPLAY_FLAG), "-1");
    EXPECT_EQ(text_at(image, sys::GRAPHICS_MODE), "Y");
    EXPECT_EQ(text_at(image, sys::PORT_SPEED), "38400");
    EXPECT_EQ(text_at(image, sys::CONNECT_SPEED), "38400");  // the same speeds: the short hang-up pause
    EXPECT_EQ(int16_at(image, sys::USER_NUMBER), 1);
    EXPECT_EQ(text_at(image, sys::CALLER_FIRST_NAME), "JOHN           ");
    EXPECT_EQ(text_at(image, sys::PASSWORD), "SECRET      ");
    // Minutes since midnight: 14 * 60 + 5 = 845. The same time also stands as text in the next
    // field.
    EXPECT_EQ(int16_at(image, sys::LOGON_MINUTE), 14 * 60 + 5);
    EXPECT_EQ(text_at(image, sys::LOGON_TIME), "14:05");
    EXPECT_EQ(int16_at(image, sys::MINUTES_ALLOWED), 42);
    EXPECT_EQ(text_at(image, sys::CALLER_NAME), "JOHN SMITH               ");
    EXPECT_EQ(int16_at(image, sys::MINUTES_LEFT), 42);
    EXPECT_EQ(formats::byte_at(image, sys::NODE), 3);
}

// Accepts a full image and the shortest allowed one, then checks that each bad file gives its own
// error.
TEST(PcboardSysFile, TheBbssOwnChecked)
{
    board_files::PcboardSysImage image;
    image.connect_speed = "Telne";
    image.node = 7;
    launcher::Caller caller;
    ASSERT_EQ(launcher::parse_pcboard_sys(image.bytes(), caller), "");
    EXPECT_EQ(caller.name, "JOHN SMITH");
    EXPECT_EQ(caller.node, 7);
    EXPECT_EQ(caller.user_number, 2);
    EXPECT_FALSE(caller.local);
    // 128 bytes is the lower limit and still passes; the table below shows 127 refused, and 1145
    // refused for being one byte over the upper limit of 1144.
    EXPECT_EQ(launcher::parse_pcboard_sys(image.bytes(128), caller), "");

    // Each of these two images differs from the default in one field, so the error can come only
    // from that field.
    board_files::PcboardSysImage nobody;
    nobody.caller_name = "";
    board_files::PcboardSysImage logged_off;
    logged_off.user_number_text = "-1";
    struct Case {
        std::string file;
        std::string error;
    } cases[] = {
        {image.bytes(127), "127 bytes, at least 128 expected"},
        {image.bytes(1145), "1145 bytes, at most 1144 expected"},
        {nobody.bytes(), "no caller in it (the name at offset 84 is blank)"},
        {logged_off.bytes(), "no caller in it (the user number at offset 23 is not set)"},
    };
    for (const Case& c : cases) EXPECT_EQ(launcher::parse_pcboard_sys(c.file, caller), c.error);

    // Only the speed text changes from the first parse, so it alone turns local from false to
    // true.
    image.connect_speed = "Local";
    ASSERT_EQ(launcher::parse_pcboard_sys(image.bytes(), caller), "");
    EXPECT_TRUE(caller.local);
}

TEST(UserRecord, TheFieldsTheDoorReads)
{
    std::string r = launcher::make_user_record(john());
    ASSERT_EQ(r.size(), 400u);
    EXPECT_EQ(text_at(r, usr::NAME), "JOHN SMITH               ");
    EXPECT_EQ(text_at(r, usr::CITY), "SPRINGFIELD, OH         ");
    EXPECT_EQ(text_at(r, usr::LAST_DATE_ON), "910401");
    EXPECT_EQ(text_at(r, usr::EXPERT_MODE), "N");
    EXPECT_EQ(formats::byte_at(r, usr::SECURITY_LEVEL), 10);
    EXPECT_EQ(formats::byte_at(r, usr::PAGE_LENGTH), 23);
    // The day's byte count is stored as an MBF double, so the expected bytes come from the same
    // number, 1536, put through the converter.
    auto mbf = formats::mbf_double(1536);
    EXPECT_EQ(text_at(r, usr::DAY_BYTES), std::string(mbf.begin(), mbf.end()));
    EXPECT_EQ(text_at(r, usr::EXPIRY_DATE), "000000");                              // no expiry
    // One byte holds at most 255, so for conference 300 it carries a marker and the number itself
    // goes into the word checked next.
    EXPECT_EQ(formats::byte_at(r, usr::CONFERENCE_BYTE), usr::CONFERENCE_IN_WORD);  // conference 300
    EXPECT_EQ(int16_at(r, usr::CONFERENCE_WORD), 300);
    EXPECT_EQ(text_at(r, usr::DL_BYTES), std::string(8, '\0'));

    // Levels are clamped to what one byte can hold: -5 becomes 0 and 300 becomes 255. Plain
    // truncation would turn 300 into 44, a different level.
    for (auto [level, stored] : {std::pair{-5, 0}, {0, 0}, {255, 255}, {300, 255}}) {
        launcher::Caller c = john();
        c.level = level;
        EXPECT_EQ(launcher::user_record_level(launcher::make_user_record(c)), stored) << level;
    }
}

}  // namespace
