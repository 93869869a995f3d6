// The text drop files' layouts, DOOR.SYS and DOOR32.SYS, against files written out line by
// line from their documents; and the writer those files are made with.
#include <gtest/gtest.h>

#include <span>
#include <string>
#include <vector>

#include "formats/door32_sys.h"
#include "formats/door_sys.h"
#include "formats/drop_lines.h"

namespace {

struct LineValue {
    formats::Line line;
    const char* text;
};

// The file made from the values (in any order) with the layout's line numbers.
std::string written(std::span<const LineValue> values)
{
    std::vector<std::string> lines;
    for (const LineValue& v : values) formats::put_line(lines, v.line, v.text);
    return formats::crlf_lines(lines);
}

// The layout numbers its lines 1, 2, 3 ... in order, one for each line of the file.
void check_numbered(std::span<const formats::Line> all, std::size_t lines)
{
    ASSERT_EQ(all.size(), lines);
    for (std::size_t i = 0; i < all.size(); ++i) EXPECT_EQ(all[i].number, i + 1) << all[i].name;
}

TEST(DoorSysLayout, TheHandWrittenFile)
{
    namespace d = formats::door_sys;
    const std::string hand_written = "COM2:\r\n"            // 1
                                     "19200\r\n"            // 2 line rate
                                     "8\r\n"                // 3 data bits
                                     "3\r\n"                // 4 node
                                     "38400\r\n"            // 5 DTE rate
                                     "Y\r\n"                // 6 screen display
                                     "N\r\n"                // 7 printer
                                     "Y\r\n"                // 8 page bell
                                     "N\r\n"                // 9 caller alarm
                                     "ALICE SMITH\r\n"      // 10
                                     "SPRINGFIELD, OH\r\n"  // 11
                                     "555-0101\r\n"         // 12 home phone
                                     "555-0100\r\n"         // 13 data phone
                                     "SECRET\r\n"           // 14
                                     "20\r\n"               // 15 security level
                                     "261\r\n"              // 16 times on
                                     "04/01/91\r\n"         // 17 last date on
                                     "2520\r\n"             // 18 seconds left
                                     "42\r\n"               // 19 minutes left
                                     "GR\r\n"               // 20 graphics
                                     "24\r\n"               // 21 screen length
                                     "Y\r\n"                // 22 expert
                                     "1,2,5\r\n"            // 23 conferences registered in
                                     "5\r\n"                // 24 conference exited from
                                     "12/31/92\r\n"         // 25 expiry date
                                     "7\r\n"                // 26 user record number
                                     "Z\r\n"                // 27 protocol
                                     "2\r\n"                // 28 uploads
                                     "3\r\n"                // 29 downloads
                                     "150\r\n"              // 30 K today
                                     "9999\r\n"             // 31 K limit a day
                                     "07/04/66\r\n"         // 32 birthday
                                     "C:\\PCB\\MAIN\\\r\n"  // 33
                                     "C:\\PCB\\GEN\\\r\n"   // 34
                                     "SYSOP\r\n"            // 35 sysop name
                                     "Ally\r\n"             // 36 alias
                                     "02:30\r\n"            // 37 event time
                                     "Y\r\n"                // 38 error-correcting
                                     "N\r\n"                // 39 ANSI but NG
                                     "Y\r\n"                // 40 record locking
                                     "14\r\n"               // 41 default colour
                                     "10\r\n"               // 42 time credits
                                     "03/29/91\r\n"         // 43 last new-file scan
                                     "13:48\r\n"            // 44 time of this call
                                     "09:15\r\n"            // 45 time of the last call
                                     "100\r\n"              // 46 max daily files
                                     "4\r\n"                // 47 files today
                                     "1024\r\n"             // 48 K uploaded
                                     "2000\r\n"             // 49 K downloaded
                                     "likes ANSI\r\n"       // 50 comment
                                     "17\r\n"               // 51 doors opened
                                     "12\r\n";              // 52 messages left
    // Grouped by what they say, not in the file's order.
    const LineValue values[] = {
        {d::USER_NAME, "ALICE SMITH"},
        {d::ALIAS, "Ally"},
        {d::CITY, "SPRINGFIELD, OH"},
        {d::HOME_PHONE, "555-0101"},
        {d::DATA_PHONE, "555-0100"},
        {d::PASSWORD, "SECRET"},
        {d::COMMENT, "likes ANSI"},
        {d::BIRTHDAY, "07/04/66"},
        {d::USER_NUMBER, "7"},
        {d::SECURITY_LEVEL, "20"},
        {d::EXPIRY_DATE, "12/31/92"},
        {d::EXPERT, "Y"},
        {d::TIMES_ON, "261"},
        {d::LAST_DATE_ON, "04/01/91"},
        {d::LAST_FILE_SCAN, "03/29/91"},
        {d::CALL_TIME, "13:48"},
        {d::LAST_CALL_TIME, "09:15"},
        {d::EVENT_TIME, "02:30"},
        {d::SECONDS_LEFT, "2520"},
        {d::MINUTES_LEFT, "42"},
        {d::TIME_CREDITS, "10"},
        {d::COM_PORT, "COM2:"},
        {d::LINE_RATE, "19200"},
        {d::DTE_RATE, "38400"},
        {d::DATA_BITS, "8"},
        {d::NODE, "3"},
        {d::ERROR_CORRECTING, "Y"},
        {d::RECORD_LOCKING, "Y"},
        {d::SCREEN_DISPLAY, "Y"},
        {d::PRINTER, "N"},
        {d::PAGE_BELL, "Y"},
        {d::CALLER_ALARM, "N"},
        {d::GRAPHICS, "GR"},
        {d::ANSI_BUT_NG, "N"},
        {d::SCREEN_LENGTH, "24"},
        {d::DEFAULT_COLOUR, "14"},
        {d::CONFERENCES, "1,2,5"},
        {d::EXIT_CONFERENCE, "5"},
        {d::PROTOCOL, "Z"},
        {d::UPLOADS, "2"},
        {d::DOWNLOADS, "3"},
        {d::KB_TODAY, "150"},
        {d::KB_LIMIT, "9999"},
        {d::MAX_DAILY_FILES, "100"},
        {d::FILES_TODAY, "4"},
        {d::KB_UPLOADED, "1024"},
        {d::KB_DOWNLOADED, "2000"},
        {d::DOORS_OPENED, "17"},
        {d::MESSAGES_LEFT, "12"},
        {d::MAIN_DIR, "C:\\PCB\\MAIN\\"},
        {d::GEN_DIR, "C:\\PCB\\GEN\\"},
        {d::SYSOP_NAME, "SYSOP"},
    };
    check_numbered(d::ALL, d::LINES);
    EXPECT_EQ(written(values), hand_written);
}

TEST(Door32SysLayout, TheHandWrittenFile)
{
    namespace d = formats::door32_sys;
    const std::string hand_written = "2\r\n"              // 1 comm type: telnet
                                     "5\r\n"              // 2 comm handle
                                     "38400\r\n"          // 3 baud rate
                                     "Some BBS 3.22\r\n"  // 4
                                     "7\r\n"              // 5 user number
                                     "ALICE SMITH\r\n"    // 6 real name
                                     "Ally\r\n"           // 7 alias
                                     "20\r\n"             // 8 security level
                                     "42\r\n"             // 9 minutes left
                                     "1\r\n"              // 10 emulation: ANSI
                                     "3\r\n";             // 11 node
    const LineValue values[] = {
        {d::REAL_NAME, "ALICE SMITH"},
        {d::ALIAS, "Ally"},
        {d::USER_NUMBER, "7"},
        {d::SECURITY_LEVEL, "20"},
        {d::MINUTES_LEFT, "42"},
        {d::EMULATION, "1"},
        {d::NODE, "3"},
        {d::COMM_TYPE, "2"},
        {d::COMM_HANDLE, "5"},
        {d::BAUD_RATE, "38400"},
        {d::BBS_NAME, "Some BBS 3.22"},
    };
    check_numbered(d::ALL, d::LINES);
    EXPECT_EQ(written(values), hand_written);
}

TEST(DropLines, LinesBeforeTheOneWrittenAreEmpty)
{
    std::vector<std::string> lines = {"COM1:"};
    formats::put_line(lines, formats::door_sys::NODE, "3");
    EXPECT_EQ(formats::crlf_lines(lines), "COM1:\r\n\r\n\r\n3\r\n");
}

}  // namespace
