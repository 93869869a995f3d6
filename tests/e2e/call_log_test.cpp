// What the sysop learns of every call through quizzel-door, with nobody at a console: a line in
// the log of calls for each way a call ends (the door says how over its report channel), the
// door's diagnostic lines and its own messages with it, and on the caller's screen (under a
// BBS, standard error too) never more than one neutral line. None of it needs a system log.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

#include "board_files/drop_files.h"
#include "board_files/users_file.h"
#include "fixtures/bbs_node.h"
#include "fixtures/e2e_run.h"
#include "fixtures/host_files.h"
#include "formats/field.h"
#include "formats/users_record.h"

namespace {

using e2e::BbsNode;
using e2e::sample_answers;

const std::string NOTICE = "Quizzel is not available just now; the sysop has been told.";

std::vector<std::string> lines_of(const std::string& text)
{
    std::vector<std::string> lines;
    for (std::size_t at = 0; at < text.size();) {
        std::size_t end = text.find('\n', at);
        if (end == std::string::npos) end = text.size();
        lines.push_back(text.substr(at, end - at));
        at = end + 1;
    }
    return lines;
}

// The log's last line: the call's own.
std::string call_line(const BbsNode& node)
{
    std::vector<std::string> lines = lines_of(node.log());
    return lines.empty() ? std::string() : lines.back();
}

// A fault the check before each call cannot see: a file of the board taken away just as the
// door starts (the configuration's door is a script that removes it, then runs the door).
void take_away_at_door_start(BbsNode& node, const std::string& path)
{
    node.configure("door = " + node.door_script("rm -rf '" + path + "'", "") + "\n");
}

// A DOOR32.SYS caller (JOHN SMITH unless named) on a telnet socket inherited as descriptor 5;
// standard error is the harness's file, apart from the caller's line.
void hand_over_socket_caller(BbsNode& node, const std::string& name = "JOHN SMITH")
{
    board_files::Door32Sys drop;
    drop.comm_type = 2;
    drop.comm_handle = 5;
    drop.real_name = name;
    fixtures::write_host_file(node.node_file("DOOR32.SYS"), drop.text());
    node.run.socket_fd = 5;
}

// A DOOR.SYS caller (user 7 of the BBS, level 10) on standard I/O, the BBS way.
void hand_over_door_sys(BbsNode& node, int minutes_left = 60)
{
    board_files::DoorSys d;
    d.user_number = 7;
    d.minutes_left = minutes_left;
    fixtures::write_host_file(node.node_file("DOOR.SYS"), d.text());
    node.run.bbs = true;
}

TEST(CallLog, EachWayACallEndsHasItsLine)
{
    struct Case {
        const char* what;
        std::string how;  // what the call line says after "line stdio: "
        int exit_code;
    };
    auto prepare = [](BbsNode& node, int which) {
        switch (which) {
        case 0: node.run.caller = sample_answers("More doors"); break;
        case 1: node.run.caller = {{"Complete the script questionnaire", "N\r"}}; break;
        case 2:
            node.run.bbs_hang_up = true;
            node.run.caller = {{"Complete the script questionnaire", "Y\r"}, {"faster than 2400", "", true}};
            break;
        case 3:  // a minute left, on a clock 60 times as fast
            node.run.env.emplace_back("PC_CLOCK_RATE", "60");
            node.run.caller = {{"Complete the script questionnaire", "Y\r"}};
            break;
        case 4:  // the keyboard limit set to a minute, on that clock
            node.board.set_line("PCB\\PCBOARD.DAT", 89, "1");
            node.run.env.emplace_back("PC_CLOCK_RATE", "60");
            node.run.caller = {{"Complete the script questionnaire", "Y\r"}};
            break;
        case 5:  // the sysop's F8
            node.run.keys = std::string("\0\x42", 2);
            break;
        case 6:  // the questionnaire's configuration gone
            take_away_at_door_start(node, node.board.host_path("QUIZZEL.CNF"));
            node.run.keys = "\r";  // past the fatal pause
            break;
        }
    };
    const Case cases[] = {
        {"completed", "completed; level 10 -> 20, handed back to ", 0},
        {"declined", "declined; level 10;", 0},
        {"carrier lost", "carrier lost; level 10;", 0},
        {"time limit", "time limit; level 10;", 0},
        {"keyboard limit", "keyboard limit; level 10;", 0},
        {"sysop", "sysop disconnect; level 10;", 0},
        {"fatal", "fatal: Error: [10,000] Can't open: C:\\QUIZZEL.CNF; level 10;", 99},
    };
    for (int i = 0; i < static_cast<int>(std::size(cases)); ++i) {
        const Case& c = cases[i];
        SCOPED_TRACE(c.what);
        BbsNode node;
        hand_over_door_sys(node, i == 3 ? 1 : 60);
        prepare(node, i);
        e2e::Result r = e2e::run_quizzel_door(node.board, node.run);

        EXPECT_EQ(r.exit_code, c.exit_code) << r.caller_saw;
        std::string line = call_line(node);
        EXPECT_NE(line.find(" node 1: call of user 7 \"JOHN SMITH\", DOOR.SYS, line stdio: " + c.how),
                  std::string::npos)
            << line;
        EXPECT_NE(line.find(", exit " + std::to_string(c.exit_code)), std::string::npos) << line;
        EXPECT_EQ(line.size() > 20 && line[4] == '-' && line[13] == ':', true) << "a date and time first: " << line;
    }
}

// A fatal end under the BBS: the caller is told as ever and then that the sysop knows; the
// paragraph that names the host paths is in the log, not on the caller's screen.
TEST(CallLog, AFatalEndsParagraphGoesToTheLogNotTheCaller)
{
    BbsNode node;
    hand_over_door_sys(node);
    take_away_at_door_start(node, node.board.host_path("QUIZZEL.CNF"));
    node.run.keys = "\r";  // past the fatal pause
    e2e::Result r = e2e::run_quizzel_door(node.board, node.run);

    EXPECT_EQ(r.exit_code, 99);
    EXPECT_TRUE(r.caller_saw_text("Fatal Error!  Returning to system..."));
    EXPECT_TRUE(r.caller_saw_text(NOTICE + "\r"));
    EXPECT_FALSE(r.caller_saw_text("The error log is")) << r.caller_saw;
    EXPECT_FALSE(r.caller_saw_text(node.nodes)) << "a host path reached the caller";
    EXPECT_FALSE(r.caller_saw_text(node.board.drive_c())) << "a host path reached the caller";
    std::string log = node.log();
    EXPECT_NE(log.find(" node 1: quizzel: fatal error (exit code 99):\n"), std::string::npos) << log;
    EXPECT_NE(log.find(" node 1:   Error: [10,000] Can't open: C:\\QUIZZEL.CNF\n"), std::string::npos) << log;
    EXPECT_NE(log.find(" node 1:   C:\\QUIZZEL.CNF was looked for as " + node.board.host_path("QUIZZEL.CNF") +
                       ": there is no such file"),
              std::string::npos)
        << log;
    EXPECT_NE(log.find(" node 1:   The error log is " + node.nodes + "/1/$door.err\n"), std::string::npos) << log;
}

// A setting the door cannot use: the door refuses to start, the caller gets the notice (and not
// the door's line), the log the line.
TEST(CallLog, TheDoorsBadSettingLineGoesToTheLog)
{
    BbsNode node;
    hand_over_door_sys(node);
    node.run.env.emplace_back("PC_ROWS", "24");
    e2e::Result r = e2e::run_quizzel_door(node.board, node.run);

    EXPECT_EQ(r.exit_code, 78);
    EXPECT_EQ(e2e::without_sequences(r.caller_saw).find(NOTICE), 0u) << r.caller_saw;
    EXPECT_EQ(std::count(r.caller_saw.begin(), r.caller_saw.end(), '\n'), 1) << r.caller_saw;
    std::string log = node.log();
    EXPECT_NE(log.find(" node 1: quizzel: PC_ROWS=24: the screen has 25, 43 or 50 rows\n"), std::string::npos) << log;
    EXPECT_NE(call_line(node).find(": the door refused to start: quizzel: PC_ROWS=24: "), std::string::npos)
        << call_line(node);
}

// With standard error apart from the caller's line (a socket caller, standard error to a
// file), the sysop's messages go there as they are; the log gets them too.
TEST(CallLog, StandardErrorApartFromTheCallerGetsTheMessages)
{
    BbsNode node;
    hand_over_socket_caller(node);
    node.run.env.emplace_back("PC_ROWS", "24");
    e2e::Result r = e2e::run_quizzel_door(node.board, node.run);
    EXPECT_EQ(r.exit_code, 78);
    EXPECT_EQ(r.door_stderr, "quizzel: PC_ROWS=24: the screen has 25, 43 or 50 rows\n");
    EXPECT_EQ(r.caller_saw.find(NOTICE), std::string::npos);

    node.configure("line = fd:5,utf9\n");
    r = e2e::run_quizzel_door(node.board, node.run);
    EXPECT_EQ(r.exit_code, 78);
    EXPECT_EQ(r.door_stderr, "quizzel-door: " + node.config + ": line 4: line: unknown option utf9\n");
    EXPECT_NE(call_line(node).find("refused: " + node.config + ": line 4: line: unknown option utf9"),
              std::string::npos)
        << node.log();
}

// The DOS diagnostic line a LOCAL run shows on the screen: with nobody at the console it is in
// the log, before the call's line, which says the answers were not saved.
TEST(CallLog, TheDoorsDiagnosticLinesReachTheLog)
{
    BbsNode node;
    hand_over_door_sys(node);
    node.board.write_host_file("QUIZZEL.CNF",
                               "INTERRUPT\r\nC:\\QUIZ\\SAMPLE.QUZ\r\nC:\\NOWHERE\\ANSWERS.TXT\r\n20\r\n");
    std::filesystem::create_directories(node.board.host_path("NOWHERE"));
    take_away_at_door_start(node, node.board.host_path("NOWHERE"));
    node.run.caller = sample_answers("More doors");
    e2e::Result r = e2e::run_quizzel_door(node.board, node.run);

    EXPECT_EQ(r.exit_code, 0);
    EXPECT_FALSE(r.caller_saw_text("DOS error")) << r.caller_saw;
    std::vector<std::string> lines = lines_of(node.log());
    ASSERT_EQ(lines.size(), 3u) << node.log();
    EXPECT_NE(lines[0].find(" node 1: DOS error [DIR NOT FOUND] on file [C:\\NOWHERE\\ANSWERS.TXT] during [CREAT]"),
              std::string::npos)
        << lines[0];
    // The set-up as it stands after the call: what the sysop must mend.
    EXPECT_NE(
        lines[1].find(" node 1: set-up: " + node.board.host_path("QUIZZEL.CNF") + ": line 3 names the answers file"),
        std::string::npos)
        << lines[1];
    EXPECT_NE(lines[2].find(": completed, answers not saved; level 10 -> 20"), std::string::npos) << lines[2];
}

// A fault that only spoils a call (a script saved as UTF-8 by a Linux editor) does not stop
// it; the log says what it is and how to mend it after every call, and nothing on a sound
// board.
TEST(CallLog, ASetUpFaultThatSpoilsACallIsLoggedAfterIt)
{
    BbsNode node;
    hand_over_door_sys(node);
    node.run.caller = {{"Complete the script questionnaire", "N\r"}};
    e2e::Result r = e2e::run_quizzel_door(node.board, node.run);
    EXPECT_EQ(r.exit_code, 0);
    EXPECT_EQ(lines_of(node.log()).size(), 1u) << node.log();

    std::string script = node.board.read_host_file("QUIZ/SAMPLE.QUZ");
    node.board.write_host_file("QUIZ/SAMPLE.QUZ", "\xEF\xBB\xBF" + script);
    r = e2e::run_quizzel_door(node.board, node.run);
    EXPECT_EQ(r.exit_code, 0);
    std::vector<std::string> lines = lines_of(node.log());
    ASSERT_EQ(lines.size(), 3u) << node.log();
    EXPECT_NE(lines[1].find(" node 1: set-up: " + node.board.host_path("QUIZ/SAMPLE.QUZ") +
                            ": begins with a UTF-8 byte-order mark"),
              std::string::npos)
        << lines[1];
    EXPECT_NE(lines[1].find("take it off: tail -c +4 "), std::string::npos) << lines[1];
    EXPECT_NE(lines[2].find(": declined; level 10;"), std::string::npos) << lines[2];
}

// A log that cannot be written: one line for the sysop (here standard error is the caller's,
// so only the system log would have it), and the call as it would have been.
TEST(CallLog, ALogThatCannotBeWrittenLosesNothingElse)
{
    BbsNode node;
    hand_over_door_sys(node);
    node.configure("log = " + node.board.work_dir() + "/no/such/dir/calls.log\n");
    node.run.caller = sample_answers("More doors");
    e2e::Result r = e2e::run_quizzel_door(node.board, node.run);

    EXPECT_EQ(r.exit_code, 0);
    EXPECT_TRUE(r.caller_saw_text("Security level upgraded to 20!"));
    EXPECT_FALSE(r.caller_saw_text(NOTICE));
    EXPECT_FALSE(r.caller_saw_text("calls.log")) << r.caller_saw;
    EXPECT_NE(node.node_read("DOOR.SYS").find("\r\n20\r\n"), std::string::npos) << "the level was handed back";
}

// users = board for a BBS that reads nothing back: no USERS file prepared, the caller's record
// made at the BBS's user number on the first call, the level raised once and kept.
TEST(CallLog, UsersBoardUpgradesOnceAcrossTwoCalls)
{
    BbsNode node;
    hand_over_door_sys(node);
    std::filesystem::remove(node.board.host_path("PCB/USERS"));
    node.configure("users = board\n");
    node.run.caller = sample_answers("More doors");
    e2e::Result first = e2e::run_quizzel_door(node.board, node.run);
    ASSERT_EQ(first.exit_code, 0) << first.caller_saw;
    EXPECT_TRUE(first.caller_saw_text("Security level upgraded to 20!"));

    std::string users = node.board.read_host_file("PCB/USERS");
    namespace usr = formats::users_record;
    ASSERT_EQ(users.size(), 7 * usr::SIZE);
    std::string record = users.substr(6 * usr::SIZE, usr::SIZE);
    EXPECT_EQ(formats::trimmed_text_at(record, usr::NAME), "JOHN SMITH");
    EXPECT_EQ(formats::byte_at(record, usr::SECURITY_LEVEL), 20);
    EXPECT_EQ(users.substr(0, 25), std::string(25, ' ')) << "numbers not yet seen are blank";
    EXPECT_NE(call_line(node).find(": completed; level 10 -> 20, handed back to "), std::string::npos)
        << call_line(node);

    // The BBS still says 10 (it read nothing back): the door's record keeps the 20.
    fixtures::write_host_file(node.node_file("DOOR.SYS"), board_files::DoorSys{.user_number = 7}.text());
    e2e::Result second = e2e::run_quizzel_door(node.board, node.run);
    ASSERT_EQ(second.exit_code, 0) << second.caller_saw;
    EXPECT_FALSE(second.caller_saw_text("Security level upgraded")) << second.caller_saw;
    EXPECT_NE(call_line(node).find(": completed; level 20;"), std::string::npos) << call_line(node);
    EXPECT_EQ(node.board.read_host_file("PCB/USERS").substr(6 * usr::SIZE, usr::SIZE), record);
}

// A BBS number given to a new caller (the old one deleted, the number used again): the board's
// record there is the old caller's, raised level and all, and the new caller is not the old
// one. The record is made anew from the drop file, so the new caller is upgraded (and on_raise
// run) for the questionnaire they complete, and the log says whose record it replaced.
TEST(CallLog, UsersBoardRecordOfAnotherCallerIsMadeAnew)
{
    BbsNode node;
    std::filesystem::remove(node.board.host_path("PCB/USERS"));
    node.configure("users = board\non_raise = /bin/true\n");
    node.run.bbs = true;
    node.run.caller = sample_answers("More doors");
    fixtures::write_host_file(node.node_file("DOOR.SYS"),
                              board_files::DoorSys{.name = "OLD CALLER", .user_number = 7}.text());
    ASSERT_EQ(e2e::run_quizzel_door(node.board, node.run).exit_code, 0);

    fixtures::write_host_file(node.node_file("DOOR.SYS"),
                              board_files::DoorSys{.name = "New Caller", .user_number = 7}.text());
    e2e::Result r = e2e::run_quizzel_door(node.board, node.run);
    ASSERT_EQ(r.exit_code, 0) << r.caller_saw;
    EXPECT_TRUE(r.caller_saw_text("Security level upgraded to 20!")) << r.caller_saw;
    std::string users = node.board.read_host_file("PCB/USERS");
    EXPECT_EQ(users.substr(6 * formats::users_record::SIZE, 25), "New Caller" + std::string(15, ' '));
    EXPECT_EQ(formats::byte_at(std::string_view(users).substr(6 * formats::users_record::SIZE),
                               formats::users_record::SECURITY_LEVEL),
              20);
    std::vector<std::string> lines = lines_of(node.log());
    ASSERT_EQ(lines.size(), 3u) << node.log();
    EXPECT_NE(lines[1].find(" node 1: record 7 of " + node.board.host_path("PCB/USERS") +
                            " was OLD CALLER's: made anew for New Caller"),
              std::string::npos)
        << lines[1];
    EXPECT_NE(lines[2].find(" \"New Caller\", DOOR.SYS, line stdio: completed; level 10 -> 20, handed back to "),
              std::string::npos)
        << lines[2];
    EXPECT_NE(lines[2].find("; on_raise done;"), std::string::npos) << lines[2];

    // The same caller again, in another case: the record is theirs, kept.
    fixtures::write_host_file(node.node_file("DOOR.SYS"),
                              board_files::DoorSys{.name = "NEW CALLER", .user_number = 7}.text());
    r = e2e::run_quizzel_door(node.board, node.run);
    ASSERT_EQ(r.exit_code, 0) << r.caller_saw;
    EXPECT_FALSE(r.caller_saw_text("Security level upgraded")) << r.caller_saw;
    EXPECT_EQ(node.board.read_host_file("PCB/USERS").substr(6 * formats::users_record::SIZE, 25),
              "New Caller" + std::string(15, ' '));
}

// on_raise after a raise: its arguments as given, the caller's name one argument whatever it
// holds; a failing command and a hanging one (killed at its time-out) cost the call nothing.
TEST(CallLog, OnRaiseRunsWithTheRightArgumentsAndIsBounded)
{
    struct Case {
        const char* what;
        std::string command;
        std::string outcome;  // in the call line
    };
    // In the setting a quoted word holds its quotes as \".
    const std::string script = "printf '%s|' \\\"$@\\\" > \\\"$0\\\"; echo \\\"$QUIZZEL_USER_NAME\\\"";
    const std::vector<Case> cases = {
        {"done", "/bin/sh -c \"" + script + "\" ARGS {number} {name} {old} {new} group:{name}", "; on_raise done;"},
        {"failing", "/bin/sh -c \"echo no such user >&2; exit 3\"", "; on_raise failed (exit 3): no such user;"},
        {"hanging", "/bin/sleep 30", "; on_raise killed after 1 s;"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        BbsNode node;
        board_files::DoorSys d;
        d.user_number = 7;
        d.name = "JO $(touch PWNED); SMITH";
        fixtures::write_host_file(node.node_file("DOOR.SYS"), d.text());
        node.run.bbs = true;
        std::string command = c.command;
        std::size_t at = command.find("ARGS");
        if (at != std::string::npos) command.replace(at, 4, node.board.work_dir() + "/args");
        node.configure("on_raise = " + command + "\non_raise_timeout = 1\n");
        node.run.caller = sample_answers("More doors");
        auto start = std::chrono::steady_clock::now();
        e2e::Result r = e2e::run_quizzel_door(node.board, node.run);
        double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();

        EXPECT_EQ(r.exit_code, 0) << r.caller_saw;
        EXPECT_LT(seconds, 25) << "the command held the call";
        EXPECT_NE(call_line(node).find(c.outcome), std::string::npos) << call_line(node);
        EXPECT_NE(node.node_read("DOOR.SYS").find("\r\n20\r\n"), std::string::npos) << "the level was handed back";
        EXPECT_FALSE(r.caller_saw_text("no such user")) << "its output reached the caller";
        EXPECT_FALSE(std::filesystem::exists(node.node_file("PWNED")));
        if (at != std::string::npos) {
            EXPECT_EQ(fixtures::read_host_file(node.board.work_dir() + "/args"),
                      "7|JO $(touch PWNED); SMITH|10|20|group:JO $(touch PWNED); SMITH|");
        }
    }
}

// A failed on_raise's last line for the sysop's terminal (standard error apart from a socket
// caller) holds what the command printed, the caller's name in it: its control characters
// (a title-setting sequence here) reach that terminal as nothing it would act on.
TEST(CallLog, OnRaiseOutputReachesTheSysopWithoutItsControlCharacters)
{
    BbsNode node;
    hand_over_socket_caller(node, "JO \x1b]0;OWNED\x07SMITH");
    node.configure("on_raise = /bin/sh -c \"echo no such user $QUIZZEL_USER_NAME; exit 1\"\n");
    node.run.caller = sample_answers("More doors");
    e2e::Result r = e2e::run_quizzel_door(node.board, node.run);

    ASSERT_EQ(r.exit_code, 0) << r.caller_saw << r.door_stderr;
    EXPECT_NE(r.door_stderr.find("quizzel-door: on_raise failed (exit 1): no such user JO "), std::string::npos)
        << r.door_stderr;
    EXPECT_EQ(r.door_stderr.find_first_of("\x1b\x07"), std::string::npos) << r.door_stderr;
    EXPECT_EQ(node.log().find_first_of("\x1b\x07"), std::string::npos) << node.log();
}

// on_raise runs with standard input, output and error of its own and no other descriptor of
// the launcher's: the caller's socket (DOOR32.SYS comm type 2, descriptor 5) kept by it, or
// by a child it leaves behind, would let it talk to the caller and keep the connection up
// after the BBS has closed it.
TEST(CallLog, OnRaiseGetsNoneOfTheCallersDescriptors)
{
    BbsNode node;
    hand_over_socket_caller(node);
    node.configure("on_raise = /bin/sh -c \"for fd in 3 4 5 6 7 8 9; do if [ -e /dev/fd/$fd ]; then "
                   "echo open $fd; exit 3; fi; done\"\n");
    node.run.caller = sample_answers("More doors");
    e2e::Result r = e2e::run_quizzel_door(node.board, node.run);

    ASSERT_EQ(r.exit_code, 0) << r.caller_saw << r.door_stderr;
    EXPECT_NE(call_line(node).find("; on_raise done;"), std::string::npos) << call_line(node);
}

}  // namespace
