// A remote caller on a real line: a pty is COM1, the door drives it through its own UART driver
// (the sample configuration's first line reads INTERRUPT), and the caller types at the pty's
// other end. One caller completes the questionnaire with ANSI graphics; another hangs up half
// way, which ends the call as a forced logoff.
#include <gtest/gtest.h>

#include <chrono>
#include <string>

#include "board_files/pcboard_sys_image.h"
#include "board_files/small_board.h"
#include "board_files/users_file.h"
#include "fixtures/e2e_run.h"
#include "formats/field.h"
#include "formats/pcboard_sys.h"
#include "formats/users_record.h"

namespace {

using fixtures::caller_log_line;

namespace sys = formats::pcboard_sys;
namespace usr = formats::users_record;

const std::string STARS = "**************************************************************";

// Caller 2 (JOHN SMITH, level 10) on COM1 at 2400, logged on at 14:00.
struct LineCall {
    explicit LineCall(char graphics)
    {
        board.copy_example();
        e2e::hand_over_remote_caller(board, "2400", graphics);
        run.args = {"C:\\QUIZZEL.CNF", "C:\\PCB"};
        run.env = {{"PC_CLOCK", "1991-04-01 14:05:00"}};
    }
    e2e::Board board;
    e2e::Run run;
};

TEST(RemoteLine, CallerWithGraphicsCompletesTheQuestionnaire)
{
    LineCall call('Y');
    // Three answers are refused on the way, one for each kind of template check.
    call.run.caller = {{"Complete the script questionnaire", "Y\r"},
                       {"faster than 2400", "y\r"},
                       {"four digits", "85\r"},  // the template wants four digits
                       {"Invalid response", "1985\r"},
                       {"board of your own", "no\r"},
                       {"voice phone", "5555550123\r"},  // the template wants the hyphens
                       {"Invalid response", "555-555-0123\r"},
                       {"handle", "Jo\r"},  // the template wants three characters at least
                       {"Invalid response", "Johnny\r"},
                       {"agree to the rules", "yes\r"},
                       {"like to see", "More doors\r"}};
    e2e::Result r = e2e::run_quizzel(call.board, call.run);

    ASSERT_EQ(r.exit_code, 0) << r.caller_saw;
    EXPECT_EQ(r.steps_done, 11u);
    // The caller's terminal gets the colours; the sysop's screen shows the same text.
    EXPECT_TRUE(r.caller_saw_text("\x1b[0;1;33m  Do you have a modem faster than 2400 baud (Y/N)?"));
    EXPECT_TRUE(r.caller_saw_text("\x1b[0;1;32m  \xc4\xc4 About your system \xc4\xc4"));
    EXPECT_TRUE(r.caller_saw_text("  Response must be 0-9 instead of ~!"));
    EXPECT_TRUE(r.caller_saw_text("  Response required at column 3!"));
    EXPECT_TRUE(r.caller_saw_text("\x1b[0;1;37mSecurity level upgraded to 20!"));
    EXPECT_TRUE(r.caller_saw_text("Returning to system.  Please wait..."));
    EXPECT_TRUE(r.screen_has("Returning to system.  Please wait..."));
    // Echo: each typed character came back once, in the caller's own case (with the default
    // colour sent again before each echo).
    EXPECT_NE(e2e::without_sequences(r.caller_saw).find("? More doors\r\n"), std::string::npos);

    std::string answers = call.board.read_host_file("QUIZ\\ANSWERS.TXT");
    EXPECT_EQ(answers.substr(0, 64), STARS + "\r\n");
    EXPECT_NE(answers.find("From: JOHN SMITH, 04-01-91 (14:0"), std::string::npos) << answers;
    EXPECT_NE(answers.find("A: y\r\n"
                           "Q: Which year did you first call a BBS (four digits)?\r\nA: 1985\r\n"
                           "Q: Do you run a board of your own (yes/no)?\r\nA: no\r\n"
                           "Q: Your voice phone number, area code first (###-###-####)?\r\nA: 555-555-0123\r\n"
                           "Q: Your handle on other boards (3 to 20 characters)?\r\nA: Johnny\r\n"
                           "Q: Type YES if you agree to the rules.\r\nA: yes\r\n"
                           "Q: What would you like to see on @BOARDNAME@?\r\nA: More doors\r\n"),
              std::string::npos)
        << answers;

    std::string written = call.board.read_host_file("PCB\\PCBOARD.SYS");
    ASSERT_EQ(written.size(), 144u);
    EXPECT_EQ(formats::int16_at(written, sys::MINUTES_ALLOWED), 60);  // level 20's limits
    EXPECT_EQ(formats::int16_at(written, sys::DOWNLOAD_K_ALLOWED), 1024);
    EXPECT_EQ(formats::trimmed_text_at(written, sys::CALLER_NAME), "JOHN SMITH");
    std::string users = call.board.read_host_file("PCB\\USERS");
    EXPECT_EQ(formats::byte_at(users.substr(usr::SIZE, usr::SIZE), usr::SECURITY_LEVEL), 20);
}

TEST(RemoteLine, HangUpEndsTheCallAsAForcedLogoff)
{
    LineCall call('N');
    call.run.caller = {{"Complete the script questionnaire", "Y\r"}, {"faster than 2400", "", true}};
    std::string users_before = call.board.read_host_file("PCB\\USERS");
    e2e::Result r = e2e::run_quizzel(call.board, call.run);

    ASSERT_EQ(r.exit_code, 0) << r.screen_text();
    EXPECT_FALSE(r.timed_out);
    EXPECT_EQ(r.caller_saw.find('\x1b'), std::string::npos);  // no graphics: no sequences at all
    EXPECT_FALSE(call.board.host_file_exists("QUIZ\\ANSWERS.TXT"));

    // The BBS finds no caller: bytes 9 to 127 blanked, the rest as it was.
    std::string written = call.board.read_host_file("PCB\\PCBOARD.SYS");
    ASSERT_EQ(written.size(), 144u);
    EXPECT_EQ(formats::text_at(written, sys::CALLER_BLOCK), std::string(sys::CALLER_BLOCK.width, ' '));
    EXPECT_EQ(formats::text_at(written, sys::DISPLAY_FLAG), "-1");

    std::string log = call.board.read_host_file("PCB\\CALLER");
    EXPECT_NE(log.find(caller_log_line("      Carrier Lost ...")), std::string::npos) << log;
    EXPECT_NE(log.find("      Minutes Used: "), std::string::npos) << log;
    EXPECT_NE(log.find("  JOHN SMITH Off Abnormally"), std::string::npos) << log;
    EXPECT_NE(log.find(STARS + "\r\n"), std::string::npos) << log;
    EXPECT_EQ(log.size() % 64, 0u);

    // The exit report brought the caller's record up to date: last call today at the logon time.
    std::string users = call.board.read_host_file("PCB\\USERS");
    std::string record = users.substr(usr::SIZE, usr::SIZE);
    EXPECT_EQ(formats::text_at(record, usr::LAST_DATE_ON), "910401");
    EXPECT_EQ(formats::text_at(record, usr::LAST_TIME_ON), "14:00");
    EXPECT_EQ(formats::byte_at(record, usr::SECURITY_LEVEL),
              formats::byte_at(users_before.substr(usr::SIZE, usr::SIZE), usr::SECURITY_LEVEL));  // not upgraded
}

// A BBS that makes a pty for its door leaves it cooked (echo on, CR turned into LF, LF into
// CR LF on output). The door puts the line in raw 8-bit mode for the run, so Enter ends an
// answer, nothing is echoed twice, and CP437 line-drawing characters pass both ways.
TEST(RemoteLine, CookedPtyIsTakenRawForTheRun)
{
    LineCall call('N');
    call.run.cooked_line = true;
    call.run.caller = {{"Complete the script questionnaire", "Y\r"},
                       {"faster than 2400", "y\r"},
                       {"four digits", "1985\r"},
                       {"board of your own", "y\r"},
                       {"voice phone", "555-555-0123\r"},
                       {"handle", "Johnny\r"},
                       {"agree to the rules", "YES\r"},
                       {"like to see", "\xb3 boxes \xb3\r"}};
    e2e::Result r = e2e::run_quizzel(call.board, call.run);

    ASSERT_EQ(r.exit_code, 0) << r.caller_saw;
    EXPECT_EQ(r.steps_done, 8u);
    EXPECT_EQ(r.caller_saw.find("\r\r\n"), std::string::npos);  // no LF turned into CR LF
    EXPECT_TRUE(r.caller_saw_text("? 1985\r\n"));               // echoed once
    EXPECT_TRUE(r.caller_saw_text("? \xb3 boxes \xb3\r\n"));
    std::string answers = call.board.read_host_file("QUIZ\\ANSWERS.TXT");
    EXPECT_NE(answers.find("A: 1985\r\n"), std::string::npos) << answers;
    EXPECT_NE(answers.find("A: \xb3 boxes \xb3\r\n"), std::string::npos) << answers;
}

// A driver line that is not I or H keeps the BIOS serial services: polled, no interrupts, the
// same conversation.
TEST(RemoteLine, BiosSerialPathCarriesTheSameCall)
{
    LineCall call('N');
    call.board.write_host_file("QUIZZEL.CNF", "BIOS\r\nC:\\QUIZ\\SAMPLE.QUZ\r\nC:\\QUIZ\\ANSWERS.TXT\r\n20\r\n");
    call.run.caller = {{"Complete the script questionnaire", "Y\r"},
                       {"faster than 2400", "n\r"},
                       {"four digits", "1999\r"},
                       {"board of your own", "NO\r"},
                       {"voice phone", "800-555-0199\r"},
                       {"handle", "Ann\r"},
                       {"agree to the rules", "Yes\r"},
                       {"like to see", "\r"}};
    e2e::Result r = e2e::run_quizzel(call.board, call.run);

    ASSERT_EQ(r.exit_code, 0) << r.caller_saw;
    EXPECT_EQ(r.steps_done, 8u);
    EXPECT_TRUE(r.caller_saw_text("Security level upgraded to 20!"));
    EXPECT_TRUE(r.caller_saw_text("Returning to system.  Please wait..."));
    EXPECT_NE(call.board.read_host_file("QUIZ\\ANSWERS.TXT").find("A: n\r\nQ: Which year"), std::string::npos);
}

// A caller who keeps the line up but stops reading: the pty fills, the door's output waits,
// and once the line has taken nothing for the keyboard limit the call ends as a keyboard
// time-out, logged, with the exit report. The machine's clock runs 60 times as fast, so the
// one-minute limit is a second here.
TEST(RemoteLine, CallerWhoStopsReadingIsLoggedOffAtTheKeyboardLimit)
{
    LineCall call('N');
    call.board.set_line("PCB\\PCBOARD.DAT", 89, "1");
    std::string script = call.board.read_host_file("QUIZ\\SAMPLE.QUZ");
    std::string flood;
    for (int i = 0; i < 4000; ++i) flood += ";" + std::string(120, static_cast<char>('a' + i % 26)) + "\r\n";
    std::size_t questions = script.find(";\xC4\xC4 About your system");
    ASSERT_NE(questions, std::string::npos);
    call.board.write_host_file("QUIZ\\SAMPLE.QUZ", script.insert(questions, flood));
    call.run.env.emplace_back("PC_CLOCK_RATE", "60");
    call.run.caller = {{"Complete the script questionnaire", "Y\r", false, true}};
    call.run.timeout_ms = 20000;
    e2e::Result r = e2e::run_quizzel(call.board, call.run);

    ASSERT_FALSE(r.timed_out) << "the output waits held the node";
    EXPECT_EQ(r.exit_code, 0);
    std::string log = call.board.read_host_file("PCB\\CALLER");
    EXPECT_NE(log.find(caller_log_line("      Keyboard Time Expired!")), std::string::npos) << log;
    EXPECT_NE(log.find("  JOHN SMITH Off Abnormally"), std::string::npos) << log;
    EXPECT_FALSE(call.board.host_file_exists("QUIZ\\ANSWERS.TXT"));
}

// The door itself ends the call on a line without a modem, at the call's time limit or at the
// sysop's disconnect key: nobody is there for the hang-up's modem pauses (five and a half
// seconds here, the two speeds differing), so the door is out at once after its last line,
// with the caller log, the user record and PCBOARD.SYS of a forced logoff written as ever.
TEST(RemoteLine, TheDoorsOwnHangUpOnAPtyHasNoDeadAir)
{
    struct Case {
        const char* name;
        const char* clock;  // the limit is at 14:30
        std::string keys;   // the sysop's
        const char* last_line;
        const char* logged;
    };
    const Case cases[] = {
        {"time limit", "1991-04-01 14:29:59", "", "Time Limit Exceeded!", "      Time Limit Exceeded!"},
        {"sysop's disconnect", "1991-04-01 14:05:00", std::string("\0\x42", 2), "Minutes Used: 6",
         "  JOHN SMITH Off Abnormally"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        LineCall call('N');
        call.run.env = {{"PC_CLOCK", c.clock}};
        call.run.keys = c.keys;
        call.run.caller = {{"Complete the script questionnaire", ""}};
        auto start = std::chrono::steady_clock::now();
        e2e::Result r = e2e::run_quizzel(call.board, call.run);
        double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();

        ASSERT_EQ(r.exit_code, 0) << r.screen_text();
        EXPECT_TRUE(r.caller_saw_text(c.last_line)) << r.caller_saw;
        // Before: 5.5 s of the hang-up's pauses after the last line (and up to a second to
        // the time limit).
        EXPECT_LT(seconds, 3.0);
        std::string log = call.board.read_host_file("PCB\\CALLER");
        EXPECT_NE(log.find(c.logged), std::string::npos) << log;
        EXPECT_NE(log.find("      Minutes Used: "), std::string::npos) << log;
        EXPECT_NE(log.find("  JOHN SMITH Off Abnormally"), std::string::npos) << log;
        EXPECT_NE(log.find(STARS + "\r\n"), std::string::npos) << log;
        EXPECT_EQ(log.size() % 64, 0u);
        EXPECT_FALSE(call.board.host_file_exists("QUIZ\\ANSWERS.TXT"));
        std::string written = call.board.read_host_file("PCB\\PCBOARD.SYS");
        ASSERT_EQ(written.size(), 144u);
        EXPECT_EQ(formats::text_at(written, sys::CALLER_BLOCK), std::string(sys::CALLER_BLOCK.width, ' '));
        std::string users = call.board.read_host_file("PCB\\USERS");
        EXPECT_EQ(formats::text_at(users.substr(usr::SIZE, usr::SIZE), usr::LAST_DATE_ON), "910401");
    }
}

// The caller's Ctrl-K at a question, with more keys behind it in the same write: the abort
// empties both rings, the line and what was typed after it, so the answer is empty (the
// interrupt handler's own abort of the output does not spare the keys that came with it).
TEST(RemoteLine, CtrlKAtAQuestionDropsTheKeysThatCameWithIt)
{
    LineCall call('N');
    call.run.caller = e2e::sample_answers_but_the_last();
    call.run.caller.insert(call.run.caller.end(), {{"like to see", "ab"},
                                                   {"b", "\x0b"
                                                         "cd"},
                                                   {"^K", "\r"}});
    e2e::Result r = e2e::run_quizzel(call.board, call.run);

    ASSERT_EQ(r.exit_code, 0) << r.caller_saw;
    EXPECT_EQ(r.steps_done, call.run.caller.size());
    std::string answers = call.board.read_host_file("QUIZ\\ANSWERS.TXT");
    EXPECT_TRUE(answers.ends_with("Q: What would you like to see on @BOARDNAME@?\r\nA: \r\n")) << answers;
}

// A telnet caller whose client sends a long subnegotiation (a terminal type 1,100 bytes long,
// then a megabyte of one) before an answer: all of it is taken out of the stream, nothing of it
// is typed, and the answer after it arrives whole with its Enter.
TEST(RemoteLine, LongTelnetSubnegotiationIsTakenOutWhole)
{
    const std::string IAC = "\xff", SB = "\xfa", SE = "\xf0", TTYPE = "\x18";
    for (std::size_t length : {std::size_t{1100}, std::size_t{1} << 20}) {
        SCOPED_TRACE(length);
        LineCall call('N');
        call.run.socket_fd = 5;
        call.run.env.emplace_back("PC_COM1", "fd:5,telnet");
        const std::string sub = IAC + SB + TTYPE + std::string(1, '\0') + std::string(length, 'x') + IAC + SE;
        call.run.caller = e2e::sample_answers_but_the_last();
        call.run.caller.push_back({"like to see", sub + "hello\r"});
        e2e::Result r = e2e::run_quizzel(call.board, call.run);

        ASSERT_EQ(r.exit_code, 0) << r.screen_text();
        EXPECT_FALSE(r.caller_saw_text("xxx"));
        std::string answers = call.board.read_host_file("QUIZ\\ANSWERS.TXT");
        EXPECT_TRUE(answers.ends_with("Q: What would you like to see on @BOARDNAME@?\r\nA: hello\r\n"))
            << answers.substr(answers.size() > 300 ? answers.size() - 300 : 0);
    }
}

}  // namespace
