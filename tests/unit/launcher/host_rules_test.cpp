// The door and quizzel-door on one set of host rules: a DOS path names the same host file for
// the door's file services and for the launcher's mapping (case variants of one name, `..`,
// links, a drive's current directory), and a PC_CLOCK the door takes is the one the launcher
// takes, a call with one the door refuses being refused before anything is written.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "board_files/drop_files.h"
#include "fixtures/host_files.h"
#include "launcher/host_file.h"
#include "launcher/launch.h"
#include "pc/boot.h"
#include "pc/clock.h"
#include "pc/files.h"
#include "pc/settings.h"

namespace {

namespace fs = std::filesystem;

// Where the door looks for a DOS path: the file it resolves to, or where its report of a
// failed open says it looked.
std::string door_host(const std::string& dos)
{
    pc::ResolvedPath where;
    if (pc::resolve_path(dos, where) == pc::DOS_OK) return where.host;
    int handle = -1;
    EXPECT_NE(pc::open_file(dos, pc::OPEN_READ, handle), pc::DOS_OK) << dos;
    pc::FailedOpen failed;
    EXPECT_TRUE(pc::last_failed_open(failed)) << dos;
    return failed.host_path;
}

// A board as drive C: with
//   DATA/Users DATA/uSERS DATA/users    one name in three cases
//   DATA/CONFIG.DAT -> nowhere          a dangling link under the exact name
//   DATA/config.dat                     ... and the file it hides
//   LINKED -> a directory elsewhere holding file.txt
//   PCB/PCBOARD.DAT  FILE.TXT
class HostRules : public ::testing::Test {
protected:
    void SetUp() override
    {
        for (const char* name :
             {"DATA/Users", "DATA/uSERS", "DATA/users", "DATA/config.dat", "PCB/PCBOARD.DAT", "FILE.TXT"})
            board.write_host_file(name, name);
        elsewhere.write_host_file("file.txt", "shared");
        fs::create_symlink(root + "/DATA/nowhere", root + "/DATA/CONFIG.DAT");
        fs::create_directory_symlink(elsewhere.dir(), root + "/LINKED");
    }

    fixtures::TempDrive board{"host-rules"};
    fixtures::TempDrive elsewhere{"host-rules-elsewhere"};
    std::string root{fs::canonical(board.dir()).string()};
};

TEST_F(HostRules, DoorAndLauncherFindTheSameHostFile)
{
    struct Case {
        std::string dos;
        const char* host;  // below the board
    } cases[] = {
        {"C:\\DATA\\USERS", "/DATA/Users"},  // the first case variant in byte order
        {"C:\\data\\uSeRs", "/DATA/Users"},
        {"C:\\DATA\\users", "/DATA/users"},  // an exact match wins
        {"C:\\DATA\\uSERS", "/DATA/uSERS"},
        {"C:\\PCB\\..\\DATA\\..\\PCB\\PCBOARD.DAT", "/PCB/PCBOARD.DAT"},
        {"C:\\..\\..\\pcb\\pcboard.dat", "/PCB/PCBOARD.DAT"},                 // .. stops at the drive's root
        {"C:/linked/FILE.TXT", "/LINKED/file.txt"},                           // through a link to a directory
        {"C:\\DATA\\CONFIG.DAT", "/DATA/config.dat"},                         // a dangling link is no match
        {"C:\\DATA\\NEW.DAT", "/DATA/NEW.DAT"},                               // a new name as given
        {"C:\\NODIR\\X.DAT", "/NODIR/X.DAT"},                                 // under a missing directory
        {"C:\\file.txt\\X\\Y", "/FILE.TXT/X/Y"},                              // under a file
        {std::string("C:\\PCB\\PCBOARD.DAT\0junk", 24), "/PCB/PCBOARD.DAT"},  // cut at a 0 byte
    };
    pc::boot_for_test({}, {{"PC_DRIVE_C", board.dir()}});
    const launcher::Drives drives = {{'C', board.dir()}};
    for (const Case& c : cases) {
        std::string expected = root + c.host;
        EXPECT_EQ(door_host(c.dos), expected) << c.dos;
        EXPECT_EQ(launcher::host_path_of(drives, c.dos), expected) << c.dos;
    }
    // The same look-up finds the BBS's own files by name.
    EXPECT_EQ(launcher::find_name(root + "/DATA", "USERS"), "Users");
    EXPECT_EQ(launcher::find_name(root + "/DATA", "CONFIG.DAT"), "config.dat");
    EXPECT_EQ(launcher::find_name(root + "/DATA", "NONE"), "");
}

// Started in its node directory, as quizzel-door starts it, the door finds a path without a
// drive on N: and one relative to C:'s current directory below the node directory; the
// launcher, told where the door starts, finds them there too.
TEST_F(HostRules, PathsRelativeToWhereTheDoorStarts)
{
    std::string node = root + "/NODES/1";
    board.write_host_file("NODES/1/USERS", "node's");
    char saved[4096];
    ASSERT_NE(getcwd(saved, sizeof saved), nullptr);
    ASSERT_EQ(chdir(node.c_str()), 0);
    pc::boot_for_test({}, {{"PC_DRIVE_C", board.dir()}, {"PC_DRIVE_N", node}});
    const launcher::Drives drives = {{'C', board.dir()}, {'N', node}};
    struct Case {
        const char* dos;
        std::string host;
    } cases[] = {
        {"users", node + "/USERS"},
        {"C:users", node + "/USERS"},
        {"N:..\\..\\USERS", node + "/USERS"},
        {"C:..\\..\\PCB\\PCBOARD.DAT", root + "/PCB/PCBOARD.DAT"},
        {"C:\\DATA\\USERS", root + "/DATA/Users"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(door_host(c.dos), c.host) << c.dos;
        EXPECT_EQ(launcher::host_path_of(drives, c.dos, node), c.host) << c.dos;
    }
    // Not told, the launcher takes each drive's current directory at its root and wants a drive.
    EXPECT_EQ(launcher::host_path_of(drives, "C:users"), root + "/users");
    EXPECT_EQ(launcher::host_path_of(drives, "users"), "");
    EXPECT_EQ(launcher::host_path_of(drives, "D:\\USERS", node), "");  // not one of the door's drives
    ASSERT_EQ(chdir(saved), 0);
}

// A PC_CLOCK of the environment, for one test.
struct ClockEnv {
    explicit ClockEnv(const char* value) { setenv("PC_CLOCK", value, 1); }
    ~ClockEnv() { unsetenv("PC_CLOCK"); }
};

TEST(HostRulesClock, DoorAndLauncherTakeTheSameStartTimes)
{
    fixtures::TempDrive temp("host-rules-clock");
    std::string board = temp.dir() + "/board";
    std::string node_dir = temp.dir() + "/node1";
    fs::copy(std::string(QUIZZEL_SOURCE_DIR) + "/examples/board", board, fs::copy_options::recursive);
    fs::create_directories(node_dir);
    fixtures::write_host_file(node_dir + "/DOOR.SYS", board_files::DoorSys{}.text());
    launcher::LaunchOptions options;
    options.config_file = temp.dir() + "/quizzel-door.conf";
    options.drop = node_dir;
    fixtures::write_host_file(options.config_file, "board = " + board + "\ndoor = /bin/true\nline = stdio\n");

    struct Case {
        const char* text;
        const char* logon;  // the PCBOARD.SYS time the launcher writes; nullptr: refused
    } cases[] = {
        {"2024-02-29 08:07:06", "08:07"}, {"2000-02-29 23:59:59", "23:59"},  // a four-hundredth year is a leap year
        {"2027-02-30 10:00:00", nullptr}, {"2027-04-31 10:00:00", nullptr},
        {"2100-02-29 10:00:00", nullptr},  // a hundredth year is not
        {"1969-12-31 23:59:59", nullptr}, {"2027-01-01 24:00:00", nullptr},
        {"2027-01-01 12:60:00", nullptr}, {"2027-01-01 12:00:60", nullptr},
        {"2027-1-01 12:00:00", nullptr},  {"2027-01-01T12:00:00", nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        bool taken = c.logon != nullptr;
        EXPECT_EQ(pc::clock_text_valid(c.text), taken);
        EXPECT_EQ(pc::check_settings({{"PC_CLOCK", c.text}}).has_value(), !taken);  // the door's exit 78

        ClockEnv env(c.text);
        launcher::LaunchPlan plan;
        launcher::LaunchError error;
        ASSERT_EQ(launcher::plan_launch(options, plan, error), taken) << error.message;
        if (taken) {
            EXPECT_EQ(plan.node.pcboard_sys.substr(56, 5), c.logon);  // from DOOR.SYS, at the door's clock
        } else {
            EXPECT_EQ(error.code, launcher::EXIT_CONFIG);
            EXPECT_EQ(error.message,
                      std::string("PC_CLOCK=") + c.text + ": not a date and time of the form YYYY-MM-DD HH:MM:SS");
        }
    }
    EXPECT_FALSE(fs::exists(board + "/NODES"));  // planning writes nothing
}

}  // namespace
