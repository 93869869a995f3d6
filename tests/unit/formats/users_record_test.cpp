// The USERS record's layout against a record written out byte by byte from its document.
#include <gtest/gtest.h>

#include <string>

#include "formats/users_record.h"
#include "unit/formats/layout_check.h"

namespace {

using fixtures::bytes;
namespace usr = formats::users_record;

// Offsets in the comments; the unnamed bytes hold '.' so that a field written one byte off
// shows. The byte counts are 8-byte MBF reals: 1536 is 1.5 x 2^10 (exponent 10 + 129 = 0x8B,
// the fraction's first bit 0x40 of the top mantissa byte), 2048000 is 1.953125 x 2^20.
const std::string HAND_WRITTEN = std::string("ALICE SMITH              ")  //   0 name, 25
                                 + "SPRINGFIELD, OH         "              //  25 city, 24
                                 + "SECRET      "                          //  49 password, 12
                                 + "555-0100     "                         //  61 data phone, 13
                                 + "555-0101     "                         //  74 home phone, 13
                                 + "910401"                                //  87 last date on
                                 + "12:34"                                 //  93 last time on
                                 + "Y"                                     //  98 expert
                                 + ".."                                    //  99
                                 + "ABCDEF"                                // 101 text field
                                 + bytes({0x14})                           // 107 level 20
                                 + bytes({0x05, 0x01})                     // 108 times on 261
                                 + bytes({0x17})                           // 110 page length 23
                                 + bytes({0x02, 0x00})                     // 111 uploads 2
                                 + bytes({0xFF, 0xFF})                     // 113 downloads 65535
                                 + bytes({0, 0, 0, 0, 0, 0, 0x40, 0x8B})   // 115 today 1536
                                 + "likes ANSI                    "        // 123 comment 1, 30
                                 + "sysop's friend                "        // 153 comment 2, 30
                                 + bytes({0x2D, 0x00})                     // 183 minutes today 45
                                 + "921231"                                // 185 expiry date
                                 + bytes({0x0A})                           // 191 expired level 10
                                 + bytes({0xFF})                           // 192 conference: the word
                                 + std::string(15, '.')                    // 193
                                 + bytes({0, 0, 0, 0, 0, 0, 0x7A, 0x95})   // 208 downloaded 2048000
                                 + std::string(8, '\0')                    // 216 uploaded 0
                                 + std::string(169, '.')                   // 224
                                 + bytes({0x07})                           // 393 $CONF$ 7
                                 + bytes({0x11})                           // 394 file number 17
                                 + "."                                     // 395
                                 + bytes({0xE8, 0x03})                     // 396 extra K 1000
                                 + bytes({0x2C, 0x01});                    // 398 conference 300

const fixtures::FieldValue VALUES[] = {
    {usr::NAME, "ALICE SMITH"},
    {usr::CITY, "SPRINGFIELD, OH"},
    {usr::PASSWORD, "SECRET"},
    {usr::DATA_PHONE, "555-0100"},
    {usr::HOME_PHONE, "555-0101"},
    {usr::LAST_DATE_ON, "910401"},
    {usr::LAST_TIME_ON, "12:34"},
    {usr::EXPERT_MODE, "Y"},
    {usr::TEXT_FIELD6, "ABCDEF"},
    {usr::SECURITY_LEVEL, "", 20},
    {usr::TIMES_ON, "", 261},
    {usr::PAGE_LENGTH, "", 23},
    {usr::UPLOADS, "", 2},
    {usr::DOWNLOADS, "", 65535},
    {usr::DAY_BYTES, "", 1536},
    {usr::COMMENT1, "likes ANSI"},
    {usr::COMMENT2, "sysop's friend"},
    {usr::MINUTES_TODAY, "", 45},
    {usr::EXPIRY_DATE, "921231"},
    {usr::EXPIRED_LEVEL, "", 10},
    {usr::CONFERENCE_BYTE, "", usr::CONFERENCE_IN_WORD},
    {usr::DL_BYTES, "", 2048000},
    {usr::UL_BYTES, "", 0},
    {usr::CONF_MACRO, "", 7},
    {usr::FILE_NUMBER, "", 17},
    {usr::EXTRA_DL_K, "", 1000},
    {usr::CONFERENCE_WORD, "", 300},
};

TEST(UsersRecordLayout, ReadsAndWritesTheHandWrittenRecord)
{
    ASSERT_EQ(HAND_WRITTEN.size(), usr::SIZE);
    fixtures::check_layout(usr::FIELDS, usr::SIZE, VALUES);
    fixtures::check_reads(HAND_WRITTEN, VALUES);
    fixtures::check_writes(std::string(usr::SIZE, '.'), HAND_WRITTEN, VALUES);
}

}  // namespace
