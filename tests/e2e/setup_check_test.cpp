// quizzel-door --check as a sysop runs it: "ok" and exit 0 on the sample board; a line a fault
// on standard output and exit 78 otherwise, with every file as it was; one line for a board
// that is not there.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <string>

#include "fixtures/e2e_run.h"
#include "fixtures/host_files.h"

namespace {

namespace fs = std::filesystem;

// Each test makes its own, so damage done to one copied board never reaches another test. A test
// first spoils the board or the configuration, then calls check().
struct CheckRun {
    CheckRun()
    {
        board.copy_example();
        config = board.work_dir() + "/quizzel-door.conf";
        configure(board.drive_c());
    }
    // Called again by a test that wants another board directory; the text holds both settings, so
    // nothing from the first call is needed.
    void configure(const std::string& board_dir) const
    {
        fixtures::write_host_file(config, "board = " + board_dir + "\nnodes = " + board.work_dir() + "/nodes\n");
    }
    // Extra arguments go after the fixed ones: {"-n", "3"} gives --check -c <config> -n 3.
    e2e::Result check(std::vector<std::string> more = {}) const
    {
        e2e::Run run;
        run.line = false;
        run.args = {"--check", "-c", config};
        run.args.insert(run.args.end(), more.begin(), more.end());
        return e2e::run_quizzel_door(board, run);
    }

    e2e::Board board;
    std::string config;
};

TEST(SetupCheckRun, TheSampleBoardIsOk)
{
    CheckRun c;
    auto started = std::chrono::steady_clock::now();
    e2e::Result r = c.check();
    double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - started).count();
    // The time is only printed, never compared, so a slow machine cannot fail the test.
    std::printf("quizzel-door --check on the sample board: %.1f ms\n", ms);
    EXPECT_EQ(r.exit_code, 0) << r.door_stdout << r.door_stderr;
    EXPECT_EQ(r.door_stdout, "ok\n");
}

TEST(SetupCheckRun, FaultsAreALineEachAndNothingIsWritten)
{
    CheckRun c;
    c.board.write_host_file("QUIZZEL.CNF", "INTERRUPT\r\nC:\\QUIZ\\SAMPLE.QUZ\r\nC:\\NODIR\\ANSWERS.TXT\r\nten\r\n");
    c.board.write_host_file("QUIZ\\SAMPLE.QUZ", "\xEF\xBB\xBFHello\r\n");
    // Taken after the faults are planted and before the run, so a difference can only come from
    // the run itself.
    auto before = c.board.files();
    e2e::Result r = c.check({"-n", "3"});

    EXPECT_EQ(r.exit_code, 78);
    const std::string& b = c.board.drive_c();
    // The advised command goes through a second file because redirecting onto the script itself
    // would empty it before tail read it. tail -c +4 starts at the fourth byte, past the three
    // bytes of the mark.
    const std::string script = "'" + b + "/QUIZ/SAMPLE.QUZ'", temp = "'" + b + "/QUIZ/SAMPLE.QUZ.cp437'";
    EXPECT_EQ(
        r.door_stdout,
        b +
            "/QUIZZEL.CNF: line 4 \"ten\" is not a number the door can read: it would stop with a runtime error at "
            "every call; write the upgrade level there (0 for none)\n" +
            b +
            "/QUIZ/SAMPLE.QUZ: begins with a UTF-8 byte-order mark, which callers see as \"\u2229\u2557\u2510\"; "
            "take it off: tail -c +4 " +
            script + " > " + temp + " && mv " + temp + " " + script + "\n" + b +
            "/QUIZZEL.CNF: line 3 names the answers file C:\\NODIR\\ANSWERS.TXT (" + b +
            "/NODIR/ANSWERS.TXT): "
            "cannot be made: there is no directory " +
            b +
            "/NODIR; every completed questionnaire would be lost: "
            "make the directory, or correct the line\n");
    EXPECT_EQ(c.board.files(), before);
    EXPECT_FALSE(fixtures::host_file_exists(c.board.work_dir() + "/nodes"));
}

// quizzel-door's own log of calls, which a call only appends to at its end: one that cannot be
// written costs no call, so only --check can tell the sysop before the lines are lost.
TEST(SetupCheckRun, ALogOfCallsThatCannotBeWritten)
{
    struct Case {
        const char* what;
        std::function<void(const std::string& log)> plant;
        std::string said;
    };
    // /dev/null can be written to, so the first case shows that the link itself is refused,
    // whatever it leads to.
    const Case cases[] = {
        {"a link", [](const std::string& log) { fs::create_symlink("/dev/null", log); },
         ": a symbolic link, which the log of calls is never written through"},
        {"a FIFO", [](const std::string& log) { ASSERT_EQ(mkfifo(log.c_str(), 0644), 0); }, ": not a regular file"},
        {"a directory", [](const std::string& log) { fs::create_directory(log); }, ": a directory, not a file"},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        CheckRun c;
        const std::string log = c.board.work_dir() + "/calls.log";
        // The text already there is read back and kept, since the board and nodes settings are
        // still needed.
        fixtures::write_host_file(c.config, fixtures::read_host_file(c.config) + "log = " + log + "\n");
        k.plant(log);
        e2e::Result r = c.check();
        EXPECT_EQ(r.exit_code, 78);
        // rfind from position 0 can match only at the start, so this tests a prefix.
        EXPECT_EQ(r.door_stdout.rfind(log + k.said, 0), 0u) << r.door_stdout;
        EXPECT_NE(r.door_stdout.find("; the line of every call would be lost (the calls go on): "), std::string::npos)
            << r.door_stdout;
        // One newline means the log is the only fault reported.
        EXPECT_EQ(std::count(r.door_stdout.begin(), r.door_stdout.end(), '\n'), 1) << r.door_stdout;
    }
}

TEST(SetupCheckRun, ABoardThatIsNotThere)
{
    CheckRun c;
    c.configure(c.board.work_dir() + "/no-such-board");
    e2e::Result r = c.check();
    EXPECT_EQ(r.exit_code, 78);
    // An exact match: no complaints follow about files inside the missing directory.
    EXPECT_EQ(r.door_stdout, c.config + ": board " + c.board.work_dir() + "/no-such-board is not a directory\n");
}

TEST(SetupCheckRun, TakesNoDropFile)
{
    CheckRun c;
    e2e::Result r = c.check({"DOOR.SYS"});
    // A wrong command line has its own exit code, distinct from the 78 of a faulty set-up.
    EXPECT_EQ(r.exit_code, 64);
    EXPECT_EQ(r.door_stderr.rfind("quizzel-door: --check looks at the set-up, not at a call: no DOOR.SYS\n", 0), 0u)
        << r.door_stderr;
    EXPECT_EQ(r.door_stdout, "");
}

}  // namespace
