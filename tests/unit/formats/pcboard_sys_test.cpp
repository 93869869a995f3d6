// PCBOARD.SYS's layout against a main block written out byte by byte from its document.
#include <gtest/gtest.h>

#include <string>

#include "formats/pcboard_sys.h"
#include "unit/formats/layout_check.h"

namespace {

using fixtures::bytes;
namespace sys = formats::pcboard_sys;

// Offsets in the comments; the unnamed bytes hold '.' so that a field written one byte off shows.
const std::string HAND_WRITTEN = std::string("-1")              //   0 display flag
                                 + " 0"                         //   2 printer flag
                                 + "-1"                         //   4 page bell flag
                                 + " 0"                         //   6 alarm flag
                                 + "X"                          //   8 sysop flag
                                 + "-1"                         //   9 error-corrected flag
                                 + "7"                          //  11 graphics mode
                                 + "."                          //  12
                                 + "19200"                      //  13 port speed
                                 + "Telne"                      //  18 connect speed
                                 + bytes({0x07, 0x00})          //  23 user number 7
                                 + "ALICE          "            //  25 first name, 15
                                 + "SECRET      "               //  40 password, 12
                                 + bytes({0x3C, 0x03})          //  52 logon minute 828
                                 + bytes({0xFB, 0xFF})          //  54 prior use -5
                                 + "13:48"                      //  56 logon time
                                 + bytes({0x3C, 0x00})          //  61 minutes allowed 60
                                 + bytes({0xFF, 0x7F})          //  63 download K 32767
                                 + std::string(11, '.')         //  65
                                 + bytes({0x0A, 0x00})          //  76 conference minutes 10
                                 + bytes({0xFE, 0xFF})          //  78 credit -2
                                 + "ENG "                       //  80 language
                                 + "ALICE SMITH              "  //  84 caller name, 25
                                 + bytes({0x2A, 0x00})          // 109 minutes left 42
                                 + bytes({0x03})                // 111 node 3
                                 + std::string(30, '.')         // 112
                                 + bytes({0x2C, 0x01});         // 142 conference 300

const fixtures::FieldValue VALUES[] = {
    {sys::DISPLAY_FLAG, "-1"},
    {sys::PRINTER_FLAG, " 0"},
    {sys::PAGE_BELL_FLAG, "-1"},
    {sys::ALARM_FLAG, " 0"},
    {sys::SYSOP_FLAG, "X"},
    {sys::ERROR_CORRECTED_FLAG, "-1"},
    {sys::GRAPHICS_MODE, "7"},
    {sys::PORT_SPEED, "19200"},
    {sys::CONNECT_SPEED, "Telne"},
    {sys::USER_NUMBER, "", 7},
    {sys::CALLER_FIRST_NAME, "ALICE"},
    {sys::PASSWORD, "SECRET"},
    {sys::LOGON_MINUTE, "", 828},
    {sys::PRIOR_USE_MINUTES, "", -5},
    {sys::LOGON_TIME, "13:48"},
    {sys::MINUTES_ALLOWED, "", 60},
    {sys::DOWNLOAD_K_ALLOWED, "", 32767},
    {sys::CONFERENCE_ADDED_MINUTES, "", 10},
    {sys::CREDIT_MINUTES, "", -2},
    {sys::LANGUAGE_EXT, "ENG"},
    {sys::CALLER_NAME, "ALICE SMITH"},
    {sys::MINUTES_LEFT, "", 42},
    {sys::NODE, "", 3},
    {sys::CONFERENCE_NUMBER, "", 300},
};

TEST(PcboardSysLayout, ReadsAndWritesTheHandWrittenMainBlock)
{
    ASSERT_EQ(HAND_WRITTEN.size(), sys::SIZE);
    fixtures::check_layout(sys::FIELDS, sys::SIZE, VALUES);
    fixtures::check_reads(HAND_WRITTEN, VALUES);
    EXPECT_EQ(formats::text_at(HAND_WRITTEN, sys::CALLER_NAME), "ALICE SMITH              ");
    fixtures::check_writes(std::string(sys::SIZE, '.'), HAND_WRITTEN, VALUES);
}

TEST(PcboardSysLayout, TheCallerBlockOfALogoff)
{
    EXPECT_EQ(sys::CALLER_BLOCK.offset, 9);
    EXPECT_EQ(sys::CALLER_BLOCK.end(), sys::OLD_SIZE);
    std::string image = HAND_WRITTEN;
    formats::put_text(image, sys::CALLER_BLOCK, "");
    EXPECT_EQ(image, HAND_WRITTEN.substr(0, 9) + std::string(119, ' ') + HAND_WRITTEN.substr(128));
}

}  // namespace
