// The door's report channel as quizzel-door opens it: the door finds it in PC_REPORT, what it
// writes there comes back sorted by kind, and without a report the door has no channel. The
// work quizzel-door does once the door is started runs while the door runs; a door that cannot
// be started is said so, and nothing runs for it.
#include <gtest/gtest.h>

#include <string>

#include "fixtures/host_files.h"
#include "launcher/door_process.h"

namespace {

launcher::DoorCommand fake_door(const std::string& script)
{
    launcher::DoorCommand door;
    door.program = "/bin/sh";
    door.args = {"-c", script};
    return door;
}

TEST(DoorReport, TheDoorsLinesComeBackByKind)
{
    launcher::DoorReport report;
    std::string error;
    int status = launcher::run_door(
        fake_door("n=${PC_REPORT#fd:}; "
                  "printf 'diag  DOS error [x]\\nhost quizzel: fatal error:\\nend car' >&$n; "
                  "sleep 0.1; printf 'rier lost\\nother kind\\nfatal Error: y\\n' >&$n; exit 3"),
        error, &report);
    EXPECT_EQ(status, 3) << error;
    EXPECT_EQ(report.end, "carrier lost") << "a line split between two writes";
    EXPECT_EQ(report.fatal, "Error: y");
    ASSERT_EQ(report.lines.size(), 2u);
    EXPECT_FALSE(report.lines[0].host);
    EXPECT_EQ(report.lines[0].text, "DOS error [x]");
    EXPECT_EQ(report.host_text(), "quizzel: fatal error:\n");
    EXPECT_GT(report.lines[0].when, 0);
}

TEST(DoorReport, WithoutAReportTheDoorHasNoChannel)
{
    setenv("PC_REPORT", "fd:1", 1);  // as a BBS's environment might hold it
    std::string error;
    int status = launcher::run_door(fake_door("test -z \"$PC_REPORT\""), error);
    unsetenv("PC_REPORT");
    EXPECT_EQ(status, 0) << error;

    launcher::DoorReport report;
    EXPECT_EQ(launcher::run_door(fake_door("test -n \"$PC_REPORT\""), error, &report), 0) << error;
}

TEST(DoorProcess, TheStartedWorkRunsWhileTheDoorRuns)
{
    fixtures::TempDrive root("door_process");
    std::string flag = root.host_path("started");
    // The door waits for the work (five seconds at most) and ends with 7 once it has seen it.
    launcher::DoorCommand door = fake_door("i=0; while [ ! -e '" + flag +
                                           "' ] && [ $i -lt 500 ]; do sleep 0.01; "
                                           "i=$((i+1)); done; test -e '" +
                                           flag + "' && exit 7; exit 1");
    std::string error;
    int runs = 0;
    int status = launcher::run_door(door, error, nullptr, [&] {
        ++runs;
        fixtures::write_host_file(flag, "");
    });
    EXPECT_EQ(status, 7) << error;
    EXPECT_EQ(runs, 1);
}

TEST(DoorProcess, ADoorThatCannotStartIsSaidSo)
{
    struct Case {
        const char* what;
        std::string program;
        std::string cwd;
        std::string error;
    } cases[] = {
        {"no such program", "/nonexistent/quizzel", "", "cannot start /nonexistent/quizzel: No such file or directory"},
        {"no such directory", "/bin/sh", "/nonexistent", "cannot start /bin/sh: No such file or directory"},
    };
    for (const Case& c : cases) {
        launcher::DoorCommand door;
        door.program = c.program;
        door.cwd = c.cwd;
        std::string error;
        bool ran = false;
        EXPECT_EQ(launcher::run_door(door, error, nullptr, [&] { ran = true; }), -1) << c.what;
        EXPECT_EQ(error, c.error) << c.what;
        EXPECT_FALSE(ran) << c.what;
    }
}

}  // namespace
