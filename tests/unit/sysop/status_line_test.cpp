// The status line: the four pages as the sysop sees them on the two bottom rows, the
// cursor and colours put back afterwards, and the record figures at their limits (left out at
// level 0, overlong ones kept on their row).
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "fixtures/door_test.h"
#include "formats/field.h"
#include "kit/console/ansi.h"
#include "kit/console/local_screen.h"
#include "kit/door_state.h"
#include "kit/sysop/status_line.h"
#include "kit/util/heap_string.h"
#include "pc/boot.h"
#include "pc/clock.h"
#include "pc/video.h"

namespace {

// Builds a door by hand with a local screen and a known caller, and draws nothing itself: a test
// changes the fields it cares about, calls open_status_line() or draw_status_line(), and compares
// screen rows. Rows and columns count from 1 on the screen, while positions inside a row's string
// count from 0.
class StatusLine : public fixtures::DoorTest {
protected:
    void SetUp() override
    {
        boot();
        pc::reset_video();
        // The state is reset before the console is set up and the fields are filled; a later reset
        // would wipe both.
        reset_door_state();
        local_init();
        ansi_install(std_output);
        pc::set_clock(1991, 4, 1, 14, 7, 0);
        // The record is text, so unset fields must read as blanks and not as zero bytes.
        std::memset(door.sys.pcboard_sys, ' ', PCBOARD_SYS_SIZE);
        // "-1" means on and " 0" off. With the alarm as the single letter switch that is on, the
        // second row shows "(A)".
        door.sys.set_text(SYS_DISPLAY_FLAG, "-1");
        door.sys.set_text(SYS_PRINTER_FLAG, " 0");
        door.sys.set_text(SYS_PAGE_BELL_FLAG, " 0");
        door.sys.set_text(SYS_ALARM_FLAG, "-1");
        door.sys.set_text(SYS_LOGON_TIME, "14:05");
        door.life.door_name = "Quizzel";
        door.sys.caller_baud = "2400";
        door.sys.user_name = "JOHN SMITH";
        door.user.set_text(USR_CITY, "ANYTOWN, USA");
        status_normal();
    }

    static std::string row(int r) { return pc::screen_text(r); }
    static void cursor(int& column, int& r) { pc::screen_cursor(column, r); }
};

TEST_F(StatusLine, OpenScrollsTextOutOfTheStatusRowsAndDrawsPageZero)
{
    // Row 24 is about to become a status row, so text standing there has to move up to row 23 to
    // survive the opening.
    goto_xy(1, 24);
    console_write("last caller text");
    open_status_line();
    EXPECT_EQ(row(23), "last caller text");  // the new lines scrolled it up
    std::string first = " (2400) JOHN SMITH - ANYTOWN, USA";
    // The right-hand part ends at column 78: 78 - 12 for the two times - 7 for "Quizzel" leaves 59
    // columns for the caller.
    first.resize(59, ' ');
    EXPECT_EQ(row(24), first + "Quizzel 14:05 14:07");
    EXPECT_EQ(row(25), "  (A)" + std::string(60, ' ') + "0 (Home)=Help");
    int column = 0, r = 0;
    cursor(column, r);
    EXPECT_EQ(column, 1);
    EXPECT_EQ(r, 23);
    // The window now ends above the status rows, so caller text scrolls within rows 1 to 23 and
    // leaves the two rows alone.
    EXPECT_EQ(door.console.win_bottom, 23);
    EXPECT_EQ(text_attr(), 0x0F);  // put back
}

TEST_F(StatusLine, PageZeroColours)
{
    door.sys.set_text(SYS_SYSOP_FLAG, "N");
    open_status_line();
    EXPECT_EQ(pc::screen_attr(1, 24), 0x70);
    // Column 73 is the blank between the two times: the door name fills 60 to 66, the logon time
    // 68 to 72, and the clock starts at 74.
    EXPECT_EQ(pc::screen_char(73, 24), 'N');
    // 0xF0 is the row's 0x70 with the blink bit 0x80 added; the next column is back at 0x70.
    EXPECT_EQ(pc::screen_attr(73, 24), 0xF0);  // the sysop flag blinks
    EXPECT_EQ(pc::screen_attr(74, 24), 0x70);
    EXPECT_EQ(pc::screen_attr(79, 25), 0x70);
    EXPECT_EQ(pc::screen_attr(80, 25), 0x07);  // the last column is never written
}

TEST_F(StatusLine, RecordFiguresWhenTheCallerHasALevel)
{
    door.user.security_level = 20;
    door.sys.set_text(SYS_ERROR_CORRECTED_FLAG, "-1");
    door.sys.set_text(SYS_PRINTER_FLAG, "-1");
    door.sys.set_text(SYS_PAGE_BELL_FLAG, "-1");
    door.log.printer_echo = true;
    door.out.file_out_open = true;
    door.sysop.activity_code = '7';
    // Stored as year, month, day and shown as month, day, year: 910329 becomes 03-29-91.
    door.user.set_text(USR_LAST_DATE_ON, "910329");
    door.user.set_int16(USR_TIMES_ON, 42);
    door.user.set_int16(USR_UPLOADS, 3);
    // Downloads are read back as an unsigned 16-bit number, so this shows as 65535 and not as -1.
    door.user.set_int16(USR_DOWNLOADS, 65535);
    // (10240 + 1023) / 1024 is 10.99 and shows as 10k; the 2048000 below divides evenly to 2000k.
    formats::put_mbf_double(door.user.user_record, USR_UL_BYTES, 10240 + 1023);  // 10k and a bit: cut, not rounded
    formats::put_mbf_double(door.user.user_record, USR_DL_BYTES, 2048000);
    draw_status_line(0);
    EXPECT_EQ(row(24).substr(0, 9), " (2400E) ");
    // The letters in parentheses are the printer, page bell and alarm switches from the record.
    // The P and F after them come from the door's own printer echo and file-out copy.
    std::string figures = " (03-29-91)  #On=42  Sec0=20  Up=3/10k  Dn=65535/2000k  (PBA)PF";
    figures.resize(65, ' ');
    // The activity code takes the place of the 0 that stands in column 66 by default.
    EXPECT_EQ(row(25), figures + "7 (Home)=Help");
}

TEST_F(StatusLine, LevelZeroLeavesOutTheRecordFigures)
{
    door.user.security_level = 0;
    // A date is on record, yet it stays hidden: the level decides about the whole group of
    // figures, not whether they have values.
    door.user.set_text(USR_LAST_DATE_ON, "910329");
    draw_status_line(0);
    EXPECT_EQ(row(25).find("#On="), std::string::npos);
    EXPECT_EQ(row(25).substr(0, 5), "  (A)");
    EXPECT_EQ(row(25).substr(65), "0 (Home)=Help");
}

TEST_F(StatusLine, LongCityIsOverwrittenByTheDoorName)
{
    door.sys.user_name = "MAXIMILIAN ALEXANDER VONDERHEIDE";  // 30 kept
    door.user.set_text(USR_CITY, "SAN FRANCISCO BAY AREA, CALIFORNIA");
    door.life.door_name = "A Very Long Door Name";  // 20 kept
    draw_status_line(0);
    std::string r = row(24);
    // The door name starts at 78 - 12 - 20 = 46. The left part needs 8 + 30 + 3 = 41 columns
    // before the city, so five letters of the city remain.
    EXPECT_EQ(r.substr(0, 46), " (2400) MAXIMILIAN ALEXANDER VONDERHEI - SAN F");
    EXPECT_EQ(r.substr(46), "A Very Long Door Nam 14:05 14:07");
}

TEST_F(StatusLine, NetworkNodeIdInWhite)
{
    door.config.network_mode = true;
    savestr(door.config.node_id, "N7");
    draw_status_line(0);
    // The node id stands in place of the single leading blank and shifts the text after it. Its
    // white colour includes the blank behind it, column 3, and ends before column 4.
    EXPECT_EQ(row(24).substr(0, 10), "N7 (2400) ");
    EXPECT_EQ(pc::screen_attr(1, 24), 0x0F);
    EXPECT_EQ(pc::screen_attr(3, 24), 0x0F);
    EXPECT_EQ(pc::screen_attr(4, 24), 0x70);
}

TEST_F(StatusLine, KeyHelpPage)
{
    door.life.banner_version = "3.4";
    draw_status_line(1);
    EXPECT_EQ(row(24), "  Alt-  N=Next  X=Exit  F=File-Out  I=File-In  P=Prt-On   \x18\x19=+/-5min  v3.4");
    EXPECT_EQ(row(25), "  F2=Lkout F3=Print F4=Page F5=DOS           F7=Alarm F8=Dump F9=Disp F10=Chat");
    EXPECT_EQ(door.sysop.status_page, 1);
}

TEST_F(StatusLine, CallerRecordPageHidesThePassword)
{
    door.user.set_text(USR_DATA_PHONE, "555-123-4567");
    door.user.set_text(USR_HOME_PHONE, "555-765-4321");
    door.user.set_text(USR_EXPIRY_DATE, "921231");
    door.user.set_text(USR_PASSWORD, "SECRET");
    door.user.set_text(USR_COMMENT1, "likes ANSI");
    door.user.set_text(USR_COMMENT2, "sysop's friend");
    draw_status_line(3);
    // Twelve asterisks stand for a password of six letters, so its length does not show either.
    EXPECT_EQ(row(24), "  555-123-4567  /  555-765-4321   E/D: 921231  P/W: ************");
    EXPECT_EQ(row(25), "  C1: likes ANSI" + std::string(23, ' ') + "C2: sysop's friend");
    // Searches the whole screen, not just the two status rows.
    EXPECT_EQ(pc::screen_dump().find("SECRET"), std::string::npos);
}

TEST_F(StatusLine, AreasPageWithMaxConferenceZero)
{
    door.user.max_conference = 0;
    draw_status_line(2);
    // Conference 0 is marked by the M. With 0 as the last conference the ruler ends right there.
    EXPECT_EQ(row(24), " " + std::string(6, ' ') + "M");
    EXPECT_EQ(row(25), " Areas: 0");
    draw_status_line(2);  // PgUp again: still at 0
    EXPECT_EQ(door.sysop.areas_base, 0);
    EXPECT_EQ(row(24), " " + std::string(6, ' ') + "M");
}

TEST_F(StatusLine, AreasPagesStepBySeventyAndWrap)
{
    door.user.max_conference = 150;
    draw_status_line(2);
    EXPECT_EQ(door.sysop.areas_base, 0);
    // One page covers 70 conferences, here 0 to 69. A digit stands at each multiple of ten and
    // dots fill the places between.
    EXPECT_EQ(row(24), "       M.........1.........2.........3.........4.........5.........6.........");
    // Drawing page 2 while it is already shown is what moves it on by 70.
    draw_status_line(2);
    EXPECT_EQ(door.sysop.areas_base, 70);
    // Ruler positions: 7 + i on screen column 8 + i (after the node field's blank).
    std::string ruler = row(24);
    EXPECT_EQ(ruler[7 + 30], '0');  // conference 100
    EXPECT_EQ(ruler[7 + 29], '1');  // its hundreds digit, one to the left
    EXPECT_EQ(ruler.substr(7, 12), "7.........8.");
    EXPECT_EQ(ruler.substr(7 + 59), "13.........");  // 130 and its hundreds digit, up to 139
    EXPECT_EQ(row(25), " Areas:");                   // the caller is in conference 0 only
    draw_status_line(2);
    EXPECT_EQ(door.sysop.areas_base, 140);
    // 140's hundreds digit lands in the margin; 150 is the last conference.
    EXPECT_EQ(row(24), std::string(6, ' ') + "14........15");
    // 140 + 70 = 210 lies beyond the last conference, 150, so the base goes back to 0.
    draw_status_line(2);
    EXPECT_EQ(door.sysop.areas_base, 0);  // wraps
    draw_status_line(0);
    draw_status_line(2);
    EXPECT_EQ(door.sysop.areas_base, 0);  // a page in between starts again at 0
}

TEST_F(StatusLine, RedrawPutsTheCallerCursorAndAttributeBack)
{
    open_status_line();
    goto_xy(12, 7);
    set_text_attr(0x1E);
    draw_status_line(1);
    EXPECT_EQ(cursor_column(), 12);
    EXPECT_EQ(cursor_row(), 7);
    EXPECT_EQ(text_attr(), 0x1E);
    EXPECT_EQ(door.console.win_bottom, 23);
}

TEST_F(StatusLine, CursorBelowTheWindowIsRememberedAsItsLastRow)
{
    // With the full screen as window the cursor can stand on row 25, which the redraw takes for
    // itself. The row is cut to 23 and the column is kept.
    full_window();
    goto_xy(5, 25);
    draw_status_line(0);
    EXPECT_EQ(cursor_column(), 5);
    EXPECT_EQ(cursor_row(), 23);
}

TEST_F(StatusLine, LocalDisplayOffBlanksTheScreen)
{
    open_status_line();
    console_write("caller text");
    // Redrawing with the display switched off clears everything, caller text included, and leaves
    // the cursor in the top left corner.
    door.sys.set_text(SYS_DISPLAY_FLAG, " 0");
    draw_status_line(0);
    for (int r = 1; r <= 25; ++r) EXPECT_EQ(row(r), "") << r;
    EXPECT_EQ(pc::screen_attr(1, 25), 0x0F);
    int column = 0, r = 0;
    cursor(column, r);
    EXPECT_EQ(column, 1);
    EXPECT_EQ(r, 1);
}

TEST_F(StatusLine, CloseClearsTheStatusRows)
{
    open_status_line();
    // The rows are cleared in the current colour, which is why 0x07 turns up at row 24 afterwards.
    set_text_attr(0x07);
    close_status_line();
    EXPECT_EQ(row(24), "");
    EXPECT_EQ(row(25), "");
    EXPECT_EQ(pc::screen_attr(1, 24), 0x07);
    EXPECT_EQ(cursor_column(), 1);
    EXPECT_EQ(cursor_row(), 23);
    EXPECT_EQ(door.console.win_bottom, 25);
}

TEST_F(StatusLine, OverlongFiguresNeverScrollTheScreen)
{
    door.user.security_level = 255;
    door.user.set_text(USR_LAST_DATE_ON, "910329");
    // This figure is shown signed, unlike uploads and downloads, and so takes the most room with
    // -32768.
    door.user.set_int16(USR_TIMES_ON, -32768);
    door.user.set_int16(USR_UPLOADS, 65535);
    door.user.set_int16(USR_DOWNLOADS, 65535);
    formats::put_mbf_double(door.user.user_record, USR_UL_BYTES, 1e15);
    formats::put_mbf_double(door.user.user_record, USR_DL_BYTES, 1e15);
    door.sys.set_text(SYS_PRINTER_FLAG, "-1");
    door.sys.set_text(SYS_PAGE_BELL_FLAG, "-1");
    open_status_line();
    EXPECT_EQ(row(24).substr(0, 7), " (2400)");  // still on its row: nothing scrolled
    // 1e15 / 1024 has twelve digits and is cut to its first eight, 97656250. The figures as a
    // whole then stop at column 65, in the middle of the second byte count, so that the help text
    // keeps its place.
    EXPECT_EQ(row(25).substr(0, 65), " (03-29-91)  #On=-32768  Sec0=255  Up=65535/97656250k  Dn=65535/9");
    EXPECT_EQ(row(25).substr(65), "0 (Home)=Help");
    EXPECT_EQ(pc::screen_char(80, 25), ' ');
}

TEST_F(StatusLine, FortyThreeRowScreen)
{
    // Boots again with 43 rows and repeats the setup, because the first one was made for the
    // default screen. The status rows follow the bottom of the screen: 42 and 43, with the window
    // ending at 41.
    boot({}, {{"PC_ROWS", "43"}});
    pc::reset_video();
    reset_door_state();
    local_init();
    ansi_install(std_output);
    std::memset(door.sys.pcboard_sys, ' ', PCBOARD_SYS_SIZE);
    door.sys.set_text(SYS_DISPLAY_FLAG, "-1");
    open_status_line();
    // The reset emptied the baud text, so the parentheses enclose nothing.
    EXPECT_EQ(row(42).substr(0, 4), " () ");
    EXPECT_EQ(row(43).substr(65), "0 (Home)=Help");
    EXPECT_EQ(cursor_row(), 41);
}

}  // namespace
