// The end-of-call bookkeeping after a forced logoff, on a copy of the sample board.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "fixtures/door_test.h"
#include "fixtures/e2e_run.h"
#include "kit/bbs/pcboard_dat.h"
#include "kit/door_state.h"
#include "kit/lifecycle/exit_report.h"
#include "kit/lifecycle/startup.h"
#include "kit/util/heap_string.h"
#include "pc/boot.h"
#include "pc/video.h"

namespace {

using fixtures::caller_log_line;

// The closing line of a caller's entry. With its CR LF it is 64 bytes, and the tests add that CR
// LF themselves instead of using caller_log_line().
const std::string STARS(62, '*');

// Each test sets up a finished call with start(), adjusts single fields of the door state, calls
// exit_report() once and then reads the user record, the caller log, the screen or the board's
// files. Adjustments go after start(), because it boots again and would overwrite them.
class ExitReport : public ::testing::Test {
protected:
    // A caller who logged on at `logon` ("hh:mm") and is logged off at `now`.
    void start(const char* now, const char* logon, const char* system_dir = "C:\\PCB")
    {
        // A fresh report each time; the start-up and PCBOARD.DAT set the rest again.
        door.life.event_ran = false;
        // '-' stands for no mode on the command line. A test that needs 'G' sets it after start().
        door.life.mode_letter = '-';
        door.input.input_line.clear();
        board.copy_example();
        // The board must be copied before the boot, since read_pcboard_dat() below reads its
        // files. The clock stays a parameter because the report derives the minutes used from it.
        fixtures::boot_door(board.drive_c(), {"C:\\QUIZZEL.CNF", system_dir}, {{"PC_CLOCK", now}});
        kit_startup();
        read_pcboard_dat();
        door.sys.user_name = "JOHN SMITH";
        door.sys.set_text(SYS_LOGON_TIME, logon);
        // Minutes since midnight, from fixed positions, so the hour needs its leading zero:
        // "23:50" gives 23 * 60 + 50 = 1430. The text and the number are separate fields and have
        // to agree.
        int minute = ((logon[0] - '0') * 10 + (logon[1] - '0')) * 60 + (logon[3] - '0') * 10 + (logon[4] - '0');
        door.sys.set_int16(SYS_LOGON_MINUTE, minute);
        door.sys.set_int16(SYS_CREDIT_MINUTES, 0);
        door.sys.set_flag(SYS_SYSOP_FLAG, ' ');
        set_last_call("910401", 0);
        door.life.forced_logoff = true;
    }
    // The date decides what happens to the minutes. If it is today's, the call is added to them (5
    // + 8 = 13); if it is another day's, they are dropped and the count starts again.
    static void set_last_call(const char* yymmdd, int minutes_today)
    {
        door.user.set_text(USR_LAST_DATE_ON, yymmdd);
        door.user.set_int16(USR_MINUTES_TODAY, minutes_today);
    }
    static std::string last_date() { return std::string(door.user.text(USR_LAST_DATE_ON)); }
    static std::string last_time() { return std::string(door.user.text(USR_LAST_TIME_ON)); }
    // Every row is followed by a newline, so a search for "\n" plus text matches only at column 1
    // of a row below the first.
    static std::string screen()
    {
        std::string all;
        for (int row = 1; row <= pc::video_rows(); ++row) all += pc::screen_text(row) + "\n";
        return all;
    }
    std::string caller_log() const { return board.read_host_file("PCB\\CALLER"); }

    // With a lead of 0 the given time is itself the limit: at 14:07 an event at 14:00 is due and
    // one at 15:00 is not. Call it after start(), which reads the configuration again.
    void schedule_event_at(const char* hhmm)
    {
        door.config.event_active = true;
        door.config.event_time = hhmm;
        door.config.event_lead_minutes = 0;
        door.config.event_keeps_limit = true;
    }

    e2e::Board board;
};

TEST_F(ExitReport, CallOverMidnightStartsANewDay)
{
    // Logon at minute 1430 and logoff at minute 10 of the next day make 10 - 1430 + 1440 = 20
    // minutes, and the report counts one more, 21.
    start("1991-04-02 00:10:00", "23:50");
    door.sys.set_int16(SYS_CREDIT_MINUTES, 3);
    set_last_call("910401", 50);
    exit_report();
    EXPECT_EQ(last_date(), "910402");
    EXPECT_EQ(last_time(), "23:50");
    // Only the new day's part counts: 10 minutes since midnight plus 1 is 11, less the 3 credited
    // minutes. The 50 from the day before are gone, while the log above still has the whole 21.
    EXPECT_EQ(door.user.int16(USR_MINUTES_TODAY), 11 - 3);
    EXPECT_NE(caller_log().find(caller_log_line("      Minutes Used: 21")), std::string::npos) << caller_log();
    EXPECT_EQ(door.life.call_phase, -77);
    EXPECT_LT(door.out.line_count, -9000);  // nothing pauses while the report runs
}

TEST_F(ExitReport, CallOnTheSameDayAddsItsMinutes)
{
    start("1991-04-01 14:07:00", "14:00");
    set_last_call("910401", 5);
    exit_report();
    EXPECT_EQ(last_date(), "910401");
    EXPECT_EQ(door.user.int16(USR_MINUTES_TODAY), 5 + 8);
    // 14:00 to 14:07 is 7 minutes plus 1. The blank after the 8 keeps a longer number such as 80
    // from matching.
    EXPECT_NE(caller_log().find("Minutes Used: 8 "), std::string::npos) << caller_log();
    EXPECT_NE(screen().find("Minutes Used: 8"), std::string::npos);
}

TEST_F(ExitReport, LogLineNamesHowTheCallEnded)
{
    struct Case {
        char mode_letter;
        bool network_mode;
        std::string line;
    };
    // Only a capital 'G' is logged as automatic; 'g' counts as abnormal like any call without a
    // mode. Network mode adds the "(1)" after the time.
    const Case cases[] = {
        {'-', false, "04-01-91 (14:07)  JOHN SMITH Off Abnormally"},
        {'G', false, "04-01-91 (14:07)  JOHN SMITH Off Automatically"},
        {'g', true, "04-01-91 (14:07) (1) JOHN SMITH Off Abnormally"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        // The whole log is compared below, so lines left by the previous case would make it fail.
        board.write_host_file("PCB\\CALLER", "");
        start("1991-04-01 14:07:00", "13:55");
        // These come after start(), which puts the mode letter back to '-'.
        door.life.mode_letter = c.mode_letter;
        door.config.network_mode = c.network_mode;
        savestr(door.config.caller_log_path, "C:\\PCB\\CALLER");
        exit_report();
        // An exact comparison fixes the order too: minutes first (13:55 to 14:07 is 12, plus 1),
        // then how the call ended, then the stars.
        EXPECT_EQ(caller_log(), caller_log_line("      Minutes Used: 13") + caller_log_line(c.line) + STARS + "\r\n");
    }
}

// Two independent actions in one report. The due event turns EVENT.SYS into EVENT.BAT with its
// content unchanged, and the 'X' flag leaves an empty ENDPCB. The event's log line comes directly
// before the stars.
TEST_F(ExitReport, DueEventAndSysopFlagX)
{
    start("1991-04-01 14:07:00", "13:30");
    board.write_host_file("PCB\\EVENT.SYS", "REM the nightly event\r\n");
    schedule_event_at("14:00");
    door.sys.set_flag(SYS_SYSOP_FLAG, 'X');
    exit_report();
    EXPECT_TRUE(door.life.event_ran);
    EXPECT_EQ(board.read_host_file("PCB\\EVENT.BAT"), "REM the nightly event\r\n");
    EXPECT_FALSE(board.host_file_exists("PCB\\EVENT.SYS"));
    EXPECT_TRUE(board.host_file_exists("PCB\\ENDPCB"));
    EXPECT_EQ(board.read_host_file("PCB\\ENDPCB"), "");
    EXPECT_NE(caller_log().find(caller_log_line("      Scheduled Event ran at 14:07") + STARS), std::string::npos)
        << caller_log();
    // Logged only: the caller is gone.
    EXPECT_EQ(screen().find("Scheduled Event"), std::string::npos);
}

TEST_F(ExitReport, EventNotYetDueLeavesEventSysAlone)
{
    start("1991-04-01 14:07:00", "13:30");
    board.write_host_file("PCB\\EVENT.SYS", "REM later\r\n");
    schedule_event_at("15:00");
    exit_report();
    EXPECT_FALSE(door.life.event_ran);
    EXPECT_TRUE(board.host_file_exists("PCB\\EVENT.SYS"));
    EXPECT_FALSE(board.host_file_exists("PCB\\EVENT.BAT"));
    EXPECT_FALSE(board.host_file_exists("PCB\\ENDPCB"));
}

TEST_F(ExitReport, EndpcbNameKeepsATrailingBackslashOfTheSystemDirectory)
{
    start("1991-04-01 14:07:00", "14:00", "C:\\PCB\\");
    // Old content shows that an existing file is emptied and not merely left in place.
    board.write_host_file("PCB\\ENDPCB", "stale");
    door.sys.set_flag(SYS_SYSOP_FLAG, 'X');
    exit_report();
    // C:\PCB\\ENDPCB: DOS takes the doubled backslash as one, so the file is still the
    // BBS's, emptied.
    EXPECT_TRUE(board.host_file_exists("PCB\\ENDPCB"));
    EXPECT_EQ(board.read_host_file("PCB\\ENDPCB"), "");
}

// The report starts with a blank flag and sets it to 'X' too late for itself, so there is no
// ENDPCB yet. Only a later report that finds the 'X' makes one.
TEST_F(ExitReport, MarkSysopFlagActsAtTheNextEnd)
{
    start("1991-04-01 14:07:00", "14:00");
    door.config.mark_sysop_flag = true;
    exit_report();
    EXPECT_EQ(door.sys.flag(SYS_SYSOP_FLAG), 'X');
    EXPECT_FALSE(board.host_file_exists("PCB\\ENDPCB"));
}

}  // namespace

namespace {

// The logoff display is shown although the caller is already logged off (a More prompt would
// stop it at once), with its ';' lines shown from column 2, unless the last input began with Q.
TEST_F(ExitReport, ExitDisplayFileIsShownAfterTheLogoff)
{
    start("1991-04-01 14:07:00", "14:00");
    board.write_host_file("PCB\\GOODBYE", "Thanks for calling, @USER@!\r\n;Come back soon\r\n");
    exit_report();
    EXPECT_NE(screen().find("Thanks for calling, JOHN SMITH!"), std::string::npos) << screen();
    // The newline ends the row above, so the blank is column 1, where the ';' stood in the file.
    EXPECT_NE(screen().find("\n Come back soon"), std::string::npos) << screen();
}

TEST_F(ExitReport, ExitDisplayFileIsNotShownAfterAQuit)
{
    start("1991-04-01 14:07:00", "14:00");
    board.write_host_file("PCB\\GOODBYE", "Thanks for calling, @USER@!\r\n");
    // Set after start(), which empties the input line.
    door.input.input_line = "QUIT";
    exit_report();
    EXPECT_EQ(screen().find("Thanks for calling"), std::string::npos) << screen();
}

}  // namespace
