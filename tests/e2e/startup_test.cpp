// Whole runs of build/quizzel on a copy of the sample board: how a run starts and ends.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "board_files/small_board.h"
#include "fixtures/e2e_run.h"

namespace {

const std::vector<std::string> LOCAL_RUN = {"C:\\QUIZZEL.CNF", "C:\\PCB", "LOCAL"};

TEST(WholeRun, LocalRunShowsTheBannerAndEndsWithZero)
{
    e2e::Board board;
    board.copy_example();
    e2e::Run run;
    run.args = LOCAL_RUN;
    run.keys = "N\r";  // the sysop declines the questionnaire
    const std::string sys_before = board.read_host_file("PCB\\PCBOARD.SYS");
    e2e::Result r = e2e::run_quizzel(board, run);

    EXPECT_EQ(r.exit_code, 0) << r.screen_text() << r.door_stderr;
    EXPECT_FALSE(r.timed_out);
    EXPECT_TRUE(r.screen_has("Quizzel 1.1 04-01-91")) << r.screen_text();
    EXPECT_TRUE(r.screen_has("<ZANDOR 3.4>")) << r.screen_text();
    EXPECT_FALSE(r.screen_has("Returning to system"));
    EXPECT_EQ(r.caller_saw, "");                                      // a LOCAL run sends nothing down the line
    EXPECT_EQ(board.read_host_file("PCB\\PCBOARD.SYS"), sys_before);  // a LOCAL run leaves it alone
    EXPECT_FALSE(board.host_file_exists("QUIZ\\ANSWERS.TXT"));
    EXPECT_FALSE(board.host_file_exists("$door.err"));
}

TEST(WholeRun, LocalRunCompletesTheSampleQuestionnaire)
{
    e2e::Board board;
    board.copy_example();
    e2e::Run run;
    run.args = LOCAL_RUN;
    run.keys = "Y\rY\r1985\rN\r555-555-0123\rSysop\rYES\rMore doors\r";
    run.transcript = true;  // the banner scrolls off the screen
    e2e::Result r = e2e::run_quizzel(board, run);

    EXPECT_EQ(r.exit_code, 0) << r.screen_text();
    EXPECT_NE(r.transcript.find("\r\nQuizzel 1.1 04-01-91\r\n"), std::string::npos) << r.transcript;
    EXPECT_NE(r.transcript.find("<ZANDOR 3.4>"), std::string::npos);
    EXPECT_FALSE(board.host_file_exists("DEBUG.OUT"));
    EXPECT_NE(board.read_host_file("QUIZ\\ANSWERS.TXT").find("More doors"), std::string::npos);
    EXPECT_EQ(static_cast<unsigned char>(board.read_host_file("PCB\\USERS")[107]), 20);  // upgraded
}

TEST(WholeRun, TooFewParametersShowTheUsageAndExit99)
{
    e2e::Board board;
    e2e::Run run;
    run.args = {"C:\\QUIZZEL.CNF"};
    run.keys = "\r";  // ends the fatal path's 15-second pause
    e2e::Result r = e2e::run_quizzel(board, run);

    EXPECT_EQ(r.exit_code, 99);
    EXPECT_TRUE(r.screen_has("Usage:   PROGRAM CONFIG_FILE SYSTEM_DIR [LOCAL]")) << r.screen_text();
    EXPECT_TRUE(r.screen_has("Example: zandor zandor.cnf c:\\pcb2 LOCAL"));
    EXPECT_NE(board.read_host_file("$door.err").find("Error:  Invalid command parameters"), std::string::npos)
        << board.read_host_file("$door.err");
    // The same lines on standard error, which the screen does not take with it.
    EXPECT_TRUE(r.door_stderr.starts_with("Usage:   PROGRAM CONFIG_FILE SYSTEM_DIR [LOCAL]\n"
                                          "Example: zandor zandor.cnf c:\\pcb2 LOCAL\n"
                                          "Try 'quizzel --help' for more information.\n"))
        << r.door_stderr;
}

// --help is the door's only as its one parameter: among the parameters of a run it is the
// name of a configuration file, here a missing one.
TEST(WholeRun, MissingConfigurationInALocalRunIsARuntimeError)
{
    for (const char* config : {"C:\\NOSUCH.CNF", "--help"}) {
        e2e::Board board;
        board.copy_example();
        e2e::Run run;
        run.args = {config, "C:\\PCB", "LOCAL"};
        run.keys = "\r";
        e2e::Result r = e2e::run_quizzel(board, run);

        EXPECT_EQ(r.exit_code, 99) << config;
        EXPECT_TRUE(r.screen_has("Quizzel 1.1 04-01-91")) << config;
        EXPECT_NE(board.read_host_file("$door.err").find("Runtime error: "), std::string::npos)
            << config << ": " << board.read_host_file("$door.err");
    }
}

// Without a key at the console the fatal path's pause runs out, and the whole way out takes
// no more than its 15 seconds. The machine's clock runs five times as fast: 3 seconds here.
TEST(WholeRun, FatalPauseWithoutAKeyEndsWithinFifteenSeconds)
{
    e2e::Board board;
    board.copy_example();
    e2e::Run run;
    run.args = {"C:\\NOSUCH.CNF", "C:\\PCB", "LOCAL"};
    run.env = {{"PC_CLOCK_RATE", "5"}};
    auto start = std::chrono::steady_clock::now();
    e2e::Result r = e2e::run_quizzel(board, run);
    double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();

    EXPECT_EQ(r.exit_code, 99);
    EXPECT_TRUE(r.screen_has("(15 second delay) Press (Enter):")) << r.screen_text();
    EXPECT_GT(seconds, 2.5);
    EXPECT_LT(seconds, 4.5);  // the pause counted in 100 ms steps ran to 6 seconds here
}

// JOHN SMITH on COM1, handed over in a PCBOARD.SYS written here or by make_board: the door takes
// him over from the sample board as it stands and hands him back.
TEST(WholeRun, RemoteCallerIsTakenOverAndHandedBack)
{
    for (bool by_make_board : {false, true}) {
        e2e::Board board;
        board.copy_example();
        if (by_make_board) {
            std::string command = std::string(QUIZZEL_BUILD_DIR) + "/make_board --dir '" + board.drive_c() +
                                  "' --sys-only --caller 2 --connect 38400 --graphics N --logon 14:00";
            ASSERT_EQ(std::system(command.c_str()), 0);
        } else {
            board_files::PcboardSysImage sys = board_files::SmallBoard{}.caller(2);  // at 2400
            sys.connect_speed = "2400";
            sys.graphics_mode = 'N';
            sys.logon_minute = 14 * 60;
            sys.logon_time = "14:00";
            board.write_host_file("PCB\\PCBOARD.SYS", sys.bytes());
        }
        e2e::Run run;
        run.args = {"C:\\QUIZZEL.CNF", "C:\\PCB"};
        run.env = {{"PC_CLOCK", "1991-04-01 14:05:00"}};
        run.caller = {{"Complete the script questionnaire", "N\r"}};
        e2e::Result r = e2e::run_quizzel(board, run);

        EXPECT_EQ(r.exit_code, 0) << r.caller_saw << r.screen_text();
        EXPECT_EQ(r.steps_done, 1u);
        EXPECT_TRUE(r.caller_saw_text("Quizzel 1.1 04-01-91")) << r.caller_saw;
        EXPECT_TRUE(r.caller_saw_text("Welcome to the Quizzel Sample Board questionnaire, JOHN.")) << r.caller_saw;
        EXPECT_TRUE(r.caller_saw_text("Returning to system.  Please wait...")) << r.caller_saw;
        EXPECT_TRUE(r.screen_has("Returning to system.  Please wait..."));
        std::string written = board.read_host_file("PCB\\PCBOARD.SYS");
        ASSERT_EQ(written.size(), 144u);
        EXPECT_EQ(written.substr(84, 10), "JOHN SMITH");  // handed back with the caller in it
    }
}

// A remote caller hears of a fatal error only once the door has the line open: a fault found
// while it still reads the BBS's files leaves the caller's screen as the BBS left it, one found
// after the questionnaire is shown with "Fatal Error!". The error log's header names the door
// as it was called then (the kit's name during start-up) and the kit's version; the file-role
// code is shown grouped as every number is.
TEST(WholeRun, FatalErrorReachesARemoteCallerOnceTheLineIsOpen)
{
    struct Case {
        std::string remove;     // the board file taken away
        std::string keys;       // the sysop's keys: the answers, then Enter for the pause
        std::string caller;     // what the caller sees of the error ("" for nothing at all)
        std::string error_log;  // $door.err as the door writes it
    };
    const std::vector<Case> cases = {
        {"PCB/PCBOARD.DAT", "\r", "",
         "04-01-91 14:05 ($NODE$)  in Zandor 3.40 of 04-01-91\r\n Error: [108] Can't open: C:\\PCB\\PCBOARD.DAT\r\n"},
        {"PCB/LEVELS", "Y\rY\r1985\rN\r555-555-0123\rJohnny\rYES\rMore doors\r\r",
         "Error: [20,000] Can't open: C:\\PCB\\LEVELS\r\nFatal Error!  Returning to system...\r\n",
         "04-01-91 14:05 (1) JOHN SMITH in Quizzel 3.40 of 04-01-91\r\n Error: [20,000] Can't open: C:\\PCB\\LEVELS\r\n"},
    };
    for (const Case& k : cases) {
        e2e::Board board;
        board.copy_example();
        e2e::hand_over_remote_caller(board, "38400", 'N');
        std::filesystem::remove(board.host_path(k.remove));
        const std::string users_before = board.read_host_file("PCB\\USERS");
        e2e::Run run;
        run.args = {"C:\\QUIZZEL.CNF", "C:\\PCB"};
        run.env = {{"PC_CLOCK", "1991-04-01 14:05:00"}};
        run.keys = k.keys;
        e2e::Result r = e2e::run_quizzel(board, run);

        EXPECT_EQ(r.exit_code, 99) << k.remove << r.screen_text();
        if (k.caller.empty()) EXPECT_EQ(r.caller_saw, "") << k.remove;
        else EXPECT_TRUE(r.caller_saw_text(k.caller)) << k.remove << r.caller_saw;
        EXPECT_EQ(board.read_host_file("$door.err"), k.error_log) << k.remove;
        EXPECT_EQ(board.read_host_file("PCB\\USERS"), users_before) << k.remove << ": nothing written back";
    }
}

// The harness itself: a door left waiting for a key is stopped, and what it showed is kept.
TEST(WholeRun, RunThatOutlivesItsTimeOutIsStopped)
{
    e2e::Board board;
    board.copy_example();
    e2e::Run run;
    run.args = LOCAL_RUN;  // no keys: the consent prompt waits
    run.timeout_ms = 1000;
    e2e::Result r = e2e::run_quizzel(board, run);

    EXPECT_TRUE(r.timed_out);
    EXPECT_NE(r.exit_code, 0);
    EXPECT_TRUE(r.screen_has("Complete the script questionnaire")) << r.screen_text();
}

}  // namespace
