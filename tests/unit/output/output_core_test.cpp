// The output core against the virtual PC: keys pushed at the BIOS keyboard, the caller's line
// a scripted test line on COM1, the local screen read back cell by cell.
#include <gtest/gtest.h>

#include <string>

#include "fixtures/door_test.h"
#include "fixtures/full_disk.h"
#include "kit/door_state.h"
#include "kit/lifecycle/startup.h"
#include "kit/output/colour.h"
#include "kit/output/output_core.h"
#include "kit/serial/com_driver.h"
#include "kit/util/heap_string.h"
#include "pc/boot.h"
#include "pc/clock.h"
#include "pc/keyboard.h"
#include "pc/line.h"
#include "pc/uart.h"
#include "pc/video.h"

namespace {

class OutputCore : public fixtures::DoorTest {
protected:
    void SetUp() override
    {
        boot({"C:\\QUIZZEL.CNF", "C:\\PCB", "LOCAL"});
        kit_startup();
    }

    // Everything the caller has received once the port is closed (all of it has left).
    static std::string received_when_closed(pc::ScriptedLine& line)
    {
        com_close();
        pc::serial_flush_all();
        return line.sent();
    }

    static void set_sys_flag(const formats::Field& f, const char* value) { door.sys.set_text(f, value); }
};

TEST_F(OutputCore, EmptyStringStillPollsTheKeyboardAndShowsAPendingAbort)
{
    pc::keyboard_push("a");
    out_raw("");
    EXPECT_EQ(door.out.type_ahead, "a");

    door.out.line_count = 9000;
    out_raw("");
    EXPECT_EQ(door.out.line_count, 2001);
    EXPECT_EQ(pc::screen_text(1), "^K");
}

TEST_F(OutputCore, LocalCtrlKAbortsAndTheNextOutputShowsIt)
{
    pc::keyboard_push("z\x0b");
    out_raw("1");  // takes z
    EXPECT_EQ(door.out.type_ahead, "z");
    out_raw("2");  // takes Ctrl-K: rings and type-ahead emptied
    EXPECT_EQ(door.out.line_count, 9000);
    EXPECT_TRUE(door.out.type_ahead.empty());

    out_raw("abc");
    EXPECT_EQ(door.out.line_count, 2001);
    EXPECT_EQ(pc::screen_text(1), "12^K");
    EXPECT_EQ(pc::screen_text(2), "abc");
}

TEST_F(OutputCore, LocalKeysDuringOutput)
{
    struct Case {
        const char* name;
        std::string keys;
        bool sysop_keys;
        std::string type_ahead;
    };
    const Case cases[] = {
        {"ordinary keys queue up", "xy", true, "xy"},
        {"the lost-call code is ignored", "\xe3q", true, "q"},
        {"extended key with sysop keys off: 0 then the scan code", std::string("\0\x3b", 2), false,
         std::string("\0\x3b", 2)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        door.out.type_ahead.clear();
        door.out.sysop_keys_enabled = c.sysop_keys;
        pc::keyboard_push(c.keys);
        for (std::size_t i = 0; i < c.keys.size(); ++i) out_raw("");
        EXPECT_EQ(door.out.type_ahead.str(), c.type_ahead);
    }
}

TEST_F(OutputCore, FullTypeAheadDropsFurtherKeys)
{
    pc::keyboard_push(std::string(130, 'k'));
    for (int i = 0; i < 130; ++i) out_raw("");
    EXPECT_EQ(door.out.type_ahead.length(), 128u);
}

TEST_F(OutputCore, BellReachesTheLocalScreenOnlyWhenTheAlarmIsOn)
{
    struct Case {
        const char* alarm_flag;
        int local_bells;
    };
    // Only the first character is looked at: of "\a\a" the second bell always sounds.
    for (const Case& c : {Case{" 0", 1}, Case{"-1", 3}}) {
        SCOPED_TRACE(c.alarm_flag);
        pc::reset_video();
        pc::reset_serial();
        set_sys_flag(SYS_ALARM_FLAG, c.alarm_flag);
        pc::ScriptedLine& line = call_on_com();
        out_bell();
        out_raw("\a\a");
        EXPECT_EQ(pc::bell_count(), c.local_bells);
        EXPECT_EQ(received_when_closed(line), "\a\a\a");
    }
}

TEST_F(OutputCore, CurrentLineFollowsTheTextAndRestartsAtACarriageReturn)
{
    out_raw("Name: ");
    out_raw("Bob");
    EXPECT_EQ(door.out.current_line, "Name: Bob");
    out_raw("\rlost");  // the text after the carriage return is not recorded
    EXPECT_TRUE(door.out.current_line.empty());
    out_raw("x");
    EXPECT_EQ(door.out.current_line, "x");

    set_sys_flag(SYS_ALARM_FLAG, " 0");
    out_bell();  // dropped locally, so nothing is left to record
    EXPECT_EQ(door.out.current_line, "x");
}

TEST_F(OutputCore, CopiesGoOnlyWhereTheyAreSwitchedOn)
{
    door.out.file_out_name = "C:\\CAPTURE.TXT";
    open_file_out();
    ASSERT_TRUE(door.out.file_out_open);
    EXPECT_TRUE(door.out.debug_trace);
    EXPECT_EQ(door.out.diag_out, &door.out.file_out);

    set_sys_flag(SYS_DISPLAY_FLAG, " 0");  // local display off
    out_line("hidden locally");
    EXPECT_EQ(pc::screen_text(1), "");

    close_file_out();
    EXPECT_FALSE(door.out.file_out_open);
    EXPECT_FALSE(door.out.debug_trace);
    EXPECT_EQ(door.out.diag_out, nullptr);
    EXPECT_EQ(read_host_file("CAPTURE.TXT"), "hidden locally\r\n");

    // Opened again it appends.
    open_file_out();
    out_text("more");
    close_file_out();
    EXPECT_EQ(read_host_file("CAPTURE.TXT"), "hidden locally\r\nmore");
}

TEST_F(OutputCore, FileOutThatCannotBeOpenedSwitchesTracingOff)
{
    door.out.debug_trace = true;
    door.out.file_out_name = "C:\\NO\\SUCH\\DIR\\CAPTURE.TXT";
    pc::set_clock_step(200);  // the failed create's 3-second pause passes at once
    open_file_out();
    EXPECT_FALSE(door.out.file_out_open);
    EXPECT_FALSE(door.out.debug_trace);
    EXPECT_EQ(door.out.diag_out, nullptr);
    close_file_out();  // nothing to close
    EXPECT_FALSE(door.out.file_out_open);
}

// A copy on a full disk fails the run as an I/O error, but is off before the fatal path
// speaks: the message still reaches the caller log and the screen, not the dead copy.
TEST_F(OutputCore, FileOutThatCannotBeWrittenIsClosedBeforeTheRunEnds)
{
    door.out.file_out_name = "C:\\CAPTURE.TXT";
    open_file_out();
    ASSERT_TRUE(door.out.file_out_open);
    savestr(door.config.caller_log_path, "C:\\CALLER");
    pc::set_clock_step(200);
    fixtures::fill_disk_of(host_path("CAPTURE.TXT"), 100);
    EXPECT_EXIT(
        {
            for (int i = 0; i < 10; ++i) out_line(std::string(60, 'x'));
        },
        ::testing::ExitedWithCode(99), "");
    EXPECT_NE(read_host_file("CALLER").find("      Runtime error: 101 PC=0000:0000"), std::string::npos);
    EXPECT_EQ(read_host_file("CAPTURE.TXT").find("Runtime error"), std::string::npos);
}

TEST_F(OutputCore, NewlineCountsLines)
{
    door.out.line_count = 5;
    pc::ScriptedLine& line = call_on_com();
    out_line("one");
    out_expand_line("two");
    EXPECT_EQ(door.out.line_count, 7);
    EXPECT_EQ(received_when_closed(line), "one\r\ntwo\r\n");
    EXPECT_EQ(pc::screen_text(1), "one");
    EXPECT_EQ(pc::screen_text(2), "two");
}

// Counting lines moves line_count on within the band it is in, never across into the next one:
// a long listing is never taken for an answer of No or an abort, and never shows a stray ^K.
TEST_F(OutputCore, LongOutputNeverCountsIntoAnotherMeaning)
{
    struct Case {
        std::int16_t start;
        int lines;
        std::int16_t end;
    };
    const Case cases[] = {
        {-10000, 18002, 999},                  // an exit display without pauses
        {-30000, 30000, 0},                    // non-stop: the count comes back to the page after 30000 lines
        {-30000, 31000, 999}, {1, 8001, 999},  // a caller who never pauses
        {1000, 1500, 1999},                    // an answer of No stays one
        {2000, 7000, 8000},                    // an abort already shown is not shown again
    };
    for (const Case& c : cases) {
        door.out.line_count = c.start;
        std::int16_t before = c.start;
        for (int i = 0; i < c.lines; ++i) {
            out_newline();
            ASSERT_GE(door.out.line_count, before) << c.start << " after " << i + 1 << " lines";
            before = door.out.line_count;
        }
        EXPECT_EQ(door.out.line_count, c.end) << c.start;
    }
}

TEST_F(OutputCore, SpacesAndLiteralText)
{
    pc::ScriptedLine& line = call_on_com();
    out_spaces(0);
    out_spaces(3);
    out_space();
    out_text("$RED$");  // no substitution
    out_char('!');
    EXPECT_EQ(received_when_closed(line), "    $RED$!");
}

TEST_F(OutputCore, EraseLineWithoutAnsiOverwritesWithBlanks)
{
    pc::ScriptedLine& line = call_on_com();
    door.sys.ansi_graphics = false;
    out_raw(std::string(30, 'a'));
    erase_line(0);
    EXPECT_EQ(received_when_closed(line),
              std::string(30, 'a') + "\r" + std::string(30, ' ') + "\r" + colour_seq(0).str());
}

TEST_F(OutputCore, EraseLineCountsTheExtraColumns)
{
    pc::ScriptedLine& line = call_on_com();
    out_raw("abc");
    erase_line(4);
    EXPECT_EQ(received_when_closed(line), "abc\r" + std::string(7, ' ') + "\r" + colour_seq(0).str());
}

TEST_F(OutputCore, EraseLineWithAnsiErasesToTheEndOfTheLine)
{
    pc::ScriptedLine& line = call_on_com();
    door.sys.ansi_graphics = true;
    out_raw(std::string(30, 'a'));
    erase_line(0);
    EXPECT_EQ(received_when_closed(line), std::string(30, 'a') + "\r\x1b[K" + colour_seq(0).str());
    EXPECT_EQ(pc::screen_text(1), "");
}

}  // namespace
