// Command-line manners of the four installed programs, run as a person runs them: --help (and
// -h, -?) and --version answer on standard output with exit code 0, in one form of version line
// for all; the door answers before its machine starts, so it takes no screen, writes no file and
// makes no pause; and a door started with too short a command line leaves its usage lines on
// standard error, where they outlast its screen.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "fixtures/e2e_run.h"
#include "quizzel_version.h"

namespace {

struct Program {
    std::string path;
    std::string version_line;  // what --version prints
};

std::vector<Program> programs()
{
    const std::string version = package::VERSION;
    const std::string build = QUIZZEL_BUILD_DIR;
    std::vector<Program> all = {
        {QUIZZEL_BIN, "quizzel " + version + " (Zandor 3.40 of 04-01-91)\n"},
        {QUIZZEL_DOOR_BIN, "quizzel-door " + version + "\n"},
        {build + "/make_board", "quizzel-make-board " + version + "\n"},
        {build + "/dial", "quizzel-dial " + version + "\n"},
    };
#ifdef QUIZZEL_ANSWERS_BIN
    all.push_back({QUIZZEL_ANSWERS_BIN, "quizzel-answers " + version + "\n"});
#endif
    return all;
}

// The program with one argument on an empty board, where a door that started would write its
// error log, with no key for the fatal path's pause: a door that got that far runs past the
// time-out.
e2e::Result answer(const e2e::Board& board, const std::string& program, const std::string& arg, bool at_terminal)
{
    e2e::Run run;
    run.program = program;
    run.args = {arg};
    run.line = false;
    run.bbs = at_terminal;
    run.timeout_ms = 10000;
    return e2e::run_program(board, run);
}

TEST(CommandLine, HelpAndVersionOnStandardOutputWithExitZero)
{
    for (const Program& p : programs()) {
        e2e::Board board;
        e2e::Result version = answer(board, p.path, "--version", false);
        EXPECT_EQ(version.exit_code, 0) << p.path;
        EXPECT_EQ(version.door_stdout, p.version_line);
        EXPECT_EQ(version.door_stderr, "") << p.path;

        std::string first_help;
        for (const char* flag : {"--help", "-h", "-?"}) {
            e2e::Result help = answer(board, p.path, flag, false);
            EXPECT_EQ(help.exit_code, 0) << p.path << " " << flag;
            EXPECT_FALSE(help.timed_out) << p.path << " " << flag;
            EXPECT_EQ(help.door_stderr, "") << p.path << " " << flag;
            EXPECT_TRUE(help.door_stdout.starts_with("usage: ") || help.door_stdout.starts_with("Usage: "))
                << p.path << " " << flag << ":\n"
                << help.door_stdout;
            EXPECT_NE(help.door_stdout.find("--version"), std::string::npos) << p.path;
            if (first_help.empty()) first_help = help.door_stdout;
            EXPECT_EQ(help.door_stdout, first_help) << p.path << " " << flag;
        }
        EXPECT_TRUE(board.files().empty()) << p.path << " wrote " << board.files().front().first;
    }
}

// A sysop who types quizzel --help in a terminal: the text and nothing else reaches it (no
// screen of the door's, no colours), and no machine ran (no screen dump, no error log).
TEST(CommandLine, TheDoorAnswersAtATerminalBeforeItsMachineStarts)
{
    for (const char* arg : {"--help", "--version"}) {
        e2e::Board board;
        e2e::Result r = answer(board, QUIZZEL_BIN, arg, true);
        EXPECT_EQ(r.exit_code, 0) << arg;
        EXPECT_FALSE(r.timed_out) << arg;
        EXPECT_EQ(r.caller_saw.find('\x1b'), std::string::npos) << arg << ":\n" << r.caller_saw;
        EXPECT_TRUE(r.caller_saw_text(arg == std::string("--help") ? "Usage: quizzel CONFIG_FILE SYSTEM_DIR"
                                                                   : "quizzel " + std::string(package::VERSION)))
            << r.caller_saw;
        EXPECT_TRUE(r.screen.empty()) << r.screen_text();
        EXPECT_TRUE(board.files().empty()) << arg;
    }
}

// Standard output that cannot take the text (a full disk) is an error, not a silent success.
TEST(CommandLine, AnUnwritableStandardOutputFailsTheAnswer)
{
    for (const Program& p : programs()) {
        for (const char* arg : {"--version", "--help"}) {
            std::string command = "'" + p.path + "' " + arg + " > /dev/full 2> /dev/null";
            int status = std::system(command.c_str());
            ASSERT_TRUE(WIFEXITED(status)) << p.path;
            EXPECT_EQ(WEXITSTATUS(status), 1) << p.path << " " << arg;
        }
    }
}

}  // namespace
