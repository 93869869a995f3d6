// One call planned: which drop file, which line, which USERS record, and the door's command
// line, drives and directory; and the mistakes found before anything is written.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "board_files/drop_files.h"
#include "board_files/pcboard_sys_image.h"
#include "fixtures/host_files.h"
#include "formats/field.h"
#include "formats/pcboard_sys.h"
#include "launcher/launch.h"

namespace {

namespace fs = std::filesystem;
using launcher::LaunchError;
using launcher::LaunchPlan;

// Each test gets its own temporary copy of the example board, an empty node directory and a
// minimal configuration. It then adds drop files and settings with drop() and configure(), and
// hands options to plan_launch(). The options carry over from one call to the next within a test,
// so a step that changes options.drop or options.node affects every later plan until it is set
// again.
class Launch : public ::testing::Test {
protected:
    void SetUp() override
    {
        board = root + "/board";
        node_dir = root + "/node1";
        // A copy is used because tests write into these directories and compare the board's files
        // before and after planning, so the source tree must not be the one they work on.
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
    void drop(const std::string& name, const std::string& bytes)
    {
        fixtures::write_host_file(node_dir + "/" + name, bytes);
    }
    // Returns the first value listed under the name. The marker for a missing name keeps it apart
    // from a variable that is present but empty.
    std::string env(const LaunchPlan& plan, const std::string& name)
    {
        for (const auto& [n, v] : plan.door.env)
            if (n == name) return v;
        return "(unset)";
    }
    // Returns true when planning refuses the call, so callers wrap it in EXPECT_TRUE. The code and
    // the whole message are compared here, against a fresh plan and error, so nothing left by an
    // earlier call can satisfy the check.
    bool plan_fails(int code, const std::string& message)
    {
        LaunchPlan plan;
        LaunchError error;
        bool ok = launcher::plan_launch(options, plan, error);
        EXPECT_EQ(error.code, code);
        EXPECT_EQ(error.message, message);
        return !ok;
    }

    // This must stay declared before root, which is initialised from it: members are constructed
    // in the order they are declared.
    fixtures::TempDrive temp{"launch"};
    std::string root{temp.dir()}, board, node_dir;
    launcher::LaunchOptions options;
};

TEST_F(Launch, TheDoorsCommandDrivesAndLine)
{
    // A real socket is needed because planning checks that the descriptor named in the drop file
    // is open in this process. A number picked at random would be refused, as 987 is in a later
    // test.
    int pair[2];
    ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM, 0, pair), 0);
    board_files::Door32Sys d32;
    // This type is what puts ",telnet" into the expected PC_COM1 value. The utf8 part comes from
    // the configuration instead, where "auto" takes the line from the drop file and the options
    // after it are added.
    d32.comm_type = 2;
    d32.comm_handle = pair[0];
    d32.node = 4;
    drop("door32.sys", d32.text());  // found whatever its case
    configure("line = auto,utf8\ndrive_d = " + root + "\n");
    LaunchPlan plan;
    LaunchError error;
    ASSERT_TRUE(launcher::plan_launch(options, plan, error)) << error.message;

    EXPECT_EQ(plan.door.program, "/bin/true");
    // The door is given DOS paths: the board is its drive C and the node's directory its drive N,
    // matching the PC_DRIVE_ variables checked below.
    EXPECT_EQ(plan.door.args, (std::vector<std::string>{"C:\\QUIZZEL.CNF", "N:\\"}));
    // With no nodes setting, node directories lie under the board's NODES, named by number. The 4
    // is the node written in the drop file.
    EXPECT_EQ(plan.node.dir, board + "/NODES/4");
    EXPECT_EQ(plan.door.cwd, plan.node.dir);
    EXPECT_EQ(env(plan, "PC_DRIVE_C"), board);
    EXPECT_EQ(env(plan, "PC_DRIVE_D"), root);
    EXPECT_EQ(env(plan, "PC_DRIVE_N"), plan.node.dir);
    EXPECT_EQ(env(plan, "PC_COM1"), "fd:" + std::to_string(pair[0]) + ",telnet,utf8");
    // The check is skipped when whoever runs the tests has already set PC_CONSOLE, since the plan
    // may then differ from the default.
    if (!getenv("PC_CONSOLE")) {
        EXPECT_EQ(env(plan, "PC_CONSOLE"), "none");
    }
    EXPECT_EQ(plan.door.keep_fd, pair[0]);
    EXPECT_FALSE(plan.local);
    // A DOOR32.SYS call has nothing to hand back to, unlike the DOOR.SYS call in the next test.
    EXPECT_EQ(plan.hand_back.target, launcher::HandBackTarget::NONE);
    // The caller's record alone, as record 1, named on the node's PCBOARD.DAT line 29.
    EXPECT_EQ(plan.node.user_record.size(), 400u);
    EXPECT_EQ(plan.node.user_record.substr(0, 10), "JOHN SMITH");
    // The line ends on both sides make this match a complete line, not a longer path that happens
    // to contain the name.
    EXPECT_NE(plan.node.pcboard_dat.find("\r\nN:\\USERS\r\n"), std::string::npos);
    EXPECT_EQ(plan.node.pcboard_sys.substr(84, 10), "JOHN SMITH");
    EXPECT_EQ(plan.node.pcboard_sys[23], 1);
    close(pair[0]);
    close(pair[1]);
}

TEST_F(Launch, TheNewestDropFileOfTheNodeDirectory)
{
    configure("line = stdio\n");  // whatever standard input the test has
    // The two files carry different node numbers, so the node in the plan shows which of them was
    // chosen.
    drop("DOOR.SYS", board_files::DoorSys{.node = 2}.text());
    drop("DOOR32.SYS", board_files::Door32Sys{.node = 3}.text());
    // Files written one after the other can end up with the same time. Moving this one back a
    // minute makes DOOR32.SYS clearly the newest while both stay within the default age limit of
    // 300 seconds.
    fs::last_write_time(node_dir + "/DOOR.SYS", fs::file_time_type::clock::now() - std::chrono::minutes(1));
    LaunchPlan plan;
    LaunchError error;
    ASSERT_TRUE(launcher::plan_launch(options, plan, error)) << error.message;
    EXPECT_EQ(plan.node.dir, board + "/NODES/3");
    EXPECT_EQ(plan.node_number, 3);
    EXPECT_EQ(plan.drop_dir, node_dir);
    // Found as the door finds a name: a case variant where the exact name is not there.
    fs::rename(node_dir + "/DOOR32.SYS", node_dir + "/door32.sys");
    // Renaming keeps the modification time, so the lower-case file is still the newest and should
    // still win.
    ASSERT_TRUE(launcher::plan_launch(options, plan, error)) << error.message;
    EXPECT_EQ(plan.node_number, 3);

    // Named on the command line, a drop file wins whatever the others' age.
    options.drop = node_dir + "/DOOR.SYS";
    // The node must agree with the one in the named file. A different number would be refused as
    // another node's drop file.
    options.node = 2;
    ASSERT_TRUE(launcher::plan_launch(options, plan, error)) << error.message;
    EXPECT_EQ(plan.node.dir, board + "/NODES/2");
    EXPECT_EQ(plan.hand_back.target, launcher::HandBackTarget::DOOR_SYS);
    EXPECT_EQ(plan.hand_back.bbs_level, 10);
    EXPECT_EQ(plan.caller_name, "JOHN SMITH");

    // A drop file of another name needs the configuration to say what it is.
    drop("DOOR1.SYS", board_files::DoorSys{.node = 2}.text());
    // The same file is tried twice: refused while its kind can only be told from its name, then
    // accepted once the dropfile setting names the kind.
    options.drop = node_dir + "/DOOR1.SYS";
    EXPECT_TRUE(plan_fails(launcher::EXIT_USAGE,
                           options.drop + ": not named PCBOARD.SYS, DOOR32.SYS or DOOR.SYS; set dropfile in " +
                               options.config_file));
    configure("line = stdio\ndropfile = DOOR.SYS\n");
    ASSERT_TRUE(launcher::plan_launch(options, plan, error)) << error.message;
}

TEST_F(Launch, WithNobodyOnStandardInputALocalCallRunsLocal)
{
    // Standard input belongs to the whole test program, so it is saved here and put back before
    // any result is checked. Both outcomes are kept in variables until then, because a failed
    // ASSERT would return early and leave later tests reading /dev/null.
    int saved = dup(0);
    int null = open("/dev/null", O_RDONLY);
    dup2(null, 0);
    drop("DOOR32.SYS", board_files::Door32Sys{}.text());
    LaunchPlan plan;
    LaunchError error;
    bool ok = launcher::plan_launch(options, plan, error);
    // With this file gone, the directory search can only find the DOOR.SYS written next.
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
    // Taken before planning, to show afterwards that the plan only describes the new record and
    // leaves the USERS file as it was.
    std::string users_before = fixtures::read_host_file(board + "/PCB/USERS");
    LaunchPlan plan;
    LaunchError error;
    ASSERT_TRUE(launcher::plan_launch(options, plan, error)) << error.message;
    EXPECT_EQ(plan.board_record.path, board + "/PCB/USERS");
    // User numbers count from 1 and record indexes from 0, so user 9 has index 8.
    EXPECT_EQ(plan.board_record.index, 8);
    EXPECT_EQ(plan.board_record.made.substr(0, 10), "JOHN SMITH");
    EXPECT_EQ(plan.hand_back.record_level_before, 10);
    EXPECT_EQ(fixtures::read_host_file(board + "/PCB/USERS"), users_before);
    // A relative log path is taken from the directory that holds the nodes, not from the board or
    // the current directory.
    EXPECT_EQ(plan.log_path, board + "/NODES/calls.log");
    EXPECT_EQ(plan.call.user_number, 9);
    EXPECT_EQ(plan.call.drop_kind, "DOOR.SYS");

    // User 0 would give index -1, so it is refused while planning. The same DOOR.SYS is
    // overwritten, leaving the user number as the only thing changed.
    drop("DOOR.SYS", board_files::DoorSys{.user_number = 0}.text());
    EXPECT_TRUE(
        plan_fails(launcher::EXIT_DATA, node_dir + "/DOOR.SYS: user number 0 is not one from 1 to 32767 (users = board "
                                                   "keeps a record at each)"));
}

TEST_F(Launch, MistakesFoundBeforeAnythingIsWritten)
{
    board_files::PcboardSysImage sys;
    sys.node = 1;
    drop("PCBOARD.SYS", sys.bytes());
    // PCBOARD.SYS and USERS.SYS describe one call together, so the names in them must agree.
    // PCBOARD.SYS keeps its default caller, JOHN SMITH.
    board_files::UsersSysImage mary;
    mary.name = "MARY JONES";
    drop("USERS.SYS", mary.bytes());
    EXPECT_TRUE(
        plan_fails(launcher::EXIT_DATA, node_dir + "/USERS.SYS: holds MARY JONES, not JOHN SMITH of PCBOARD.SYS"));

    drop("USERS.SYS", board_files::UsersSysImage{}.bytes());
    board_files::Door32Sys telnet;
    telnet.comm_type = 2;
    telnet.comm_handle = 987;
    drop("DOOR32.SYS", telnet.text());
    // Naming the file outright keeps the PCBOARD.SYS still in the directory from being considered,
    // so the closed descriptor is the mistake that gets reported.
    options.drop = node_dir + "/DOOR32.SYS";
    EXPECT_TRUE(plan_fails(launcher::EXIT_DATA, options.drop + ": line 2: descriptor 987 is not open in quizzel-door"));

    options.drop = node_dir;
    // Back to the directory search, now with a matching PCBOARD.SYS and USERS.SYS, so the mistakes
    // that follow lie in the configuration alone.
    fs::remove(options.drop + "/DOOR32.SYS");
    configure("config = NOSUCH.CNF\n");
    EXPECT_TRUE(plan_fails(launcher::EXIT_CONFIG,
                           options.config_file + ": config C:\\NOSUCH.CNF: no such file (" + board + "/NOSUCH.CNF)"));
    // Written directly because configure() would put the good board and door lines in first.
    fixtures::write_host_file(options.config_file, "board = " + root + "/nowhere\n");
    EXPECT_TRUE(
        plan_fails(launcher::EXIT_CONFIG, options.config_file + ": board " + root + "/nowhere is not a directory"));
    // The file exists but is not a program, so this checks for execute permission and not just
    // presence.
    fixtures::write_host_file(options.config_file, "board = " + board + "\ndoor = " + board + "/QUIZZEL.CNF\n");
    EXPECT_TRUE(plan_fails(launcher::EXIT_CONFIG,
                           options.config_file + ": door " + board + "/QUIZZEL.CNF is not an executable file"));
    options.config_file = root + "/missing.conf";
    EXPECT_TRUE(plan_fails(launcher::EXIT_CONFIG, options.config_file + ": no such file"));
    // None of the refused calls above may have created the directory that would hold the nodes.
    EXPECT_FALSE(fs::exists(board + "/NODES"));
}

// A variable of the environment set for one test, as the BBS sets it for the door.
struct ScopedEnv {
    ScopedEnv(const std::string& name, const std::string& value) : name(name)
    {
        setenv(name.c_str(), value.c_str(), 1);
    }
    // The variable is removed, not given back an earlier value. When two of these set the same
    // name in one block, it is unset once the block ends.
    ~ScopedEnv() { unsetenv(name.c_str()); }
    std::string name;
};

// Where the call is found: the command line's node directory (a trailing slash as Synchronet's
// %n gives it), else SBBSNODE, else the current directory; the node from the drop file, or
// from SBBSNNUM or WWIV_INSTANCE when it gives none.
TEST_F(Launch, TheNodeDirectoryAndNodeAsTheBbsGivesThem)
{
    configure("line = stdio\n");
    std::string sys = board_files::PcboardSysImage{}.bytes();
    formats::put_byte(sys, formats::pcboard_sys::NODE, 0);  // PCBOARD.SYS gives no node
    drop("PCBOARD.SYS", sys);
    drop("USERS.SYS", board_files::UsersSysImage{}.bytes());
    LaunchPlan plan;
    LaunchError error;
    // The slash is accepted in the option but dropped from the plan, as the drop_dir check below
    // shows.
    options.drop = node_dir + "/";
    EXPECT_TRUE(plan_fails(launcher::EXIT_DATA, node_dir + "/PCBOARD.SYS: no node number in it; give one with -n"));
    {
        ScopedEnv number("SBBSNNUM", "4");
        ASSERT_TRUE(launcher::plan_launch(options, plan, error)) << error.message;
        EXPECT_EQ(plan.node.dir, board + "/NODES/4");
        EXPECT_EQ(plan.drop_dir, node_dir);
    }
    {
        ScopedEnv number("WWIV_INSTANCE", "6");
        ASSERT_TRUE(launcher::plan_launch(options, plan, error)) << error.message;
        EXPECT_EQ(plan.node_number, 6);
        // A bad SBBSNNUM is an error in itself: planning does not pass over it to the usable
        // WWIV_INSTANCE, which is still set to 6 here.
        ScopedEnv bad("SBBSNNUM", "4x");  // SBBSNNUM comes first
        EXPECT_TRUE(plan_fails(launcher::EXIT_USAGE, "SBBSNNUM=4x: not a node number from 1 to 255"));
    }
    options.drop.clear();
    // The drop file still gives no node, so it has to come from here for the remaining calls.
    options.node = 5;
    std::string cwd = fs::current_path();
    fs::current_path(root);  // no drop file here
    {
        ScopedEnv dir("SBBSNODE", node_dir + "/");
        ASSERT_TRUE(launcher::plan_launch(options, plan, error)) << error.message;
        EXPECT_EQ(plan.node.dir, board + "/NODES/5");
        // This replaces the value set just above. A directory named by SBBSNODE that does not
        // exist is refused, with no fall back to the current directory.
        ScopedEnv gone("SBBSNODE", root + "/nowhere/");
        EXPECT_TRUE(plan_fails(launcher::EXIT_NO_INPUT, "SBBSNODE=" + root + "/nowhere/: no such directory"));
    }
    // Both settings of SBBSNODE have ended with the block, so the search now reaches the current
    // directory, which is root.
    EXPECT_TRUE(plan_fails(launcher::EXIT_NO_INPUT, root + ": no PCBOARD.SYS, DOOR32.SYS or DOOR.SYS in it"));
    fs::current_path(cwd);
}

// A drop file that is not this call's: older than max_drop_age (the newest of several kinds
// included: an older one is not taken instead), or for another node than the BBS names.
TEST_F(Launch, ADropFileOfAnEarlierCallOrAnotherNodeIsRefused)
{
    using std::chrono::minutes;
    using std::chrono::seconds;
    struct Case {
        const char* what;
        std::string config;
        std::vector<std::pair<std::string, minutes>> files;  // name, age
        int node;                                            // -n
        const char* env;                                     // "NAME=value"
        std::string message;                                 // "" = taken
    };
    const std::string conf = options.config_file;
    // Builds the whole message expected for a file that is too old. It quotes the default limit of
    // 300 seconds, so it suits only cases that leave max_drop_age unset.
    auto old = [&](const std::string& name, const char* age) {
        return node_dir + "/" + name + ": written " + age +
               " before this call, so an earlier call's (max_drop_age is 300 seconds in " + conf + ")";
    };
    const std::string other_node = node_dir + "/DOOR32.SYS: node 1, but the BBS runs this call on node ";
    const Case cases[] = {
        {"a fresh one", "", {{"DOOR32.SYS", minutes(4)}}, 0, nullptr, ""},
        {"an old one", "", {{"DOOR32.SYS", minutes(12)}}, 0, nullptr, old("DOOR32.SYS", "12 minutes")},
        {"a day old", "", {{"DOOR32.SYS", minutes(60 * 30)}}, 0, nullptr, old("DOOR32.SYS", "30 hours")},
        {"no limit", "max_drop_age = 0\n", {{"DOOR32.SYS", minutes(60 * 30)}}, 0, nullptr, ""},
        {"the newest of two, old",
         "",
         {{"DOOR32.SYS", minutes(10)}, {"DOOR.SYS", minutes(20)}},
         0,
         nullptr,
         old("DOOR32.SYS", "10 minutes")},
        {"an old USERS.SYS beside PCBOARD.SYS",
         "",
         {{"PCBOARD.SYS", minutes(0)}, {"USERS.SYS", minutes(9)}},
         0,
         nullptr,
         old("USERS.SYS", "9 minutes")},
        {"another node than -n",
         "",
         {{"DOOR32.SYS", minutes(0)}},
         2,
         nullptr,
         other_node + "2 (-n 2): another node's drop file"},
        {"another node than SBBSNNUM",
         "",
         {{"DOOR32.SYS", minutes(0)}},
         0,
         "SBBSNNUM=3",
         other_node + "3 (SBBSNNUM=3): another node's drop file"},
        {"another node than WWIV_INSTANCE",
         "",
         {{"DOOR32.SYS", minutes(0)}},
         0,
         "WWIV_INSTANCE=4",
         other_node + "4 (WWIV_INSTANCE=4): another node's drop file"},
        {"the newest of two, another node's",
         "",
         {{"DOOR32.SYS", minutes(0)}, {"DOOR.SYS", minutes(1)}},
         0,
         "SBBSNNUM=2",
         other_node + "2 (SBBSNNUM=2): another node's drop file"},
        {"the node -n names", "", {{"DOOR32.SYS", minutes(0)}}, 1, "SBBSNNUM=2", ""},
    };
    auto now = fs::file_time_type::clock::now();
    // The start of the call is fixed once for all cases, and the ages are measured back from it.
    // It is read right after the file clock, so the two agree closely.
    options.started_ns = std::chrono::duration_cast<std::chrono::nanoseconds>(
                             std::chrono::system_clock::now().time_since_epoch())
                             .count();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Files left by the previous case would otherwise take part in the choice of the newest.
        fs::remove_all(node_dir);
        fs::create_directories(node_dir);
        configure("line = stdio\n" + c.config);
        for (const auto& [name, age] : c.files) {
            // The node numbers matter to the case with two files and SBBSNNUM=2. The older
            // DOOR.SYS is for node 2 and would fit, yet the newest, DOOR32.SYS for node 1, is the
            // one judged and refused.
            if (name == "DOOR32.SYS") drop(name, board_files::Door32Sys{.node = 1}.text());
            if (name == "DOOR.SYS") drop(name, board_files::DoorSys{.node = 2}.text());
            if (name == "PCBOARD.SYS") {
                board_files::PcboardSysImage sys;
                sys.node = 1;
                drop(name, sys.bytes());
            }
            if (name == "USERS.SYS") drop(name, board_files::UsersSysImage{}.bytes());
            // The extra second keeps a file of age 0 from seeming newer than the call and lets the
            // others round down to the stated age: 12 minutes becomes 721 seconds, still reported
            // as "12 minutes". A 4 minute file, at 241 seconds, stays under the limit.
            fs::last_write_time(node_dir + "/" + name, now - age - seconds(1));
        }
        // A node of 0 means that no -n was given. In the last case -n 1 agrees with the file and
        // outranks SBBSNNUM=2, so the call is taken.
        options.node = c.node;
        std::string env = c.env ? c.env : "";
        // Held by pointer so that the variable is set only for cases that name one, yet lasts
        // through the planning below. "SBBSNNUM=3" is split at the equals sign into name and
        // value.
        std::unique_ptr<ScopedEnv> set;
        if (!env.empty())
            set = std::make_unique<ScopedEnv>(env.substr(0, env.find('=')), env.substr(env.find('=') + 1));
        LaunchPlan plan;
        LaunchError error;
        bool ok = launcher::plan_launch(options, plan, error);
        EXPECT_EQ(error.message, c.message);
        EXPECT_EQ(ok, c.message.empty());
        if (!ok) {
            EXPECT_EQ(error.code, launcher::EXIT_DATA);
        }
    }
}

// A line of the configuration is checked as the door would check it, before anything is
// written, and named with the configuration's file and line.
TEST_F(Launch, AGivenLineThatCannotBeOpenedIsTheConfigurations)
{
    drop("DOOR32.SYS", board_files::Door32Sys{}.text());
    configure("# the line\nline = fd:77\n");
    EXPECT_TRUE(
        plan_fails(launcher::EXIT_CONFIG, options.config_file + ": line 4: line fd:77: descriptor 77 is not open"));
    configure("line = " + root + "/ttyS9,utf8\n");
    EXPECT_TRUE(plan_fails(launcher::EXIT_CONFIG,
                           options.config_file + ": line 3: line " + root + "/ttyS9,utf8: no such file or device"));
}

}  // namespace
