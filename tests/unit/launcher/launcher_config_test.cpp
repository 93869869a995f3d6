// The sysop's configuration of quizzel-door: every setting read, the defaults, and a wrong
// line named with what is wrong with it.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "fixtures/host_files.h"
#include "launcher/launcher_config.h"

namespace {

using launcher::LauncherConfig;

// The sample shipped for sysops to copy reads as it says: board and nodes set, the rest at
// their defaults.
TEST(LauncherConfig, ShippedSampleReads)
{
    const std::string sample = QUIZZEL_SOURCE_DIR "/examples/quizzel-door.conf";
    // Checked first so that a sample that has been moved or renamed is reported as missing and not
    // as a parsing error.
    ASSERT_TRUE(fixtures::host_file_exists(sample));
    LauncherConfig c;
    // The parser returns an empty string on success and otherwise the text of the error, so a
    // failure here prints what is wrong with the sample.
    ASSERT_EQ(launcher::parse_launcher_config(fixtures::read_host_file(sample), c), "");
    // An untouched configuration serves as the measure for some settings, so changing one of those
    // defaults in the code does not break this test unless the sample sets that value itself.
    LauncherConfig defaults;
    EXPECT_EQ(c.board, "/srv/quizzel");
    EXPECT_EQ(c.nodes, "/var/lib/quizzel/nodes");
    EXPECT_EQ(c.config, defaults.config);
    EXPECT_EQ(c.pcboard_dat, defaults.pcboard_dat);
    EXPECT_EQ(c.dropfile, launcher::DropChoice::AUTO);
    EXPECT_EQ(c.max_drop_age, defaults.max_drop_age);
    EXPECT_EQ(c.line, launcher::LineChoice::AUTO);
    EXPECT_EQ(c.users, launcher::UsersChoice::NODE);
    EXPECT_TRUE(c.door.empty() && c.drives.empty());
}

TEST(LauncherConfig, EverySetting)
{
    LauncherConfig c;
    // The text also exercises the reader's tolerance: CRLF line ends, a comment, a blank line,
    // spaces around a value, and a setting name in mixed case.
    ASSERT_EQ(launcher::parse_launcher_config("# the test board\r\n"
                                              "  board = /srv/quizzel  \r\n"
                                              "\r\n"
                                              "config = QUIZ/QUIZZEL.CNF\r\n"
                                              "pcboard_dat = /etc/pcb/PCBOARD.DAT\r\n"
                                              "DropFile = door32.sys\r\n"
                                              "max_drop_age = 60\r\n"
                                              "line = fd:5,telnet,utf8\r\n"
                                              "users = board\r\n"
                                              "nodes = /var/lib/quizzel\r\n"
                                              "door = /usr/local/bin/quizzel\r\n"
                                              "drive_d = /srv/files\r\n"
                                              "log = /var/log/quizzel-door.log\r\n"
                                              "on_raise = /opt/enigma/oputil.js user group \"{name}\" +members\r\n"
                                              "on_raise_timeout = 30\r\n",
                                              c),
              "");
    EXPECT_EQ(c.board, "/srv/quizzel");
    EXPECT_EQ(c.config, "QUIZ/QUIZZEL.CNF");
    EXPECT_EQ(c.pcboard_dat, "/etc/pcb/PCBOARD.DAT");
    // Given as "door32.sys" under the name "DropFile", so case counts in neither the setting's
    // name nor its value.
    EXPECT_EQ(c.dropfile, launcher::DropChoice::DOOR32_SYS);
    EXPECT_EQ(c.line, launcher::LineChoice::GIVEN);
    EXPECT_EQ(c.max_drop_age, 60);
    EXPECT_EQ(c.line_text, "fd:5,telnet,utf8");
    // Counted from 1 with the comment and the blank line included. The number is kept so that a
    // line that cannot be opened later can still be reported by its place in the file.
    EXPECT_EQ(c.line_at, 8);
    EXPECT_EQ(c.line_setting.fd, 5);
    // The utf8 option turns on only the input side. Output has an option of its own, utf8out,
    // which is not given here.
    EXPECT_TRUE(c.line_setting.telnet && c.line_setting.utf8_in && !c.line_setting.utf8_out);
    EXPECT_EQ(c.users, launcher::UsersChoice::BOARD);
    EXPECT_EQ(c.nodes, "/var/lib/quizzel");
    EXPECT_EQ(c.door, "/usr/local/bin/quizzel");
    // Drives are stored under the capital letter although the setting was written drive_d.
    EXPECT_EQ(c.drives.at('D'), "/srv/files");
    EXPECT_EQ(c.log, "/var/log/quizzel-door.log");
    // The command is split into words here. The quotes are dropped, and {name} stays as it stands,
    // since no caller is known while the configuration is being read.
    EXPECT_EQ(c.on_raise, (std::vector<std::string>{"/opt/enigma/oputil.js", "user", "group", "{name}", "+members"}));
    EXPECT_EQ(c.on_raise_timeout, 30);
}

TEST(LauncherConfig, OnlyTheBoardIsRequired)
{
    LauncherConfig c;
    // No spaces around the equals sign and no line end after the last line: both are accepted.
    ASSERT_EQ(launcher::parse_launcher_config("board=/srv/quizzel", c), "");
    EXPECT_EQ(c.config, "QUIZZEL.CNF");
    EXPECT_EQ(c.pcboard_dat, "PCB/PCBOARD.DAT");
    EXPECT_EQ(c.dropfile, launcher::DropChoice::AUTO);
    EXPECT_EQ(c.max_drop_age, 300);
    EXPECT_EQ(c.line, launcher::LineChoice::AUTO);
    EXPECT_EQ(c.users, launcher::UsersChoice::NODE);
    EXPECT_TRUE(c.nodes.empty());
    EXPECT_TRUE(c.log.empty() && c.on_raise.empty());
    EXPECT_EQ(c.on_raise_timeout, launcher::DEFAULT_ON_RAISE_TIMEOUT);
    // The same configuration object is parsed into again each time. The board line is not taken
    // for a repeat, so settings given twice are looked for within one text only. After the loop
    // the object holds the result of the last text, "local".
    for (const char* line : {"auto,utf8,utf8out", "local"}) {
        ASSERT_EQ(launcher::parse_launcher_config(std::string("board=/b\nline=") + line, c), "") << line;
    }
    EXPECT_EQ(c.line, launcher::LineChoice::LOCAL);
}

TEST(LauncherConfig, AWrongLineIsNamed)
{
    // Each text has one mistake, and the message names its line, except for a missing board, which
    // belongs to no line. Numbers must be whole and in range, so "5m" and "10s" are refused
    // outright instead of being read as 5 and 10. A timeout of 0 is refused too, although
    // max_drop_age accepts 0 as no limit. The drives C and N have messages of their own because
    // the launcher assigns them itself, while drive_1 is simply unknown.
    struct Case {
        const char* text;
        const char* error;
    } cases[] = {
        {"", "no board (the setting board = the board's directory)"},
        {"# only a comment\n", "no board (the setting board = the board's directory)"},
        {"board = /b\nbord = /c\n", "line 2: unknown setting \"bord\""},
        {"board /b\n", "line 1: \"board /b\" is not a setting (name = value)"},
        {"board = /b\nboard = /c\n", "line 2: board is set twice"},
        {"board =\n", "line 1: board has no value"},
        {"board = /b\ndropfile = chain.txt\n",
         "line 2: dropfile \"chain.txt\" is not auto, PCBOARD.SYS, DOOR32.SYS or DOOR.SYS"},
        {"board = /b\nusers = all\n", "line 2: users \"all\" is not node or board"},
        {"board = /b\nmax_drop_age = 5m\n",
         "line 2: max_drop_age \"5m\" is not a number of seconds from 0 to 31622400"},
        {"board = /b\nline = stdio,utf9\n", "line 2: line: unknown option utf9"},
        {"board = /b\nline = fd:x\n", "line 2: line: not a descriptor number"},
        {"board = /b\ndrive_c = /c\n", "line 2: drive_c is the board: set board instead"},
        {"board = /b\ndrive_n = /n\n", "line 2: drive_n is the node's own directory and cannot be set"},
        {"board = /b\ndrive_1 = /x\n", "line 2: unknown setting \"drive_1\""},
        {"board = /b\non_raise = tool {user}\n",
         "line 2: on_raise: unknown {user} (the fields are {number}, {name}, {old}, {new} and {node})"},
        {"board = /b\non_raise = tool \"{name}\n", "line 2: on_raise: a \" with no \" to close it"},
        {"board = /b\non_raise = \"\" x\n", "line 2: on_raise: no program to run"},
        {"board = /b\non_raise_timeout = 0\n",
         "line 2: on_raise_timeout \"0\" is not a number of seconds from 1 to 600"},
        {"board = /b\non_raise_timeout = 10s\n",
         "line 2: on_raise_timeout \"10s\" is not a number of seconds from 1 to 600"},
    };
    for (const Case& c : cases) {
        // A fresh configuration for each row, so nothing from one wrong text reaches the next.
        // EXPECT lets the remaining rows run after a mismatch, and the text is printed to show
        // which row failed.
        LauncherConfig config;
        EXPECT_EQ(launcher::parse_launcher_config(c.text, config), c.error) << c.text;
    }
}

}  // namespace
