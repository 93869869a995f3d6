// The files the door reads, made by the launcher: PCBOARD.SYS from a caller (the offsets the
// door reads it at), the BBS's own PCBOARD.SYS checked, and the 400-byte USERS record.
#include <gtest/gtest.h>

#include <string>

#include "board_files/mbf_encode.h"
#include "board_files/pcboard_sys_image.h"
#include "board_files/record_bytes.h"
#include "launcher/pcboard_sys_file.h"
#include "launcher/user_record.h"

namespace {

using board_files::int16_at;
using board_files::text_at;

// Checks the fixed-offset records the launcher makes for the door, and its reading of a
// PCBOARD.SYS made by the BBS. john() supplies the one caller from which both make_pcboard_sys and
// make_user_record build their bytes; the tests then read numbers and space-padded text back at
// literal offsets. Some of his values test a conversion: the password is in lower case and
// conference 300 is too big for one byte. For the other direction a PcboardSysImage is altered and
// turned into bytes, and parse_pcboard_sys must return an empty string or the exact reason for
// refusal.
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
    std::string sys = launcher::make_pcboard_sys(john(), {14, 5});
    // The size comes first and is fatal, since the reads below index straight into the string.
    ASSERT_EQ(sys.size(), 144u);
    EXPECT_EQ(sys.substr(0, 2), "-1");
    EXPECT_EQ(sys[11], 'Y');
    EXPECT_EQ(text_at(sys, 13, 5), "38400");
    EXPECT_EQ(text_at(sys, 18, 5), "38400");  // the same speeds: the short hang-up pause
    EXPECT_EQ(int16_at(sys, 23), 1);
    EXPECT_EQ(text_at(sys, 25, 15), "JOHN           ");
    EXPECT_EQ(text_at(sys, 40, 12), "SECRET      ");
    // The logon time is stored twice: as minutes since midnight, 14 * 60 + 5 = 845, and as the
    // text "14:05" at offset 56.
    EXPECT_EQ(int16_at(sys, 52), 14 * 60 + 5);
    EXPECT_EQ(text_at(sys, 56, 5), "14:05");
    EXPECT_EQ(int16_at(sys, 61), 42);
    EXPECT_EQ(text_at(sys, 84, 25), "JOHN SMITH               ");
    EXPECT_EQ(int16_at(sys, 109), 42);
    EXPECT_EQ(board_files::byte_at(sys, 111), 3);
}

TEST(PcboardSysFile, TheBbssOwnChecked)
{
    board_files::PcboardSysImage image;
    // The speed field is five characters wide, so this is what is left of a longer word. Only
    // "Local", tried at the end of the test, makes the caller local.
    image.connect_speed = "Telne";
    image.node = 7;
    launcher::Caller caller;
    ASSERT_EQ(launcher::parse_pcboard_sys(image.bytes(), caller), "");
    EXPECT_EQ(caller.name, "JOHN SMITH");
    EXPECT_EQ(caller.node, 7);
    EXPECT_EQ(caller.user_number, 2);
    EXPECT_FALSE(caller.local);
    // 128 bytes is the shortest file accepted; the table below tries 127, and 1145 as one byte
    // over the upper limit.
    EXPECT_EQ(launcher::parse_pcboard_sys(image.bytes(128), caller), "");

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

    image.connect_speed = "Local";
    ASSERT_EQ(launcher::parse_pcboard_sys(image.bytes(), caller), "");
    EXPECT_TRUE(caller.local);
}

TEST(UserRecord, TheFieldsTheDoorReads)
{
    std::string r = launcher::make_user_record(john());
    ASSERT_EQ(r.size(), 400u);
    EXPECT_EQ(text_at(r, 0, 25), "JOHN SMITH               ");
    EXPECT_EQ(text_at(r, 25, 24), "SPRINGFIELD, OH         ");
    EXPECT_EQ(text_at(r, 87, 6), "910401");
    EXPECT_EQ(r[98], 'N');
    EXPECT_EQ(board_files::byte_at(r, 107), 10);
    EXPECT_EQ(board_files::byte_at(r, 110), 23);
    auto mbf = board_files::mbf_double(1536);
    // The byte count is stored as an eight-byte MBF double, which is laid out differently from an
    // IEEE double, so the raw bytes are compared.
    EXPECT_EQ(r.substr(115, 8), std::string(mbf.begin(), mbf.end()));
    EXPECT_EQ(text_at(r, 185, 6), "000000");  // no expiry
    EXPECT_EQ(board_files::byte_at(r, 192), 255);  // conference 300 is in the word at 398
    EXPECT_EQ(int16_at(r, 398), 300);
    EXPECT_EQ(r.substr(208, 8), std::string(8, '\0'));

    // A level outside one byte is clamped and must not wrap: 300 becomes 255, where plain
    // truncation would store 44, and -5 becomes 0.
    for (auto [level, stored] : {std::pair{-5, 0}, {0, 0}, {255, 255}, {300, 255}}) {
        launcher::Caller c = john();
        c.level = level;
        EXPECT_EQ(launcher::user_record_level(launcher::make_user_record(c)), stored) << level;
    }
}

}  // namespace
