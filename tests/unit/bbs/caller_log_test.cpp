// The caller log (62-character lines, CR LF) and the printer echo.
#include <gtest/gtest.h>

#include <string>

#include "fixtures/door_test.h"
#include "kit/bbs/caller_log.h"
#include "kit/console/ansi.h"
#include "kit/console/local_screen.h"
#include "kit/door_state.h"
#include "kit/dos/text_file.h"
#include "kit/util/heap_string.h"
#include "pc/boot.h"
#include "pc/clock.h"
#include "pc/files.h"

namespace {

// What reaches the local screen, taken from the standard output stream's own slots.
using fixtures::console_text;

using fixtures::caller_log_line;

// Drive C: is a fresh directory of its own; the caller log is C:\CALLER, the printer LPT1 a
// file beside it.
class CallerLog : public fixtures::DoorTest {
protected:
    CallerLog() : DoorTest("caller_log") {}

    void SetUp() override
    {
        boot({}, {{"PC_LPT1", host_path("lpt1")}});
        local_init();
        ansi_install(std_output);
        fixtures::capture_console();
        door.sys.set_flag(SYS_DISPLAY_FLAG, '-');
        door.sys.set_text(SYS_PRINTER_FLAG, " 0");
        savestr(door.config.caller_log_path, "C:\\CALLER");
    }
    void TearDown() override { free_str(door.config.caller_log_path); }
    std::string caller_log() const { return read_host_file("CALLER"); }
};

TEST_F(CallerLog, LinesAreSixtyTwoCharactersAndCrLf)
{
    door.sys.first_name = "JOHN";
    log_line("$FIRST$ was here");
    log_line("");
    display_and_log(std::string(70, 'x'), false);
    EXPECT_EQ(caller_log(), caller_log_line("JOHN was here") + std::string(62, ' ') + "\r\n" + "      " +
                                std::string(56, 'x') + "\r\n");
    EXPECT_TRUE(console_text.empty());
}

TEST_F(CallerLog, ExpansionComesBeforeTheCut)
{
    // 58 characters, then a token whose value runs past the field.
    door.sys.first_name = "ABCDEFGHIJ";
    log_line(std::string(58, '-') + "$FIRST$");
    EXPECT_EQ(caller_log(), std::string(58, '-') + "ABCD\r\n");
}

TEST_F(CallerLog, AppendsOverAnEndOfFileMark)
{
    write_host_file("CALLER", caller_log_line("earlier") + '\x1a');
    log_line("later");
    EXPECT_EQ(caller_log(), caller_log_line("earlier") + caller_log_line("later"));
}

TEST_F(CallerLog, UnopenableOrUnsetLogDropsTheLine)
{
    pc::set_clock_step(100);  // the DOS layer pauses after reporting the failed create
    savestr(door.config.caller_log_path, "C:\\NO\\SUCH\\CALLER");
    log_line("lost");
    savestr(door.config.caller_log_path, "");
    log_line("lost too");
    free_str(door.config.caller_log_path);
    display_and_log("shown but not logged", true);
    EXPECT_FALSE(host_file_exists("CALLER"));
    EXPECT_NE(console_text.find("shown but not logged\r\n"), std::string::npos);
}

// A full disk costs the line, whole: never half a line for the next one to be glued to.
TEST_F(CallerLog, LineThatCannotBeWrittenWholeIsDropped)
{
    pc::set_clock_step(100);  // the DOS layer pauses after reporting the short write
    write_host_file("CALLER", caller_log_line("earlier"));
    pc::fail_call(pc::Op::WRITE, 1, pc::DOS_DISK_FULL);
    log_line("lost");
    EXPECT_EQ(caller_log(), caller_log_line("earlier"));
    log_line("later");
    EXPECT_EQ(caller_log(), caller_log_line("earlier") + caller_log_line("later"));
}

TEST_F(CallerLog, DisplayAndLogShowsInWhite)
{
    door.sys.ansi_graphics = true;
    display_and_log("Time Limit Exceeded!", true);
    EXPECT_EQ(console_text, "\x1b[0;1;37mTime Limit Exceeded!\r\n");
    EXPECT_EQ(caller_log(), caller_log_line("      Time Limit Exceeded!"));
}

TEST_F(CallerLog, PrinterEchoOfLogLines)
{
    door.config.printer_port = 1;
    door.sys.set_text(SYS_PRINTER_FLAG, "-1");
    log_line("printed");
    EXPECT_EQ(read_host_file("lpt1"), "printed\r\n");
    EXPECT_EQ(caller_log(), caller_log_line("printed"));

    // With no printer configured nothing is printed and the flag stays on.
    door.config.printer_port = 0;
    log_line("not printed");
    EXPECT_EQ(read_host_file("lpt1"), "printed\r\n");
    EXPECT_EQ(door.sys.flag(SYS_PRINTER_FLAG), '-');
}

TEST_F(CallerLog, PrinterTimeOutTurnsTheEchoOff)
{
    // LPT2 has nothing behind it: the BIOS answers with the time-out bit.
    door.config.printer_port = 2;
    door.sys.set_text(SYS_PRINTER_FLAG, "-1");
    door.log.printer_echo = true;
    log_line("to a dead printer");
    EXPECT_EQ(std::string(door.sys.text(SYS_PRINTER_FLAG)), " 0");
    EXPECT_FALSE(door.log.printer_echo);
    EXPECT_EQ(caller_log(), caller_log_line("to a dead printer"));  // the log line is still written
}

TEST_F(CallerLog, PrintTextNeedsAPrinterPort)
{
    door.config.printer_port = 0;
    door.log.printer_echo = true;
    print_text("x");
    EXPECT_TRUE(door.log.printer_echo);
    EXPECT_FALSE(host_file_exists("lpt1"));
    door.config.printer_port = 1;
    print_text("abc");
    EXPECT_EQ(read_host_file("lpt1"), "abc");
}

}  // namespace
