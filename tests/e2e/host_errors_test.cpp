// What a person who starts build/quizzel by hand reads on standard error: after a fatal end,
// a paragraph with the error, the error log's host path and, for a DOS path that could not be
// opened, where it was looked for and the drive setting behind it; for a wrong host setting,
// one line and exit code 78 before anything of the board is touched.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "fixtures/e2e_run.h"

namespace {

const std::vector<std::string> LOCAL_RUN = {"C:\\QUIZZEL.CNF", "C:\\PCB", "LOCAL"};
const std::vector<std::string> REMOTE_RUN = {"C:\\QUIZZEL.CNF", "C:\\PCB"};

TEST(FatalEndOnStandardError, TheDriveBehindAPathThatCouldNotBeOpened)
{
    e2e::Board board;
    board.copy_example();
    e2e::Run run;
    run.args = LOCAL_RUN;
    run.env = {{"PC_DRIVE_C", ""}};  // C: is the host's root, which holds no PCB directory
    run.keys = "\r";                 // ends the 15-second pause
    e2e::Result r = e2e::run_quizzel(board, run);

    EXPECT_EQ(r.exit_code, 99);
    EXPECT_EQ(r.door_stderr, "quizzel: fatal error (exit code 99):\n"
                             "  Error: [108] Can't open: C:\\PCB\\PCBOARD.DAT\n"
                             "  C:\\PCB\\PCBOARD.DAT was looked for as /PCB/PCBOARD.DAT: there is no directory /PCB "
                             "(C: is / because PC_DRIVE_C is not set).\n"
                             "  The error log is " +
                                 board.drive_c() + "/$door.err\n");
    // What the door itself logs stays as it was.
    EXPECT_NE(board.read_host_file("$door.err").find(" Error: [108] Can't open: C:\\PCB\\PCBOARD.DAT\r\n"),
              std::string::npos);
}

TEST(FatalEndOnStandardError, AMissingFileOnTheBoardAndARunTimeError)
{
    struct Case {
        std::string what;
        std::vector<std::string> args;
        std::string remove;       // a board file taken away first
        std::string second_line;  // the error as shown
        std::string failed_open;  // the line on a failed open that follows, with C:'s host path as %C
        std::string before = "";  // what the door wrote before its machine started
    };
    const std::vector<Case> cases = {
        {"no PCBOARD.SYS", REMOTE_RUN, "PCB/PCBOARD.SYS", "  Error: [9,990] Can't open: C:\\PCB\\PCBOARD.SYS\n",
         "  C:\\PCB\\PCBOARD.SYS was looked for as %C/PCB/PCBOARD.SYS: there is no such file (C: is %C, from "
         "PC_DRIVE_C).\n"},
        {"no configuration",
         {"C:\\NOSUCH.CNF", "C:\\PCB", "LOCAL"},
         "",
         "  Runtime error: 2 PC=0000:0000\n",
         "  The latest file it could not open, C:\\NOSUCH.CNF, was looked for as %C/NOSUCH.CNF: there is no such file "
         "(C: is %C, from PC_DRIVE_C).\n"},
        {"no parameters",
         {},
         "",
         "  Error:  Invalid command parameters\n",
         "",
         "Usage:   PROGRAM CONFIG_FILE SYSTEM_DIR [LOCAL]\nExample: zandor zandor.cnf c:\\pcb2 LOCAL\n"
         "Try 'quizzel --help' for more information.\n"},
    };
    for (const Case& k : cases) {
        e2e::Board board;
        board.copy_example();
        if (!k.remove.empty()) std::filesystem::remove(board.host_path(k.remove));
        e2e::Run run;
        run.args = k.args;
        run.keys = "\r";
        e2e::Result r = e2e::run_quizzel(board, run);

        std::string failed_open = k.failed_open;
        for (std::size_t at; (at = failed_open.find("%C")) != std::string::npos;)
            failed_open.replace(at, 2, board.drive_c());
        EXPECT_EQ(r.exit_code, 99) << k.what;
        EXPECT_EQ(r.door_stderr, k.before + "quizzel: fatal error (exit code 99):\n" + k.second_line + failed_open +
                                     "  The error log is " + board.drive_c() + "/$door.err\n")
            << k.what;
    }
}

TEST(FatalEndOnStandardError, AnOrderlyEndWritesNothingThere)
{
    e2e::Board board;
    board.copy_example();
    e2e::Run run;
    run.args = LOCAL_RUN;
    run.keys = "N\r";
    e2e::Result r = e2e::run_quizzel(board, run);
    EXPECT_EQ(r.exit_code, 0);
    EXPECT_EQ(r.door_stderr, "");
}

// A remote run on the sample board: a start that got past the settings would read the board
// and, finding no PCBOARD.SYS, write its error log and caller log there.
TEST(BadHostSetting, RefusesTheStartBeforeTheBoardIsTouched)
{
    struct Case {
        std::string name, value, problem;
    };
    const std::vector<Case> cases = {
        {"PC_COM1", "fd:200", "descriptor 200 is not open"},
        {"PC_COM1", "stdio,bogus", "unknown option bogus"},
        {"PC_DRIVE_C", "/nonexistent/board", "there is no such directory"},
        {"PC_KEYS", "/nonexistent/keys", "there is no such file"},
        {"PC_ROWS", "24", "the screen has 25, 43 or 50 rows"},
        {"PC_CLOCK_RATE", "fast", "not a number above 0"},
        {"PC_HEAP", "lots", "not a size in bytes (a number above 0, optionally followed by K or M)"},
    };
    for (const Case& k : cases) {
        e2e::Board board;
        board.copy_example();
        e2e::Run run;
        run.args = REMOTE_RUN;
        run.line = false;
        run.env = {{"PC_COM1", "/dev/null"}, {k.name, k.value}};
        run.timeout_ms = 10000;
        const auto before = board.files();
        e2e::Result r = e2e::run_quizzel(board, run);

        EXPECT_EQ(r.exit_code, 78) << k.name;
        EXPECT_FALSE(r.timed_out) << k.name;
        EXPECT_EQ(r.door_stderr, "quizzel: " + k.name + "=" + k.value + ": " + k.problem + "\n");
        EXPECT_EQ(r.door_stdout, "") << k.name;
        EXPECT_EQ(board.files(), before) << k.name << ": the board was touched";
    }
}

}  // namespace
