// One call planned: which drop file, which line, which USERS record, and the door's command
// line, drives and directory; and the mistakes found before anything is written.
#include <fcntl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "board_files/drop_files.h"
#include "fixtures/host_files.h"
#include "board_files/pcboard_sys_image.h"
#include "launcher/launch.h"

namespace {

namespace fs = std::filesystem;
using launcher::LaunchError;
using launcher::LaunchPlan;

class Launch : public ::testing::Test {
protected:
    void SetUp() override
    {
        board = root + "/board";
        node_dir = root + "/node1";
        fs::copy(std::string(QUIZZEL_SOURCE_DIR) + "/examples/board", board, fs::copy_options::recursive);
        fs::create_directories(node_dir);
        options.config_file = root + "/quizzel-door.conf";
        options.drop = node_dir;
        configure("");
    }

    void configure(const std::string& more)
    {
        fixtures::write_host_file(options.config_file, "board = " + board + "\ndoor = /bin/true\n" + more);
    }
    void drop(const std::string& name, const std::string& bytes) { fixtures::write_host_file(node_dir + "/" + name, bytes); }
    std::string env(const LaunchPlan& plan, const std::string& name)
    {
        for (const auto& [n, v] : plan.door.env)
            if (n == name) return v;
        return "(unset)";
    }
    bool plan_fails(int code, const std::string& message)
    {
        LaunchPlan plan;
        LaunchError error;
        bool ok = launcher::plan_launch(options, plan, error);
        EXPECT_EQ(error.code, code);
        EXPECT_EQ(error.message, message);
        return !ok;
    }

    fixtures::TempDrive temp{"launch"};
    std::string root{temp.dir()}, board, node_dir;
    launcher::LaunchOptions options;
};

TEST_F(Launch, TheDoorsCommandDrivesAndLine)
{
    int pair[2];
    ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM, 0, pair), 0);
    board_files::Door32Sys d32;
    d32.comm_type = 2;
    d32.comm_handle = pair[0];
    d32.node = 4;
    drop("door32.sys", d32.text());  // found whatever its case
    configure("line = auto,utf8\ndrive_d = " + root + "\n");
    LaunchPlan plan;
    LaunchError error;
    ASSERT_TRUE(launcher::plan_launch(options, plan, error)) << error.message;

    EXPECT_EQ(plan.door.program, "/bin/true");
    EXPECT_EQ(plan.door.args, (std::vector<std::string>{"C:\\QUIZZEL.CNF", "N:\\"}));
    EXPECT_EQ(plan.node.dir, board + "/NODES/4");
    EXPECT_EQ(plan.door.cwd, plan.node.dir);
    EXPECT_EQ(env(plan, "PC_DRIVE_C"), board);
    EXPECT_EQ(env(plan, "PC_DRIVE_D"), root);
    EXPECT_EQ(env(plan, "PC_DRIVE_N"), plan.node.dir);
    EXPECT_EQ(env(plan, "PC_COM1"), "fd:" + std::to_string(pair[0]) + ",telnet,utf8");
    if (!getenv("PC_CONSOLE")) {
        EXPECT_EQ(env(plan, "PC_CONSOLE"), "none");
    }
    EXPECT_EQ(plan.door.keep_fd, pair[0]);
    EXPECT_FALSE(plan.local);
    EXPECT_EQ(plan.hand_back.target, launcher::HandBackTarget::NONE);
    // The caller's record alone, as record 1, named on the node's PCBOARD.DAT line 29.
    EXPECT_EQ(plan.node.user_record.size(), 400u);
    EXPECT_EQ(plan.node.user_record.substr(0, 10), "JOHN SMITH");
    EXPECT_NE(plan.node.pcboard_dat.find("\r\nN:\\USERS\r\n"), std::string::npos);
    EXPECT_EQ(plan.node.pcboard_sys.substr(84, 10), "JOHN SMITH");
    EXPECT_EQ(plan.node.pcboard_sys[23], 1);
    close(pair[0]);
    close(pair[1]);
}

TEST_F(Launch, TheNewestDropFileOfTheNodeDirectory)
{
    configure("line = stdio\n");  // whatever standard input the test has
    drop("DOOR.SYS", board_files::DoorSys{.node = 2}.text());
    drop("DOOR32.SYS", board_files::Door32Sys{.node = 3}.text());
    fs::last_write_time(node_dir + "/DOOR.SYS", fs::file_time_type::clock::now() - std::chrono::hours(1));
    LaunchPlan plan;
    LaunchError error;
    ASSERT_TRUE(launcher::plan_launch(options, plan, error)) << error.message;
    EXPECT_EQ(plan.node.dir, board + "/NODES/3");

    // Named on the command line, a drop file wins whatever its age; -n overrides its node.
    options.drop = node_dir + "/DOOR.SYS";
    options.node = 9;
    ASSERT_TRUE(launcher::plan_launch(options, plan, error)) << error.message;
    EXPECT_EQ(plan.node.dir, board + "/NODES/9");
    EXPECT_EQ(plan.hand_back.target, launcher::HandBackTarget::DOOR_SYS);
    EXPECT_EQ(plan.hand_back.bbs_level, 10);

    // A drop file of another name needs the configuration to say what it is.
    drop("DOOR1.SYS", board_files::DoorSys{}.text());
    options.drop = node_dir + "/DOOR1.SYS";
    EXPECT_TRUE(plan_fails(launcher::EXIT_USAGE, options.drop + ": not named PCBOARD.SYS, DOOR32.SYS or DOOR.SYS; set dropfile in " +
                                                     options.config_file));
    configure("line = stdio\ndropfile = DOOR.SYS\n");
    ASSERT_TRUE(launcher::plan_launch(options, plan, error)) << error.message;
}

TEST_F(Launch, WithNobodyOnStandardInputALocalCallRunsLocal)
{
    int saved = dup(0);
    int null = open("/dev/null", O_RDONLY);
    dup2(null, 0);
    drop("DOOR32.SYS", board_files::Door32Sys{}.text());
    LaunchPlan plan;
    LaunchError error;
    bool ok = launcher::plan_launch(options, plan, error);
    fs::remove(node_dir + "/DOOR32.SYS");
    drop("DOOR.SYS", board_files::DoorSys{}.text());  // COM1: a caller on a line that is not there
    bool remote_ok = launcher::plan_launch(options, plan, error);
    dup2(saved, 0);
    close(saved);
    close(null);
    EXPECT_TRUE(ok);
    EXPECT_FALSE(remote_ok);
    EXPECT_EQ(error.code, launcher::EXIT_NO_INPUT);
    EXPECT_NE(error.message.find("DOOR.SYS: the caller is on no line"), std::string::npos) << error.message;
}

// users = board: the caller's record at the BBS's user number, made later when it is not
// there yet; planning writes nothing, and the log and the call's facts are known.
TEST_F(Launch, TheBoardsRecordAtTheUserNumber)
{
    configure("users = board\nlog = calls.log\nline = stdio\n");
    drop("DOOR.SYS", board_files::DoorSys{.user_number = 9}.text());
    std::string users_before = fixtures::read_host_file(board + "/PCB/USERS");
    LaunchPlan plan;
    LaunchError error;
    ASSERT_TRUE(launcher::plan_launch(options, plan, error)) << error.message;
    EXPECT_EQ(plan.board_record.path, board + "/PCB/USERS");
    EXPECT_EQ(plan.board_record.index, 8);
    EXPECT_EQ(plan.board_record.made.substr(0, 10), "JOHN SMITH");
    EXPECT_EQ(plan.hand_back.record_level_before, 10);
    EXPECT_EQ(fixtures::read_host_file(board + "/PCB/USERS"), users_before);
    EXPECT_EQ(plan.log_path, board + "/NODES/calls.log");
    EXPECT_EQ(plan.call.user_number, 9);
    EXPECT_EQ(plan.call.drop_kind, "DOOR.SYS");

    drop("DOOR.SYS", board_files::DoorSys{.user_number = 0}.text());
    EXPECT_TRUE(plan_fails(launcher::EXIT_DATA, node_dir + "/DOOR.SYS: user number 0 is not one from 1 to 32767 (users = board "
                                                           "keeps a record at each)"));
}

TEST_F(Launch, MistakesFoundBeforeAnythingIsWritten)
{
    board_files::PcboardSysImage sys;
    sys.node = 1;
    drop("PCBOARD.SYS", sys.bytes());
    board_files::UsersSysImage mary;
    mary.name = "MARY JONES";
    drop("USERS.SYS", mary.bytes());
    EXPECT_TRUE(plan_fails(launcher::EXIT_DATA, node_dir + "/USERS.SYS: holds MARY JONES, not JOHN SMITH of PCBOARD.SYS"));

    drop("USERS.SYS", board_files::UsersSysImage{}.bytes());
    board_files::Door32Sys telnet;
    telnet.comm_type = 2;
    telnet.comm_handle = 987;
    drop("DOOR32.SYS", telnet.text());
    options.drop = node_dir + "/DOOR32.SYS";
    EXPECT_TRUE(plan_fails(launcher::EXIT_DATA, options.drop + ": line 2: descriptor 987 is not open in quizzel-door"));

    options.drop = node_dir;
    fs::remove(options.drop + "/DOOR32.SYS");
    configure("config = NOSUCH.CNF\n");
    EXPECT_TRUE(plan_fails(launcher::EXIT_CONFIG, options.config_file + ": config C:\\NOSUCH.CNF: no such file (" + board + "/NOSUCH.CNF)"));
    fixtures::write_host_file(options.config_file, "board = " + root + "/nowhere\n");
    EXPECT_TRUE(plan_fails(launcher::EXIT_CONFIG, options.config_file + ": board " + root + "/nowhere is not a directory"));
    fixtures::write_host_file(options.config_file, "board = " + board + "\ndoor = " + board + "/QUIZZEL.CNF\n");
    EXPECT_TRUE(plan_fails(launcher::EXIT_CONFIG, options.config_file + ": door " + board + "/QUIZZEL.CNF is not an executable file"));
    options.config_file = root + "/missing.conf";
    EXPECT_TRUE(plan_fails(launcher::EXIT_CONFIG, options.config_file + ": no such file"));
    EXPECT_FALSE(fs::exists(board + "/NODES"));
}

}  // namespace
