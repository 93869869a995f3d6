// USERS.SYS: the caller's record taken from it, the files refused, and the level handed back
// with its "updated" byte and nothing else.
#include <gtest/gtest.h>

#include <string>

#include "board_files/drop_files.h"
#include "launcher/users_sys_file.h"

namespace {

// Covers USERS.SYS in both directions: parse_users_sys fills a Caller from the file's bytes, and
// users_sys_with_level returns a copy of them with a new level. Apart from the date table, the
// tests begin with a default UsersSysImage, alter a field or two where needed and use its bytes()
// as the file. Parsing answers with an empty string or with the reason for refusal.
TEST(UsersSys, TheCallersRecord)
{
    board_files::UsersSysImage image;
    image.expert = 1;
    image.expiry = 36524;  // 2000-01-01
    launcher::Caller caller;
    ASSERT_EQ(launcher::parse_users_sys(image.bytes(), caller), "");
    EXPECT_EQ(caller.name, "JOHN SMITH");
    EXPECT_EQ(caller.city, "SPRINGFIELD, OH");
    EXPECT_EQ(caller.password, "SECRET");
    EXPECT_EQ(caller.data_phone, "555-0100");
    EXPECT_EQ(caller.level, 10);
    EXPECT_EQ(caller.times_on, 5);
    EXPECT_EQ(caller.page_length, 24);
    EXPECT_TRUE(caller.expert);
    EXPECT_EQ(caller.last_date_on, "910401");
    EXPECT_EQ(caller.expiry_date, "000101");
    EXPECT_EQ(launcher::users_sys_level(image.bytes()), 10);
}

// Day 1 is 1900-01-02, so day 0 would be 1900-01-01, but it stands for no date and gives empty
// text. Day 59 is March 1 because 1900 had no February 29. The year keeps two digits, so 36524,
// which is 2000-01-01, reads "000101".
TEST(UsersSys, DaysSince1900AsDates)
{
    struct Case {
        int days;
        const char* yymmdd;
    } cases[] = {{0, ""}, {1, "000102"}, {59, "000301"}, {33327, "910401"}, {36524, "000101"}, {45656, "250101"}};
    for (const Case& c : cases) EXPECT_EQ(launcher::yymmdd_from_days(c.days), c.yymmdd) << c.days;
}

// The record size is a field inside the file, so a file that declares 300 is refused with a
// message about the record, not about the file's length.
TEST(UsersSys, WhatIsRefused)
{
    board_files::UsersSysImage nameless;
    nameless.name = "";
    board_files::UsersSysImage other_layout;
    other_layout.record_size = 300;
    struct Case {
        std::string file;
        std::string error;
    } cases[] = {
        {"", "0 bytes, 258 expected"},
        {board_files::UsersSysImage{}.bytes() + "x", "259 bytes, 258 expected"},
        {board_files::UsersSysImage{}.bytes().substr(0, 218), "218 bytes, 258 expected"},
        {other_layout.bytes(), "a fixed record of 300 bytes, 218 expected"},
        {nameless.bytes(), "no caller name at offset 40"},
    };
    for (const Case& c : cases) {
        launcher::Caller caller;
        EXPECT_EQ(launcher::parse_users_sys(c.file, caller), c.error);
    }
}

TEST(UsersSys, TheLevelGoesBackMarkedAsUpdated)
{
    std::string before = board_files::UsersSysImage{}.bytes();
    std::string after = launcher::users_sys_with_level(before, 300);
    ASSERT_EQ(after.size(), before.size());
    // 300 is 0x012C and is stored low byte first: 44 at offset 145 and 1 at 146. Offset 39 is the
    // "updated" byte.
    for (std::size_t i = 0; i < before.size(); ++i) {
        if (i == 39) EXPECT_EQ(after[i], 1);
        else if (i == 145) EXPECT_EQ(static_cast<unsigned char>(after[i]), 300 & 0xFF);
        else if (i == 146) EXPECT_EQ(after[i], 1);
        else EXPECT_EQ(after[i], before[i]) << "byte " << i;
    }
    EXPECT_EQ(launcher::users_sys_level(after), 300);
}

}  // namespace
