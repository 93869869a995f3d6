// The door as a Linux BBS of today runs it: quizzel-door (or the door itself) in a session of
// its own on a pty that is its controlling terminal and its standard I/O, left cooked, TERM=pc3,
// the drop files in the node directory it starts in; at the hang-up the BBS closes the pty,
// sends SIGHUP, waits 5 s, SIGTERM, 5 s, SIGKILL. And the same door handed a loopback telnet
// socket through DOOR32.SYS, with a peer that negotiates and a caller whose terminal speaks
// UTF-8.
#include <gtest/gtest.h>
#include <signal.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "board_files/drop_files.h"
#include "fixtures/e2e_run.h"
#include "fixtures/host_files.h"
#include "board_files/pcboard_sys_image.h"
#include "board_files/record_bytes.h"
#include "board_files/users_file.h"

namespace {

using fixtures::caller_log_line;

namespace fs = std::filesystem;

const std::string STARS = "**************************************************************";
// The BBS gives the door a second of its budget; a loaded machine may take longer.
constexpr double HANG_UP_BOUND_MS = 3000;

// The caller's consent and answers to the sample's questions, Enter sent as `enter`, the last
// answer `last` (the caller hanging up after it when hang_up is set).
std::vector<e2e::CallerStep> sample_answers(const std::string& last, const std::string& enter = "\r",
                                            bool hang_up = false)
{
    std::vector<e2e::CallerStep> steps = {{"Complete the script questionnaire", "Y"},
                                          {"faster than 2400", "y"},
                                          {"four digits", "1985"},
                                          {"board of your own", "no"},
                                          {"voice phone", "555-555-0123"},
                                          {"handle", "Johnny"},
                                          {"agree to the rules", "yes"},
                                          {"like to see", last}};
    for (e2e::CallerStep& step : steps) step.send += enter;
    steps.back().hang_up = hang_up;
    return steps;
}

// A node of the BBS: its node directory with the drop files, and the sysop's board (a copy of
// the sample board) with quizzel-door's configuration beside it.
struct BbsNode {
    BbsNode()
    {
        board.copy_example();
        node_dir = board.work_dir() + "/sbbs/node1";
        nodes = board.work_dir() + "/nodes";
        fs::create_directories(node_dir);
        config = board.work_dir() + "/quizzel-door.conf";
        configure("");
        run.args = {"-c", config};
        run.host_cwd = node_dir;  // the BBS starts the door in the node directory
        run.env = {{"PC_CLOCK", "1991-04-01 14:05:00"}};
    }
    // The launcher's configuration: the board, where node directories go, and `more`.
    void configure(const std::string& more) const
    {
        fixtures::write_host_file(config, "# quizzel-door for the test BBS\nboard = " + board.drive_c() +
                                              "\nnodes = " + nodes + "\n" + more);
    }
    // PCBOARD.SYS and USERS.SYS as the BBS writes them for a telnet caller on node 1.
    void write_pcboard_drop_files(std::int16_t level = 10) const
    {
        board_files::PcboardSysImage sys;
        sys.connect_speed = "Telne";
        sys.port_speed = "38400";
        sys.graphics_mode = 'Y';
        sys.password = "SECRET";
        sys.node = 1;
        sys.user_number = 2;  // the BBS's own user number
        sys.logon_minute = 14 * 60;
        sys.logon_time = "14:00";
        sys.minutes_allowed = 60;
        sys.minutes_left = 55;
        fixtures::write_host_file(node_file("PCBOARD.SYS"), sys.bytes());
        board_files::UsersSysImage users;
        users.security_level = level;
        fixtures::write_host_file(node_file("USERS.SYS"), users.bytes());
    }
    std::string node_file(const std::string& name) const { return node_dir + "/" + name; }
    std::string node_read(const std::string& name) const { return fixtures::read_host_file(node_file(name)); }
    // A file of the door's own node directory (its system directory, N:).
    std::string door_node_read(const std::string& name) const { return fixtures::read_host_file(nodes + "/1/" + name); }

    e2e::Board board;
    std::string node_dir, nodes, config;
    e2e::Run run;
};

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
    ASSERT_EQ(record.size(), board_files::USER_RECORD_SIZE);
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
        board.read_host_file("PCB\\USERS").substr(board_files::USER_RECORD_SIZE, board_files::USER_RECORD_SIZE);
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
        EXPECT_EQ(board_files::byte_at(node.door_node_read("USERS"), 107), 20);
        if (kind == Kind::PCBOARD) {
            std::string users_sys = node.node_read("USERS.SYS");
            ASSERT_EQ(users_sys.size(), board_files::USERS_SYS_SIZE);
            EXPECT_EQ(board_files::int16_at(users_sys, board_files::users_sys_offset::security_level), 20);
            EXPECT_EQ(board_files::byte_at(users_sys, board_files::users_sys_offset::updated), 1);
            std::string expected = users_sys_before;
            expected[board_files::users_sys_offset::updated] = 1;
            expected[board_files::users_sys_offset::security_level] = 20;
            EXPECT_EQ(users_sys, expected) << "nothing else changed";
        } else if (kind == Kind::DOOR) {
            std::string expected = door_sys;
            std::size_t at = 0;
            for (int line = 1; line < 15; ++line) at = expected.find("\r\n", at) + 2;
            expected.replace(at, 2, "20");
            EXPECT_EQ(node.node_read("DOOR.SYS"), expected);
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
        expected[board_files::users_sys_offset::updated] = 1;
        expected[board_files::users_sys_offset::security_level] = 20;
    }
    EXPECT_EQ(board_files::byte_at(node.door_node_read("USERS"), 107), saved ? 20 : 10);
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

// What is wrong before the door starts: one line on standard error (under the BBS, the caller's
// screen) naming the file and the fault, the exit code for it, and nothing of the BBS or the
// board changed (the door never ran). A set-up that would make the call fail is such a fault.
TEST(BbsRun, BadInputIsOneLineAndChangesNothing)
{
    struct Case {
        const char* what;
        int code;
        const char* message;  // what stderr's one line holds
    };
    auto prepare = [](BbsNode& node, int which) {
        switch (which) {
        case 0: break;  // no drop file at all
        case 1:
            node.write_pcboard_drop_files();
            fixtures::write_host_file(node.node_file("PCBOARD.SYS"), node.node_read("PCBOARD.SYS").substr(0, 100));
            break;
        case 2:
            node.write_pcboard_drop_files();
            fixtures::write_host_file(node.node_file("USERS.SYS"), node.node_read("USERS.SYS") + std::string(42, '\0'));
            break;
        case 3:
            node.write_pcboard_drop_files();
            std::filesystem::remove(node.node_file("USERS.SYS"));
            break;
        case 4: fixtures::write_host_file(node.node_file("DOOR32.SYS"), "2\r\n5\r\n38400\r\nBBS\r\n2\r\nJOHN SMITH\r\n"); break;
        case 5: {
            board_files::DoorSys d;
            d.user_number = 99;  // the board's USERS file holds 5 callers
            fixtures::write_host_file(node.node_file("DOOR.SYS"), d.text());
            node.configure("users = board\n");
            break;
        }
        case 6:
            fixtures::write_host_file(node.node_file("DOOR32.SYS"), board_files::Door32Sys{}.text());
            node.configure("line = stdio,utf9\n");
            break;
        case 7:
            node.write_pcboard_drop_files();
            node.board.write_host_file("QUIZZEL.CNF", "INTERRUPT\r\nC:\\QUIZ\\NOSUCH.QUZ\r\nC:\\QUIZ\\ANSWERS.TXT\r\n20\r\n");
            break;
        case 8:
            node.write_pcboard_drop_files();
            node.board.write_host_file("PCB\\LEVELS", "NEWUSER 10 30 256\r\n");
            break;
        }
    };
    const Case cases[] = {
        {"no drop file", 66, "sbbs/node1: no PCBOARD.SYS, DOOR32.SYS or DOOR.SYS in it"},
        {"a short PCBOARD.SYS", 65, "sbbs/node1/PCBOARD.SYS: 100 bytes, at least 128 expected"},
        {"USERS.SYS of the wrong size", 65, "sbbs/node1/USERS.SYS: 300 bytes, 258 expected"},
        {"no USERS.SYS beside PCBOARD.SYS", 66, "sbbs/node1/USERS.SYS: no such file"},
        {"a short DOOR32.SYS", 65, "sbbs/node1/DOOR32.SYS: 6 lines, 11 expected"},
        {"a user number beyond the board's USERS file", 65, "PCB/USERS: no record 99 for the caller"},
        {"a bad line option", 78, "quizzel-door.conf: line 4: line: unknown option utf9"},
        {"a script that is not there", 78, "QUIZZEL.CNF: line 2 names the script C:\\QUIZ\\NOSUCH.QUZ"},
        {"a levels file without the upgrade level", 78, "PCB/LEVELS: lists no level 20"},
    };
    for (int i = 0; i < static_cast<int>(std::size(cases)); ++i) {
        const Case& c = cases[i];
        SCOPED_TRACE(c.what);
        BbsNode node;
        prepare(node, i);
        std::vector<std::pair<std::string, std::string>> before;
        for (const auto& e : fs::directory_iterator(node.node_dir))
            before.emplace_back(e.path().string(), fixtures::read_host_file(e.path().string()));
        auto board_before = node.board.files();
        node.run.bbs = true;  // standard error is the caller's pty, as under the BBS
        e2e::Result r = e2e::run_quizzel_door(node.board, node.run);

        EXPECT_EQ(r.exit_code, c.code);
        const std::string& said = r.caller_saw;
        EXPECT_EQ(std::count(said.begin(), said.end(), '\n'), 1) << said;
        EXPECT_EQ(said.rfind("quizzel-door: ", 0), 0u) << said;
        EXPECT_NE(said.find(c.message), std::string::npos) << said;
        for (const auto& [path, bytes] : before) EXPECT_EQ(fixtures::read_host_file(path), bytes) << path;
        EXPECT_EQ(node.board.files(), board_before);
        EXPECT_FALSE(fs::exists(node.nodes)) << "the door's node directory was made";
    }
}

}  // namespace
