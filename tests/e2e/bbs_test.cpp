// The door as a Linux BBS of today runs it: quizzel-door (or the door itself) in a session of
// its own on a pty that is its controlling terminal and its standard I/O, left cooked, TERM=pc3,
// the drop files in the node directory it starts in; at the hang-up the BBS closes the pty,
// sends SIGHUP, waits 5 s, SIGTERM, 5 s, SIGKILL. And the same door handed a loopback telnet
// socket through DOOR32.SYS, with a peer that negotiates and a caller whose terminal speaks
// UTF-8.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "board_files/drop_files.h"
#include "board_files/pcboard_sys_image.h"
#include "board_files/users_file.h"
#include "fixtures/bbs_node.h"
#include "fixtures/e2e_run.h"
#include "fixtures/host_files.h"
#include "formats/field.h"
#include "formats/users_record.h"
#include "formats/users_sys.h"

namespace {

using e2e::Bbs;
using e2e::BbsNode;
using e2e::sample_answers;
using fixtures::caller_log_line;

namespace fs = std::filesystem;

const std::string STARS = "**************************************************************";
// The BBS gives the door a second of its budget; a loaded machine may take longer.
constexpr double HANG_UP_BOUND_MS = 3000;

// DOOR.SYS with line 15 holding `level`.
std::string door_sys_at_level(std::string door_sys, const std::string& level)
{
    std::size_t at = 0;
    for (int line = 1; line < 15; ++line) at = door_sys.find("\r\n", at) + 2;
    return door_sys.replace(at, door_sys.find("\r\n", at) - at, level);
}

// The names in a directory that are a launcher's temporaries.
std::vector<std::string> temporaries_in(const std::string& dir)
{
    std::vector<std::string> found;
    if (!fs::is_directory(dir)) return found;
    for (const auto& e : fs::directory_iterator(dir)) {
        std::string name = e.path().filename().string();
        if (name.find(".quizzel-new") != std::string::npos) found.push_back(name);
    }
    return found;
}

void expect_forced_logoff_bookkeeping(const BbsNode& node)
{
    std::string log = node.board.read_host_file("PCB\\CALLER");
    EXPECT_NE(log.find(caller_log_line("      Carrier Lost ...")), std::string::npos) << log;
    EXPECT_NE(log.find("      Minutes Used: "), std::string::npos) << log;
    EXPECT_NE(log.find("  JOHN SMITH Off Abnormally"), std::string::npos) << log;
    EXPECT_NE(log.find(STARS + "\r\n"), std::string::npos) << log;
    EXPECT_EQ(log.size() % 64, 0u);
}

// The hang-up with the launcher between the BBS and the door: the door takes its orderly
// forced-logoff path (log lines, exit report, write-back) and is out long before the BBS's
// SIGTERM. Nothing was raised, so the BBS's files stay as they were.
TEST(BbsRun, HangUpIsAnOrderlyLogoffWellWithinTheBbsBudget)
{
    BbsNode node;
    node.write_pcboard_drop_files();
    std::string sys_before = node.node_read("PCBOARD.SYS");
    std::string users_sys_before = node.node_read("USERS.SYS");
    node.run.bbs = true;
    node.run.bbs_hang_up = true;
    node.run.caller = {{"Complete the script questionnaire", "Y\r"}, {"faster than 2400", "", true}};
    e2e::Result r = e2e::run_quizzel_door(node.board, node.run);

    std::printf("hang-up to exit through quizzel-door: %.1f ms\n", r.hang_up_ms);
    ASSERT_EQ(r.exit_code, 0) << r.caller_saw;
    EXPECT_FALSE(r.timed_out);
    EXPECT_EQ(r.steps_done, 2u);
    EXPECT_GE(r.hang_up_ms, 0);
    EXPECT_LT(r.hang_up_ms, HANG_UP_BOUND_MS);
    EXPECT_EQ(r.signals_sent, std::vector<int>{SIGHUP});  // out before the SIGTERM
    EXPECT_TRUE(r.caller_saw_text("\x1b[")) << "graphics 'Y': the caller got colours";

    expect_forced_logoff_bookkeeping(node);
    // The exit report brought the caller's record up to date, and the door wrote it and its
    // PCBOARD.SYS back (bytes 9 to 127 blanked: the call is over).
    std::string record = node.door_node_read("USERS");
    ASSERT_EQ(record.size(), formats::users_record::SIZE);
    EXPECT_EQ(record.substr(0, 10), "JOHN SMITH");
    EXPECT_EQ(record.substr(87, 6), "910401");
    EXPECT_EQ(record.substr(93, 5), "14:00");
    std::string sys = node.door_node_read("PCBOARD.SYS");
    ASSERT_EQ(sys.size(), 144u);
    EXPECT_EQ(sys.substr(9, 119), std::string(119, ' '));
    EXPECT_EQ(sys.substr(0, 2), "-1");
    // Not upgraded: the BBS's files are untouched.
    EXPECT_EQ(node.node_read("USERS.SYS"), users_sys_before);
    EXPECT_EQ(node.node_read("PCBOARD.SYS"), sys_before);
    EXPECT_FALSE(node.board.host_file_exists("QUIZ\\ANSWERS.TXT"));
}

// The door alone under the BBS, its line standard I/O and the BBS's node directory its system
// directory: the BBS's signal is a lost carrier to it, with the same bookkeeping.
TEST(BbsRun, DoorAloneTakesTheHangUpAsALostCarrier)
{
    e2e::Board board;
    board.copy_example();
    board.set_line("PCB\\PCBOARD.DAT", 52, "COM1");
    board_files::PcboardSysImage sys;
    sys.connect_speed = "Telne";
    sys.port_speed = "38400";
    sys.password = "SECRET";
    sys.node = 1;
    sys.logon_minute = 14 * 60;
    sys.logon_time = "14:00";
    board.write_host_file("PCB\\PCBOARD.SYS", sys.bytes());
    e2e::Run run;
    run.args = {"C:\\QUIZZEL.CNF", "C:\\PCB"};
    run.env = {{"PC_CLOCK", "1991-04-01 14:05:00"}, {"PC_COM1", "stdio"}};
    run.bbs = true;
    run.bbs_hang_up = true;
    run.caller = {{"Complete the script questionnaire", "Y\r"}, {"faster than 2400", "", true}};
    e2e::Result r = e2e::run_quizzel(board, run);

    std::printf("hang-up to exit, the door alone: %.1f ms\n", r.hang_up_ms);
    ASSERT_EQ(r.exit_code, 0) << r.caller_saw;
    EXPECT_LT(r.hang_up_ms, HANG_UP_BOUND_MS);
    EXPECT_EQ(r.signals_sent, std::vector<int>{SIGHUP});
    std::string log = board.read_host_file("PCB\\CALLER");
    EXPECT_NE(log.find(caller_log_line("      Carrier Lost ...")), std::string::npos) << log;
    EXPECT_NE(log.find("  JOHN SMITH Off Abnormally"), std::string::npos) << log;
    std::string written = board.read_host_file("PCB\\PCBOARD.SYS");
    ASSERT_EQ(written.size(), 144u);
    EXPECT_EQ(written.substr(9, 119), std::string(119, ' '));
    std::string record =
        board.read_host_file("PCB\\USERS").substr(formats::users_record::SIZE, formats::users_record::SIZE);
    EXPECT_EQ(record.substr(87, 6), "910401");
}

// Each drop file carries the same call; a completed questionnaire's level goes back where
// that BBS reads it: USERS.SYS (byte 145, updated byte 39 set), DOOR.SYS (line 15 alone),
// DOOR32.SYS nowhere.
TEST(BbsRun, EachDropFileCarriesTheCallAndTheRaisedLevelGoesBack)
{
    enum class Kind { PCBOARD, DOOR, DOOR32 };
    for (Kind kind : {Kind::PCBOARD, Kind::DOOR, Kind::DOOR32}) {
        SCOPED_TRACE(kind == Kind::PCBOARD ? "PCBOARD.SYS" : kind == Kind::DOOR ? "DOOR.SYS" : "DOOR32.SYS");
        BbsNode node;
        std::string door_sys = board_files::DoorSys{}.text();
        std::string door32_sys = board_files::Door32Sys{}.text();
        if (kind == Kind::PCBOARD) node.write_pcboard_drop_files();
        if (kind == Kind::DOOR) fixtures::write_host_file(node.node_file("DOOR.SYS"), door_sys);
        if (kind == Kind::DOOR32) fixtures::write_host_file(node.node_file("DOOR32.SYS"), door32_sys);
        std::string users_sys_before = node.node_read("USERS.SYS");
        node.run.bbs = true;
        node.run.caller = sample_answers("More doors");
        e2e::Result r = e2e::run_quizzel_door(node.board, node.run);

        ASSERT_EQ(r.exit_code, 0) << r.caller_saw;
        EXPECT_EQ(r.steps_done, node.run.caller.size());
        EXPECT_TRUE(r.caller_saw_text("Security level upgraded to 20!")) << r.caller_saw;
        EXPECT_TRUE(r.caller_saw_text("Returning to system.  Please wait..."));
        EXPECT_NE(node.board.read_host_file("QUIZ\\ANSWERS.TXT").find("From: JOHN SMITH, 04-01-91 (14:0"),
                  std::string::npos);
        EXPECT_EQ(formats::byte_at(node.door_node_read("USERS"), formats::users_record::SECURITY_LEVEL), 20);
        if (kind == Kind::PCBOARD) {
            std::string users_sys = node.node_read("USERS.SYS");
            ASSERT_EQ(users_sys.size(), formats::users_sys::SIZE);
            EXPECT_EQ(formats::int16_at(users_sys, formats::users_sys::SECURITY_LEVEL), 20);
            EXPECT_EQ(formats::byte_at(users_sys, formats::users_sys::UPDATED), 1);
            std::string expected = users_sys_before;
            formats::put_byte(expected, formats::users_sys::UPDATED, 1);
            formats::put_int16(expected, formats::users_sys::SECURITY_LEVEL, 20);
            EXPECT_EQ(users_sys, expected) << "nothing else changed";
        } else if (kind == Kind::DOOR) {
            EXPECT_EQ(node.node_read("DOOR.SYS"), door_sys_at_level(door_sys, "20"));
        } else {
            EXPECT_EQ(node.node_read("DOOR32.SYS"), door32_sys);
        }
    }
}

// The hang-up over a telnet socket, with the caller's last answer just before it: the same
// orderly logoff. Whether the door took the answer before it noticed the end is a race (the
// door saves a questionnaire only while the call is on); either way the BBS's USERS.SYS gets
// the raised level exactly when the door raised it.
TEST(BbsRun, TelnetHangUpRightAfterTheLastAnswer)
{
    BbsNode node;
    node.write_pcboard_drop_files();
    std::string users_sys_before = node.node_read("USERS.SYS");
    node.configure("line = fd:5,telnet\n");
    node.run.socket_fd = 5;
    node.run.bbs_hang_up = true;
    node.run.caller = sample_answers("More doors", "\r", true);
    e2e::Result r = e2e::run_quizzel_door(node.board, node.run);

    std::printf("hang-up to exit over a telnet socket: %.1f ms\n", r.hang_up_ms);
    ASSERT_EQ(r.exit_code, 0) << r.caller_saw;
    EXPECT_LT(r.hang_up_ms, HANG_UP_BOUND_MS);
    EXPECT_EQ(r.signals_sent, std::vector<int>{SIGHUP});
    expect_forced_logoff_bookkeeping(node);
    bool saved = node.board.read_host_file("QUIZ\\ANSWERS.TXT").find("A: More doors\r\n") != std::string::npos;
    std::string expected = users_sys_before;
    if (saved) {
        formats::put_byte(expected, formats::users_sys::UPDATED, 1);
        formats::put_int16(expected, formats::users_sys::SECURITY_LEVEL, 20);
    }
    EXPECT_EQ(formats::byte_at(node.door_node_read("USERS"), formats::users_record::SECURITY_LEVEL), saved ? 20 : 10);
    EXPECT_EQ(node.node_read("USERS.SYS"), expected);
}

// DOOR32.SYS comm type 2: the caller's telnet connection itself, inherited as descriptor 5. The
// peer negotiates first and ends its lines with CR NUL and CR LF; the caller's terminal speaks
// UTF-8 both ways (the sysop's line setting adds utf8 and utf8out), and the board lets the line
// editor take every character (PCBOARD.DAT line 71).
TEST(BbsRun, TelnetSocketWithAUtf8Caller)
{
    BbsNode node;
    node.board.set_line("PCB\\PCBOARD.DAT", 71, "-1");
    board_files::Door32Sys drop;
    drop.comm_type = 2;
    drop.comm_handle = 5;
    fixtures::write_host_file(node.node_file("DOOR32.SYS"), drop.text());
    node.configure("line = auto,utf8,utf8out\n");
    node.run.socket_fd = 5;
    const std::string IAC = "\xff";
    const std::string negotiation = IAC + "\xfd\x01" + IAC + "\xfb\x1f" + IAC + "\xfd\x03" + IAC + "\xfb\x18";
    const std::string cr_nul("\r\0", 2);
    node.run.caller = sample_answers("Caf\xc3\xa9 \xe2\x94\x82 \xe2\x82\xac" + IAC + "\xf1!", cr_nul);
    node.run.caller[1].send = "y\r\n";  // Enter the other telnet way
    node.run.caller.insert(node.run.caller.begin(), {"", negotiation});
    e2e::Result r = e2e::run_quizzel_door(node.board, node.run);

    ASSERT_EQ(r.exit_code, 0) << r.caller_saw << r.door_stderr;
    EXPECT_EQ(r.steps_done, node.run.caller.size());
    // The door's offers, then its one answer: it refuses the window size (and asks no more).
    const std::string offers = IAC + "\xfb\x01" + IAC + "\xfb\x03" + IAC + "\xfb" + std::string(1, '\0') + IAC +
                               "\xfd\x03" + IAC + "\xfd" + std::string(1, '\0');
    EXPECT_EQ(r.caller_saw.substr(0, offers.size()), offers);
    EXPECT_NE(r.caller_saw.find(IAC + "\xfe\x1f"), std::string::npos);
    EXPECT_NE(r.caller_saw.find(IAC + "\xfe\x18"), std::string::npos);
    // The echo: what was typed, in UTF-8, the euro sign (no CP437 character) and the telnet NOP
    // gone; Enter is one CR (answered with CR LF), not a CR and a stray NUL or LF.
    std::string echoed = e2e::without_sequences(r.caller_saw);
    EXPECT_NE(echoed.find("? Caf\xc3\xa9 \xe2\x94\x82 !\r\n"), std::string::npos) << echoed;
    EXPECT_NE(echoed.find("? 1985\r\n"), std::string::npos) << echoed;
    EXPECT_TRUE(r.caller_saw_text("Security level upgraded to 20!"));
    std::string answers = node.board.read_host_file("QUIZ\\ANSWERS.TXT");
    EXPECT_NE(answers.find("A: y\r\nQ: Which year did you first call a BBS (four digits)?\r\nA: 1985\r\n"),
              std::string::npos)
        << answers;
    EXPECT_NE(answers.find("A: Caf\x82 \xb3 !\r\n"), std::string::npos) << answers;
}

// What is wrong before the door starts: under the BBS standard error is the caller's screen,
// so the caller gets one neutral line and the log of calls the message naming the file and the
// fault; the exit code says which, and nothing of the BBS or the board is changed (the door
// never ran, and nothing was written into the door's node directory). A set-up that would make
// the call fail is such a fault.
TEST(BbsRun, BadInputIsOneLineAndChangesNothing)
{
    struct Case {
        const char* what;
        int code;
        const char* message;  // what the log's line holds
        std::function<void(BbsNode&)> prepare;
    };
    const Case cases[] = {
        {"no drop file", 66, "sbbs/node1: no PCBOARD.SYS, DOOR32.SYS or DOOR.SYS in it", [](BbsNode&) {}},
        {"a short PCBOARD.SYS", 65, "sbbs/node1/PCBOARD.SYS: 100 bytes, at least 128 expected",
         [](BbsNode& node) {
             node.write_pcboard_drop_files();
             fixtures::write_host_file(node.node_file("PCBOARD.SYS"), node.node_read("PCBOARD.SYS").substr(0, 100));
         }},
        {"USERS.SYS of the wrong size", 65, "sbbs/node1/USERS.SYS: 300 bytes, 258 expected",
         [](BbsNode& node) {
             node.write_pcboard_drop_files();
             fixtures::write_host_file(node.node_file("USERS.SYS"),
                                       node.node_read("USERS.SYS") + std::string(42, '\0'));
         }},
        {"no USERS.SYS beside PCBOARD.SYS", 66, "sbbs/node1/USERS.SYS: no such file",
         [](BbsNode& node) {
             node.write_pcboard_drop_files();
             fs::remove(node.node_file("USERS.SYS"));
         }},
        {"a short DOOR32.SYS", 65, "sbbs/node1/DOOR32.SYS: 6 lines, 11 expected",
         [](BbsNode& node) {
             fixtures::write_host_file(node.node_file("DOOR32.SYS"), "2\r\n5\r\n38400\r\nBBS\r\n2\r\nJOHN SMITH\r\n");
         }},
        {"the board's USERS file on no drive", 78,
         "PCBOARD.DAT: line 29 names the USERS file Q:\\USERS, which the door cannot reach",
         [](BbsNode& node) {
             fixtures::write_host_file(node.node_file("DOOR.SYS"), board_files::DoorSys{}.text());
             node.board.set_line("PCB\\PCBOARD.DAT", 29, "Q:\\USERS");
             node.configure("users = board\n");
         }},
        {"a bad line option", 78, "quizzel-door.conf: line 4: line: unknown option utf9",
         [](BbsNode& node) {
             fixtures::write_host_file(node.node_file("DOOR32.SYS"), board_files::Door32Sys{}.text());
             node.configure("line = stdio,utf9\n");
         }},
        {"a line whose descriptor is not open", 78, "quizzel-door.conf: line 4: line fd:77: descriptor 77 is not open",
         [](BbsNode& node) {
             node.write_pcboard_drop_files();
             node.configure("line = fd:77\n");
         }},
        // The door would stop at once on it; the launcher reads the setting by the door's rule.
        {"a start time the calendar does not have", 78,
         "PC_CLOCK=2027-02-30 10:00:00: not a date and time of the form YYYY-MM-DD HH:MM:SS",
         [](BbsNode& node) {
             fixtures::write_host_file(node.node_file("DOOR.SYS"), board_files::DoorSys{}.text());
             for (auto& [name, value] : node.run.env)
                 if (name == "PC_CLOCK") value = "2027-02-30 10:00:00";
         }},
        // The node directory still holds the previous caller's files: the BBS wrote none.
        {"a stale drop file", 65,
         "sbbs/node1/PCBOARD.SYS: written 40 minutes before this call, so an earlier call's (max_drop_age is 300 seconds in ",
         [](BbsNode& node) {
             node.write_pcboard_drop_files(10, "MARY JONES");
             for (const char* name : {"PCBOARD.SYS", "USERS.SYS"})
                 fs::last_write_time(node.node_file(name), fs::file_time_type::clock::now() - std::chrono::minutes(40));
         }},
        {"another node's drop file", 65,
         "sbbs/node1/PCBOARD.SYS: node 1, but the BBS runs this call on node 2 (SBBSNNUM=2): another node's drop file",
         [](BbsNode& node) {
             node.write_pcboard_drop_files();
             node.run.env.emplace_back("SBBSNNUM", "2");
         }},
        {"a node directory that is a link", 73,
         "nodes/1: a symbolic link; a node's files are written only into a directory of its own",
         [](BbsNode& node) {
             node.write_pcboard_drop_files();
             fs::create_directories(node.nodes);
             fs::create_directories(node.board.work_dir() + "/elsewhere");
             fs::create_directory_symlink(node.board.work_dir() + "/elsewhere", node.nodes + "/1");
         }},
        {"a script that is not there", 78, "QUIZZEL.CNF: line 2 names the script C:\\QUIZ\\NOSUCH.QUZ",
         [](BbsNode& node) {
             node.write_pcboard_drop_files();
             node.board.write_host_file("QUIZZEL.CNF",
                                        "INTERRUPT\r\nC:\\QUIZ\\NOSUCH.QUZ\r\nC:\\QUIZ\\ANSWERS.TXT\r\n20\r\n");
         }},
        // users = board writes callers' records into the file line 29 names before the door runs.
        {"the board's USERS file named as the answers file", 78,
         "PCBOARD.DAT: line 29 names the USERS file C:\\QUIZ\\ANSWERS.TXT (",
         [](BbsNode& node) {
             fixtures::write_host_file(node.node_file("DOOR.SYS"), board_files::DoorSys{}.text());
             node.board.write_host_file("QUIZ\\ANSWERS.TXT",
                                        std::string(62, '*') + "\r\nFrom: A, 04-01-91 (14:07)\r\n");
             node.board.set_line("PCB\\PCBOARD.DAT", 29, "C:\\QUIZ\\ANSWERS.TXT");
             node.configure("users = board\n");
         }},
        {"the caller's name in a shell's code", 78, "on_raise: {name} in the command string of a shell's -c runs",
         [](BbsNode& node) {
             fixtures::write_host_file(node.node_file("DOOR.SYS"),
                                       board_files::DoorSys{.name = "JO; touch PWNED"}.text());
             node.configure("on_raise = /bin/sh -c \"cd '" + node.node_dir + "' && oputil group {name} +users\"\n");
         }},
        // Named things that are there but are no files: said so, not "no such file".
        {"a device named as the drop file", 66, "/dev/null: not a regular file",
         [](BbsNode& node) {
             node.run.args = {"-c", node.config, "/dev/null"};
         }},
        {"a FIFO as QUIZZEL.CNF", 78, "config C:\\QUIZZEL.CNF: not a regular file",
         [](BbsNode& node) {
             node.write_pcboard_drop_files();
             fs::remove(node.board.host_path("QUIZZEL.CNF"));
             ASSERT_EQ(mkfifo(node.board.host_path("QUIZZEL.CNF").c_str(), 0644), 0);
         }},
        {"a levels file without the upgrade level", 78, "PCB/LEVELS: lists no level 20",
         [](BbsNode& node) {
             node.write_pcboard_drop_files();
             node.board.write_host_file("PCB\\LEVELS", "NEWUSER 10 30 256\r\n");
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        BbsNode node;
        c.prepare(node);
        std::vector<std::pair<std::string, std::string>> before = node.node_files();
        auto board_before = node.board.files();
        node.run.bbs = true;  // standard error is the caller's pty, as under the BBS
        e2e::Result r = e2e::run_quizzel_door(node.board, node.run);

        EXPECT_EQ(r.exit_code, c.code);
        const std::string& said = r.caller_saw;
        EXPECT_EQ(std::count(said.begin(), said.end(), '\n'), 1) << said;
        EXPECT_EQ(said, "Quizzel is not available just now; the sysop has been told.\r\n");
        std::string log = node.log();
        EXPECT_EQ(std::count(log.begin(), log.end(), '\n'), 1) << log;
        EXPECT_NE(log.find(": refused: "), std::string::npos) << log;
        EXPECT_NE(log.find(c.message), std::string::npos) << log;
        EXPECT_NE(log.find(", exit " + std::to_string(c.code) + "\n"), std::string::npos) << log;
        EXPECT_EQ(node.node_files(), before);
        EXPECT_EQ(node.board.files(), board_before);
        if (fs::is_symlink(node.nodes + "/1")) {
            EXPECT_TRUE(fs::is_empty(node.board.work_dir() + "/elsewhere")) << "written through the link";
        } else {
            EXPECT_FALSE(fs::exists(node.nodes + "/1")) << "the door's node directory was made";
        }
    }
}

// ENiGMA½ names DOOR.SYS on the command line and deletes it just after the door; its hang-up
// is one SIGHUP. A complete call, then the next one's hang-up.
TEST(BbsRun, EnigmaNamesTheDoorSysAndSendsOneSigHup)
{
    BbsNode node(Bbs::ENIGMA);
    const std::string door_sys = board_files::DoorSys{}.text();
    fixtures::write_host_file(node.node_file("DOOR.SYS"), door_sys);
    node.run.bbs = true;
    node.run.caller = sample_answers("More doors");
    e2e::Result r = e2e::run_quizzel_door(node.board, node.run);
    ASSERT_EQ(r.exit_code, 0) << r.caller_saw;
    EXPECT_TRUE(r.caller_saw_text("Security level upgraded to 20!")) << r.caller_saw;
    EXPECT_EQ(node.node_read("DOOR.SYS"), door_sys_at_level(door_sys, "20"));
    fs::remove(node.node_file("DOOR.SYS"));

    fixtures::write_host_file(node.node_file("DOOR.SYS"), door_sys);
    node.run.bbs_hang_up = true;
    node.run.caller = {{"Complete the script questionnaire", "Y\r"}, {"faster than 2400", "", true}};
    r = e2e::run_quizzel_door(node.board, node.run);
    ASSERT_EQ(r.exit_code, 0) << r.caller_saw;
    EXPECT_LT(r.hang_up_ms, HANG_UP_BOUND_MS);
    EXPECT_EQ(r.signals_sent, std::vector<int>{SIGHUP});
    expect_forced_logoff_bookkeeping(node);
    EXPECT_EQ(node.node_read("DOOR.SYS"), door_sys);
}

// WWIV runs a chain as `/bin/bash -c CMD` in a session of its own, in the BBS root, with all six
// chain files in e/1/temp/; the README's line names door.sys (%R) and the node (%N). At the
// hang-up it only closes the pty. The second call leaves -n out: WWIV_INSTANCE names the node.
TEST(BbsRun, WwivRunsTheChainThroughBashInItsRoot)
{
    BbsNode node(Bbs::WWIV);
    node.write_wwiv_chain_files();
    std::vector<std::pair<std::string, std::string>> before = node.node_files();
    node.run.bbs = true;
    node.run.caller = sample_answers("More doors");
    e2e::Result r = e2e::run_quizzel_door(node.board, node.run);
    ASSERT_EQ(r.exit_code, 0) << r.caller_saw;
    EXPECT_TRUE(r.caller_saw_text("Security level upgraded to 20!")) << r.caller_saw;
    for (auto& [path, bytes] : before)
        if (path == node.node_file("door.sys")) bytes = door_sys_at_level(bytes, "20");
    EXPECT_EQ(node.node_files(), before) << "door.sys line 15 alone";

    node.write_wwiv_chain_files();
    node.run.args = {"-c", std::string(QUIZZEL_DOOR_BIN) + " -c " + node.config + " " + node.node_file("door.sys")};
    node.run.bbs_hang_up = true;
    node.run.caller = {{"Complete the script questionnaire", "Y\r"}, {"faster than 2400", "", true}};
    r = e2e::run_quizzel_door(node.board, node.run);
    ASSERT_EQ(r.exit_code, 0) << r.caller_saw;
    EXPECT_FALSE(r.timed_out);
    EXPECT_TRUE(r.signals_sent.empty());
    EXPECT_LT(r.hang_up_ms, HANG_UP_BOUND_MS);
    expect_forced_logoff_bookkeeping(node);
}

// Waits (up to 10 s) until no process holds node 1: a door whose launcher was killed holds
// the node until it has logged its caller off. True when the node is free.
bool node_free_soon(const BbsNode& node)
{
    const std::string lock = node.door_node_file("quizzel-door.lock");
    for (int i = 0; i < 1000; ++i) {
        int fd = open(lock.c_str(), O_RDWR | O_CLOEXEC);
        if (fd < 0) return true;
        struct flock probe {};
        probe.l_type = F_WRLCK;
        probe.l_whence = SEEK_SET;
        bool free = fcntl(fd, F_OFD_GETLK, &probe) == 0 && probe.l_type == F_UNLCK;
        close(fd);
        if (free) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return false;
}

// Two launches for one node: caller A (level 10) on the BBS's node 1, its door's start delayed
// as a loaded machine delays it; meanwhile caller B (level 110) from another node directory
// whose PCBOARD.SYS also says node 1. B is refused at once, naming A's call; A's call goes on
// as its own, with nothing of B's in it.
TEST(BbsRun, ASecondLaunchForANodeInUseIsRefused)
{
    BbsNode a;
    a.write_pcboard_drop_files();
    const std::string started = a.board.work_dir() + "/door-started";
    a.configure("door = " + a.door_script(": > '" + started + "'\nsleep 1", "") + "\n");
    a.run.bbs = true;
    a.run.caller = sample_answers("More doors");

    e2e::Board b_work;  // B's own terminal and run files; the same BBS and board
    const std::string b_dir = a.board.work_dir() + "/sbbs/node2";
    e2e::Run b_run;
    b_run.bbs = true;
    b_run.host_cwd = a.board.work_dir() + "/sbbs/ctrl";
    b_run.args = {"-c", a.config, b_dir + "/"};
    b_run.env = {{"PC_CLOCK", "1991-04-01 14:05:00"}};
    BbsNode b_files;  // only to write B's drop files
    b_files.node_dir = b_dir;
    fs::create_directories(b_dir);
    b_files.write_pcboard_drop_files(110, "MARY JONES");
    std::vector<std::pair<std::string, std::string>> b_before = b_files.node_files();

    e2e::Result b;
    std::thread second([&] {
        for (int i = 0; i < 1000 && !fs::exists(started); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        b = e2e::run_quizzel_door(b_work, b_run);
    });
    e2e::Result r = e2e::run_quizzel_door(a.board, a.run);
    second.join();

    EXPECT_EQ(b.exit_code, 75) << b.caller_saw;
    EXPECT_EQ(std::count(b.caller_saw.begin(), b.caller_saw.end(), '\n'), 1) << b.caller_saw;
    EXPECT_EQ(b.caller_saw, "Quizzel is not available just now; the sysop has been told.\r\n");
    // The sysop reads who holds the node in the log of calls, which both calls share.
    const std::string refusal = ": refused: node 1 (" + a.nodes + "/1) is in use by another call (JOHN SMITH, since ";
    std::string log = a.log();
    std::size_t refused = log.find(refusal);
    EXPECT_NE(refused, std::string::npos) << log;
    EXPECT_NE(log.find("); this one is refused", refused), std::string::npos) << log;
    EXPECT_EQ(b_files.node_files(), b_before);

    ASSERT_EQ(r.exit_code, 0) << r.caller_saw;
    EXPECT_TRUE(r.caller_saw_text("Security level upgraded to 20!"));
    EXPECT_FALSE(r.caller_saw_text("MARY"));
    std::string answers = a.board.read_host_file("QUIZ\\ANSWERS.TXT");
    EXPECT_NE(answers.find("From: JOHN SMITH"), std::string::npos) << answers;
    EXPECT_EQ(answers.find("MARY JONES"), std::string::npos) << answers;
    EXPECT_EQ(a.door_node_read("USERS").substr(0, 10), "JOHN SMITH");
    std::string users_sys = a.node_read("USERS.SYS");
    EXPECT_EQ(formats::int16_at(users_sys, formats::users_sys::SECURITY_LEVEL), 20);
}

// Links planted under the names of temporaries (an older launcher's fixed names) and under a
// node file's own name: a whole call, raised level and all, writes through none of them, and
// the node's call removes the strays.
TEST(BbsRun, APlantedLinkIsNeverWrittenThrough)
{
    BbsNode node;
    node.write_pcboard_drop_files();
    const std::string target = node.board.work_dir() + "/outside";
    fixtures::write_host_file(target, "the sysop's own file");
    fs::create_directories(node.nodes + "/1");
    for (const std::string& link :
         {node.door_node_file("PCBOARD.SYS.quizzel-new"), node.door_node_file("USERS.quizzel-new"),
          node.door_node_file("PCBOARD.DAT"), node.node_file("USERS.SYS.quizzel-new")})
        fs::create_symlink(target, link);
    node.run.bbs = true;
    node.run.caller = sample_answers("More doors");
    e2e::Result r = e2e::run_quizzel_door(node.board, node.run);

    ASSERT_EQ(r.exit_code, 0) << r.caller_saw;
    EXPECT_EQ(fixtures::read_host_file(target), "the sysop's own file");
    EXPECT_FALSE(fs::is_symlink(node.door_node_file("PCBOARD.DAT")));
    EXPECT_EQ(formats::int16_at(node.node_read("USERS.SYS"), formats::users_sys::SECURITY_LEVEL), 20);
    EXPECT_EQ(temporaries_in(node.nodes + "/1"), std::vector<std::string>{});
    EXPECT_EQ(temporaries_in(node.node_dir), std::vector<std::string>{});
}

// The files of a tree that hold `text` (regular files only), as paths.
std::vector<std::string> files_holding(const std::string& dir, const std::string& text)
{
    std::vector<std::string> found;
    for (const auto& e : fs::recursive_directory_iterator(dir))
        if (e.is_regular_file() && fixtures::read_host_file(e.path().string()).find(text) != std::string::npos)
            found.push_back(e.path().string());
    return found;
}

// The caller's BBS password, which the door never uses, is copied into none of the files the
// launcher makes: neither the node's PCBOARD.SYS and USERS record nor the board's USERS file
// of users = board, which keeps every caller's record for good. Only the BBS's own drop files
// hold it, as the BBS wrote them.
TEST(BbsRun, TheCallersPasswordIsKeptInNoFileOfTheLaunchers)
{
    struct Case {
        const char* what;
        std::string settings;
        bool pcboard_sys;  // the BBS writes PCBOARD.SYS and USERS.SYS; else DOOR.SYS
    };
    const Case cases[] = {
        {"PCBOARD.SYS, users = node", "", true},
        {"DOOR.SYS, users = node", "", false},
        {"DOOR.SYS, users = board", "users = board\n", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        BbsNode node;
        if (c.pcboard_sys) {
            node.write_pcboard_drop_files();  // its password: SECRET
        } else {
            fixtures::write_host_file(node.node_file("DOOR.SYS"), board_files::DoorSys{.user_number = 7}.text());
            fs::remove(node.board.host_path("PCB/USERS"));
        }
        node.configure(c.settings);
        node.run.bbs = true;
        node.run.caller = sample_answers("More doors");
        e2e::Result r = e2e::run_quizzel_door(node.board, node.run);
        ASSERT_EQ(r.exit_code, 0) << r.caller_saw;
        EXPECT_TRUE(r.caller_saw_text("Security level upgraded to 20!"));

        EXPECT_EQ(files_holding(node.board.drive_c(), "SECRET"), std::vector<std::string>{});
        EXPECT_EQ(files_holding(node.nodes, "SECRET"), std::vector<std::string>{});
        EXPECT_FALSE(files_holding(node.node_dir, "SECRET").empty()) << "the BBS's own drop file holds it";
    }
}

// FIFOs planted under the names of the node's files (where a reader would wait for a writer
// for good): the launcher neither waits on them nor writes into them; they are replaced by the
// files as any other stray is, and the call goes on.
TEST(BbsRun, AFifoUnderANodeFilesNameHoldsNothingUp)
{
    BbsNode node;
    node.write_pcboard_drop_files();
    fs::create_directories(node.nodes + "/1");
    for (const char* name : {"PCBOARD.DAT", "PCBOARD.SYS", "USERS"})
        ASSERT_EQ(mkfifo(node.door_node_file(name).c_str(), 0644), 0) << name;
    node.run.bbs = true;
    node.run.caller = sample_answers("More doors");
    node.run.timeout_ms = 20000;
    e2e::Result r = e2e::run_quizzel_door(node.board, node.run);

    ASSERT_FALSE(r.timed_out) << "the launcher waited on a FIFO";
    ASSERT_EQ(r.exit_code, 0) << r.caller_saw;
    EXPECT_TRUE(r.caller_saw_text("Security level upgraded to 20!"));
    for (const char* name : {"PCBOARD.DAT", "PCBOARD.SYS", "USERS"})
        EXPECT_TRUE(fs::is_regular_file(node.door_node_file(name))) << name;
}

// A door that raised the level and then ended fatally (exit code 99: a write after its USERS
// record failed) hands nothing back: the BBS's USERS.SYS stays as the BBS wrote it.
TEST(BbsRun, NothingIsHandedBackAfterAFatalEnd)
{
    BbsNode node;
    node.write_pcboard_drop_files();
    const std::string users_sys = node.node_read("USERS.SYS");
    node.configure("door = " + node.door_script("", "exit 99") + "\n");
    node.run.bbs = true;
    node.run.caller = sample_answers("More doors");
    e2e::Result r = e2e::run_quizzel_door(node.board, node.run);

    EXPECT_EQ(r.exit_code, 99) << r.caller_saw;
    EXPECT_TRUE(r.caller_saw_text("Security level upgraded to 20!")) << r.caller_saw;
    EXPECT_EQ(formats::byte_at(node.door_node_read("USERS"), formats::users_record::SECURITY_LEVEL), 20);
    std::string now = node.node_read("USERS.SYS");
    EXPECT_EQ(formats::int16_at(now, formats::users_sys::SECURITY_LEVEL), 10);
    EXPECT_TRUE(now == users_sys) << "USERS.SYS changed";
}

// The system calls by which the launcher changes a file: each call of each is a kill point.
const char* const WRITING_CALLS[] = {"mkdir",     "write", "pwrite64", "ftruncate", "fchmod",    "fchown",
                                     "utimensat", "fsync", "rename",   "renameat",  "renameat2", "unlinkat"};

// How many times the run made each of WRITING_CALLS, from strace's record of it.
std::map<std::string, int> count_calls(const std::string& record)
{
    std::map<std::string, int> counts;
    std::istringstream lines(record);
    std::string line;
    while (std::getline(lines, line)) {
        std::string name = line.substr(0, line.find('('));
        for (const char* call : WRITING_CALLS)
            if (name == call) ++counts[name];
    }
    return counts;
}

// A launcher killed while its door runs (a BBS's SIGKILL after its hang-up time, say): the door
// holds the node with it and keeps it until the door is gone, so the next call for the node
// cannot run beside a door that is still writing the node's files back.
TEST(BbsRun, ADoorWhoseLauncherWasKilledKeepsItsNode)
{
    BbsNode a;
    a.write_pcboard_drop_files();
    const std::string killed = a.board.work_dir() + "/launcher-killed";
    // A stand-in door that outlives its launcher: it ignores the hang-up the launcher's end
    // sends it and ends two seconds later.
    a.configure("door = " +
                a.door_script("trap '' HUP TERM\nkill -KILL $PPID\n: > '" + killed + "'\nsleep 2\nexit 0", "") + "\n");
    a.run.bbs = true;

    e2e::Board b_work;  // the next call's own terminal and run files; the same node
    e2e::Run b_run;
    b_run.bbs = true;
    b_run.args = {"-c", a.config, a.node_dir + "/"};
    b_run.env = {{"PC_CLOCK", "1991-04-01 14:05:00"}};
    e2e::Result b;
    std::thread next([&] {
        for (int i = 0; i < 1000 && !fs::exists(killed); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        b = e2e::run_quizzel_door(b_work, b_run);
    });
    e2e::Result r = e2e::run_quizzel_door(a.board, a.run);
    next.join();

    EXPECT_EQ(r.signal, SIGKILL);
    EXPECT_EQ(b.exit_code, 75) << b.caller_saw;
    EXPECT_NE(a.log().find(": refused: node 1 (" + a.nodes + "/1) is in use by another call"), std::string::npos)
        << a.log();
    EXPECT_TRUE(node_free_soon(a)) << "the node is free once the door is gone";
}

// The launcher killed (SIGKILL, as a power cut or the OOM killer ends it) before each of its
// writes of a complete call with a raised level, on a fresh node each time: every file of the
// BBS and of the door's node directory is whole (as before, or as after), and the node's next
// call, one that raises nothing, removes whatever temporary the kill left.
TEST(BbsRun, AKillAtEachWriteOfTheLauncherLeavesEveryFileWhole)
{
    std::string strace = e2e::tracer();
    if (strace.empty()) GTEST_SKIP() << "strace is not installed or may not trace here";
    auto fresh_node = [] {
        auto node = std::make_unique<BbsNode>();
        node->write_pcboard_drop_files();
        node->run.bbs = true;
        node->run.caller = sample_answers("More doors");
        return node;
    };
    auto traced = [&](BbsNode& node, const std::vector<std::string>& strace_args) {
        e2e::Run run = node.run;
        // A sanitizer build's leak check cannot run under a tracer and would fail the exit.
        run.env.emplace_back("ASAN_OPTIONS", "detect_leaks=0");
        run.program = strace;
        run.args = strace_args;
        run.args.push_back("--");
        run.args.push_back(QUIZZEL_DOOR_BIN);
        run.args.insert(run.args.end(), node.run.args.begin(), node.run.args.end());
        return e2e::run_program(node.board, run);
    };

    // One whole call, traced, gives the kill points and what each file is once it is over.
    auto whole = fresh_node();
    const std::string before_users_sys = whole->node_read("USERS.SYS");
    const std::string record = whole->board.work_dir() + "/calls";
    std::string calls;
    for (const char* call : WRITING_CALLS) calls += std::string(calls.empty() ? "" : ",") + call;
    e2e::Result r = traced(*whole, {"-o", record, "-e", "trace=" + calls});
    ASSERT_EQ(r.exit_code, 0) << r.caller_saw;
    std::map<std::string, int> counts = count_calls(fixtures::read_host_file(record));
    ASSERT_GE(counts["write"], 4) << fixtures::read_host_file(record);
    const std::string after_users_sys = whole->node_read("USERS.SYS");
    ASSERT_NE(after_users_sys, before_users_sys);
    const std::string node_dat = whole->door_node_read("PCBOARD.DAT");

    int kills = 0;
    for (const auto& [call, count] : counts) {
        std::printf("%s x %d\n", call.c_str(), count);
        for (int n = 1; n <= count; ++n) {
            SCOPED_TRACE(call + " #" + std::to_string(n));
            auto node = fresh_node();
            r = traced(*node, {"-o", "/dev/null", "-e", "inject=" + call + ":signal=KILL:when=" + std::to_string(n)});
            EXPECT_EQ(r.signal, SIGKILL);
            kills += r.signal == SIGKILL;
            std::string users_sys = node->node_read("USERS.SYS");
            EXPECT_TRUE(users_sys == before_users_sys || users_sys == after_users_sys);
            for (const auto& [name, size] : {std::pair<std::string, std::size_t>{"PCBOARD.SYS", 144}, {"USERS", 400}}) {
                if (fs::exists(node->door_node_file(name))) {
                    EXPECT_EQ(node->door_node_read(name).size(), size) << name;
                }
            }
            if (fs::exists(node->door_node_file("PCBOARD.DAT"))) {
                EXPECT_EQ(node->door_node_read("PCBOARD.DAT"), node_dat);
            }

            // The next caller declines: no hand-back of its own writes over what the kill left.
            // It comes once the killed launcher's door is gone, as that door holds the node.
            ASSERT_TRUE(node_free_soon(*node));
            node->run.caller = {{"Complete the script questionnaire", "N\r"}};
            e2e::Result next = e2e::run_quizzel_door(node->board, node->run);
            EXPECT_EQ(next.exit_code, 0) << next.caller_saw;
            EXPECT_TRUE(next.caller_saw_text("Returning to system")) << next.caller_saw;
            EXPECT_EQ(node->node_read("USERS.SYS"), users_sys);
            EXPECT_EQ(temporaries_in(node->nodes + "/1"), std::vector<std::string>{});
            EXPECT_EQ(temporaries_in(node->node_dir), std::vector<std::string>{});
        }
    }
    std::printf("kill points tried: %d\n", kills);
}

}  // namespace
