// USERS.SYS's layout against a file written out byte by byte from its document.
#include <gtest/gtest.h>

#include <string>

#include "formats/users_sys.h"
#include "unit/formats/layout_check.h"

namespace {

using fixtures::bytes;
namespace us = formats::users_sys;

// A NUL-terminated text in a field of `width` bytes.
std::string z(const std::string& text, std::size_t width) { return text + std::string(width - text.size(), '\0'); }

// Offsets in the comments. Dates count days since 1900-01-01: 33327 is 1991-04-01.
const std::string HAND_WRITTEN = bytes({0xFA, 0x05})                 //   0 version 1530
                                 + bytes({0x02, 0x01, 0x01, 0x00})   //   2 record 65794
                                 + bytes({0xDA, 0x00})               //   6 fixed record 218
                                 + bytes({0x05, 0x00})               //   8 conferences 5
                                 + bytes({0x02, 0x00})               //  10 bit-map fields 2
                                 + bytes({0x03, 0x00})               //  12 bit-map size 3
                                 + z("QUIZ", 15)                     //  14 application
                                 + bytes({0x0B, 0x00})               //  29 its version 11
                                 + bytes({0x0C, 0x00})               //  31 its record 12
                                 + bytes({0x0D, 0x00})               //  33 its conference record 13
                                 + bytes({0x00, 0x01, 0x00, 0x00})   //  35 its offset 256
                                 + bytes({0x01})                     //  39 updated
                                 + z("ALICE SMITH", 26)              //  40 name
                                 + z("SPRINGFIELD, OH", 25)          //  66 city
                                 + z("SECRET", 13)                   //  91 password
                                 + z("555-0100", 14)                 // 104 data phone
                                 + z("555-0101", 14)                 // 118 home phone
                                 + bytes({0x2F, 0x82})               // 132 last date on 33327
                                 + z("12:34", 6)                     // 134 last time on
                                 + bytes({0x01})                     // 140 expert
                                 + "Z"                               // 141 protocol
                                 + bytes({0x02})                     // 142 packed flags
                                 + bytes({0x81, 0x16})               // 143 last scan (DOS date)
                                 + bytes({0xF6, 0xFF})               // 145 level -10
                                 + bytes({0x05, 0x01})               // 147 times on 261
                                 + bytes({0x18})                     // 149 page length 24
                                 + bytes({0x02, 0x00})               // 150 uploads 2
                                 + bytes({0x03, 0x00})               // 152 downloads 3
                                 + bytes({0x00, 0x00, 0x01, 0x00})   // 154 today 65536
                                 + z("likes ANSI", 31)               // 158 comment 1
                                 + z("sysop's friend", 31)           // 189 comment 2
                                 + bytes({0x2D, 0x00})               // 220 minutes on 45
                                 + bytes({0xAC, 0x8E})               // 222 expiry 36524
                                 + bytes({0x0A, 0x00})               // 224 expired level 10
                                 + bytes({0x2C, 0x01})               // 226 conference 300
                                 + bytes({0x78, 0x56, 0x34, 0x12})   // 228 downloaded
                                 + bytes({0x04, 0x03, 0x02, 0x01})   // 232 uploaded
                                 + bytes({0x00})                     // 236 delete flag
                                 + bytes({0x09, 0x00, 0x00, 0x00})   // 237 USERS.INF record 9
                                 + bytes({0x04})                     // 241 flags
                                 + "RESERVED"                        // 242 reserved
                                 + bytes({0x10, 0x27, 0x00, 0x00})   // 250 messages read 10000
                                 + bytes({0x0C, 0x00, 0x00, 0x00});  // 254 messages left 12

const fixtures::FieldValue VALUES[] = {
    {us::VERSION, "", 1530},
    {us::RECORD_NUMBER, "", 65794},
    {us::RECORD_SIZE, "", us::FIXED_RECORD_SIZE},
    {us::CONFERENCE_AREAS, "", 5},
    {us::BITMAP_FIELDS, "", 2},
    {us::BITMAP_FIELD_SIZE, "", 3},
    {us::APPLICATION_NAME, "QUIZ"},
    {us::APPLICATION_VERSION, "", 11},
    {us::APPLICATION_RECORD_SIZE, "", 12},
    {us::APPLICATION_CONFERENCE_SIZE, "", 13},
    {us::APPLICATION_OFFSET, "", 256},
    {us::UPDATED, "", 1},
    {us::NAME, "ALICE SMITH"},
    {us::CITY, "SPRINGFIELD, OH"},
    {us::PASSWORD, "SECRET"},
    {us::DATA_PHONE, "555-0100"},
    {us::HOME_PHONE, "555-0101"},
    {us::LAST_DATE_ON, "", 33327},
    {us::LAST_TIME_ON, "12:34"},
    {us::EXPERT, "", 1},
    {us::PROTOCOL, "Z"},
    {us::PACKED_FLAGS, "", 2},
    {us::LAST_DIR_SCAN, "", 0x1681},
    {us::SECURITY_LEVEL, "", -10},
    {us::TIMES_ON, "", 261},
    {us::PAGE_LENGTH, "", 24},
    {us::UPLOADS, "", 2},
    {us::DOWNLOADS, "", 3},
    {us::BYTES_TODAY, "", 65536},
    {us::COMMENT1, "likes ANSI"},
    {us::COMMENT2, "sysop's friend"},
    {us::MINUTES_ON, "", 45},
    {us::EXPIRY, "", 36524},
    {us::EXPIRED_LEVEL, "", 10},
    {us::LAST_CONFERENCE, "", 300},
    {us::TOTAL_DOWNLOADED, "", 0x12345678},
    {us::TOTAL_UPLOADED, "", 0x01020304},
    {us::DELETE_FLAG, "", 0},
    {us::INF_RECORD_NUMBER, "", 9},
    {us::FLAGS, "", 4},
    {us::RESERVED, "RESERVED"},
    {us::MESSAGES_READ, "", 10000},
    {us::MESSAGES_LEFT, "", 12},
};

TEST(UsersSysLayout, ReadsAndWritesTheHandWrittenFile)
{
    ASSERT_EQ(HAND_WRITTEN.size(), us::SIZE);
    fixtures::check_layout(us::FIELDS, us::SIZE, VALUES);
    // The document names every byte: the header ends where the fixed record begins, and the
    // fields follow one another to the end of the file.
    EXPECT_EQ(us::NAME.offset, us::HEADER_SIZE);
    EXPECT_EQ(us::HEADER_SIZE + us::FIXED_RECORD_SIZE, us::SIZE);
    std::size_t end = 0;
    for (const formats::Field& f : us::FIELDS) {
        EXPECT_EQ(f.offset, end) << f.name;
        end = f.end();
    }
    EXPECT_EQ(end, us::SIZE);
    fixtures::check_reads(HAND_WRITTEN, VALUES);
    fixtures::check_writes(std::string(us::SIZE, '.'), HAND_WRITTEN, VALUES);
}

}  // namespace
