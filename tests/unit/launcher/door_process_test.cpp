// The door's report channel as quizzel-door opens it: the door finds it in PC_REPORT, what it
// writes there comes back sorted by kind, and without a report the door has no channel.
#include <gtest/gtest.h>

#include <string>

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
    int status = launcher::run_door(fake_door("n=${PC_REPORT#fd:}; "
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

}  // namespace
