// A remote run whose caller sits at the BBS console (connect speed "Local"): no serial line,
// the sysop's keyboard answers. The door takes the caller over from the sample board's files
// and hands them back; what it wrote back is checked byte for byte.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "fixtures/e2e_run.h"
#include "board_files/pcboard_sys_image.h"
#include "formats/field.h"
#include "formats/pcboard_sys.h"
#include "formats/users_record.h"
#include "board_files/small_board.h"
#include "board_files/users_file.h"

namespace {

namespace sys = formats::pcboard_sys;
namespace usr = formats::users_record;

const std::vector<std::string> REMOTE_RUN = {"C:\\QUIZZEL.CNF", "C:\\PCB"};
// Consent and an accepted answer to each of the sample's seven questions.
const char* const COMPLETE = "Y\rY\r1985\rno\r555-555-0123\rJohnny\ryes\rMore doors\r";

// The sample board with caller n handed over at the console, logged on at 14:00 with 200
// bytes that only the BBS understands after the main block.
struct ConsoleCall {
    explicit ConsoleCall(int n, const std::string& name = "")
    {
        board.copy_example();
        board_files::SmallBoard sample;
        if (!name.empty()) {
            // The caller's name as the BBS holds it, in USERS and in PCBOARD.SYS alike.
            std::string users = board.read_host_file("PCB\\USERS");
            std::string field = name;
            field.resize(usr::NAME.width, ' ');
            users.replace(static_cast<std::size_t>(n - 1) * formats::users_record::SIZE, field.size(), field);
            board.write_host_file("PCB\\USERS", users);
            sample.users[static_cast<std::size_t>(n - 1)].name = name;
        }
        board_files::PcboardSysImage image = sample.caller(n);
        image.connect_speed = "Local";
        image.logon_minute = 14 * 60;
        image.logon_time = "14:00";
        image.pattern_unnamed = true;
        sys_in = image.bytes(344);
        board.write_host_file("PCB\\PCBOARD.SYS", sys_in);
        users_in = board.read_host_file("PCB\\USERS");
        run.args = REMOTE_RUN;
        run.line = false;
        run.env = {{"PC_CLOCK", "1991-04-01 14:05:00"}};
    }
    e2e::Result go(const std::string& keys)
    {
        run.keys = keys;
        return e2e::run_quizzel(board, run);
    }
    std::string record(const std::string& users, int n) const
    {
        return users.substr(static_cast<std::size_t>(n - 1) * formats::users_record::SIZE, formats::users_record::SIZE);
    }

    e2e::Board board;
    e2e::Run run;
    std::string sys_in;
    std::string users_in;
};

TEST(RemoteConsole, CompletedQuestionnaireRaisesTheCallerWithTheNewLimits)
{
    ConsoleCall call(2);  // JOHN SMITH, level 10: 30 minutes, 256 K
    ASSERT_EQ(formats::int16_at(call.sys_in, sys::MINUTES_ALLOWED), 30);
    e2e::Result r = call.go(COMPLETE);
    ASSERT_EQ(r.exit_code, 0) << r.screen_text() << r.door_stderr;
    EXPECT_TRUE(r.screen_has("Security level upgraded to 20!")) << r.screen_text();
    EXPECT_EQ(r.caller_saw, "");

    // USERS: record 2 carries the new level, and nothing else changed anywhere in the file.
    std::string users_out = call.board.read_host_file("PCB\\USERS");
    std::string expected_users = call.users_in;
    expected_users[formats::users_record::SIZE + usr::SECURITY_LEVEL.offset] = 20;
    EXPECT_EQ(users_out, expected_users);

    // PCBOARD.SYS: as long as it came, the level's limits in place, the minutes left as the
    // door last computed them, every other byte as the BBS wrote it.
    std::string sys_out = call.board.read_host_file("PCB\\PCBOARD.SYS");
    ASSERT_EQ(sys_out.size(), call.sys_in.size());
    EXPECT_EQ(formats::int16_at(sys_out, sys::MINUTES_ALLOWED), 60);
    EXPECT_EQ(formats::int16_at(sys_out, sys::DOWNLOAD_K_ALLOWED), 1024);
    std::string expected_sys = call.sys_in;
    formats::put_int16(expected_sys, sys::MINUTES_ALLOWED, 60);
    formats::put_int16(expected_sys, sys::DOWNLOAD_K_ALLOWED, 1024);
    formats::put_int16(expected_sys, sys::MINUTES_LEFT, formats::int16_at(sys_out, sys::MINUTES_LEFT));
    formats::put_int16(expected_sys, sys::CONFERENCE_NUMBER, 0);
    EXPECT_EQ(sys_out, expected_sys);

    std::string log = call.board.read_host_file("PCB\\CALLER");
    EXPECT_NE(log.find("      Security level upgraded to 20!"), std::string::npos) << log;
    EXPECT_FALSE(call.board.host_file_exists("$door.err"));
}

TEST(RemoteConsole, ExpiredCallerKeepsTheLevelAndTheLimits)
{
    ConsoleCall call(4);  // PETER BROWN: stored 20, expired, level 5 for the call
    e2e::Result r = call.go(COMPLETE);
    ASSERT_EQ(r.exit_code, 0) << r.screen_text() << r.door_stderr;
    EXPECT_TRUE(r.screen_has("Expired users cannot be upgraded by Quizzel!")) << r.screen_text();
    EXPECT_EQ(call.board.read_host_file("PCB\\USERS"), call.users_in);
    std::string sys_out = call.board.read_host_file("PCB\\PCBOARD.SYS");
    EXPECT_EQ(formats::int16_at(sys_out, sys::MINUTES_ALLOWED), formats::int16_at(call.sys_in, sys::MINUTES_ALLOWED));
    EXPECT_EQ(sys_out.substr(0, sys::MINUTES_LEFT.offset), call.sys_in.substr(0, sys::MINUTES_LEFT.offset));
}

TEST(RemoteConsole, DeclinedQuestionnaireChangesNothingButTheMinutesLeft)
{
    ConsoleCall call(2);
    e2e::Result r = call.go("N\r");
    ASSERT_EQ(r.exit_code, 0) << r.screen_text() << r.door_stderr;
    EXPECT_EQ(call.board.read_host_file("PCB\\USERS"), call.users_in);
    std::string sys_out = call.board.read_host_file("PCB\\PCBOARD.SYS");
    std::string expected_sys = call.sys_in;
    formats::put_int16(expected_sys, sys::MINUTES_LEFT, formats::int16_at(sys_out, sys::MINUTES_LEFT));
    formats::put_int16(expected_sys, sys::CONFERENCE_NUMBER, 0);
    EXPECT_EQ(sys_out, expected_sys);
}

// After a fatal error the BBS finds both files as they were when the door started.
TEST(RemoteConsole, FatalErrorsWriteNothingBack)
{
    struct Case {
        const char* name;
        int caller;
        const char* message;
        void (*spoil)(ConsoleCall&);
    };
    const Case cases[] = {
        {"no caller logged in", 2, "Error: Not Logged In or Invalid User Number in PCBOARD.SYS! U=12,589",
         [](ConsoleCall& c) {
             formats::put_text(c.sys_in, sys::USER_NUMBER, "-1");
             c.board.write_host_file("PCB\\PCBOARD.SYS", c.sys_in);
             c.board.write_host_file("PCB\\$DOOR.BAT", "quizzel\r\n");
         }},
        {"caller beyond the USERS file", 9, "Error: ATTEMPTED READ BEYOND EOF, FN=C:\\PCB\\USERS N=8 EOF=5",
         [](ConsoleCall&) {}},
        {"missing security-level file", 2, "Error: [20,000] Can't open: C:\\PCB\\LEVELS",
         [](ConsoleCall& c) { std::remove(c.board.host_path("PCB\\LEVELS").c_str()); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ConsoleCall call(c.caller);
        c.spoil(call);
        e2e::Result r = call.go(std::string(COMPLETE) + "\r");  // the last Enter ends the fatal pause
        EXPECT_EQ(r.exit_code, 99) << r.screen_text();
        std::string err = call.board.read_host_file("$door.err");
        EXPECT_NE(err.find(c.message), std::string::npos) << err;
        EXPECT_EQ(call.board.read_host_file("PCB\\USERS"), call.users_in);
        EXPECT_EQ(call.board.read_host_file("PCB\\PCBOARD.SYS"), call.sys_in);
        EXPECT_FALSE(call.board.host_file_exists("PCB\\$DOOR.BAT"));
    }
}

// Under a file-size limit (ulimit -f) every write past it fails: the door is not killed for it
// (SIGXFSZ), it sees a failed write. Nothing is torn and nothing claimed: the answers record is
// not in the file at all and "Saved" was never shown; PCBOARD.SYS is the BBS's own, whole. (Two
// Enters after the answers: the fatal path's output takes the first into the type-ahead while
// the report of the failed write pauses, the second ends the fatal pause.)
TEST(RemoteConsole, FileSizeLimitTearsNothingAndClaimsNothing)
{
    constexpr long LIMIT = 64 * 1024;
    {
        SCOPED_TRACE("answers file at the limit");
        ConsoleCall call(2);
        const std::string earlier(LIMIT - 100, 'e');
        call.board.write_host_file("QUIZ\\ANSWERS.TXT", earlier);
        call.run.file_size_limit = LIMIT;
        e2e::Result r = call.go(std::string(COMPLETE) + "\r\r");
        EXPECT_EQ(r.signal, 0);
        EXPECT_EQ(r.exit_code, 99) << r.screen_text();
        EXPECT_EQ(call.board.read_host_file("QUIZ\\ANSWERS.TXT"), earlier);
        EXPECT_FALSE(r.screen_has("Questionnaire Information Saved")) << r.screen_text();
        EXPECT_NE(call.board.read_host_file("$door.err").find("Runtime error: 101"), std::string::npos);
        EXPECT_EQ(call.board.read_host_file("PCB\\CALLER").find("Saved"), std::string::npos);
        EXPECT_EQ(call.board.read_host_file("PCB\\USERS"), call.users_in);
        EXPECT_EQ(call.board.read_host_file("PCB\\PCBOARD.SYS"), call.sys_in);
    }
    {
        SCOPED_TRACE("PCBOARD.SYS longer than the limit");
        ConsoleCall call(2);
        call.sys_in += std::string(800, 'x');  // 1144 bytes: all of it goes back
        call.board.write_host_file("PCB\\PCBOARD.SYS", call.sys_in);
        call.run.file_size_limit = 1000;
        e2e::Result r = call.go(std::string(COMPLETE) + "\r\r");
        EXPECT_EQ(r.signal, 0);
        EXPECT_EQ(r.exit_code, 99) << r.screen_text();
        EXPECT_NE(call.board.read_host_file("$door.err").find("WRITE FAILURE, FN=C:\\PCB\\PCBOARD.SYS"),
                  std::string::npos)
            << call.board.read_host_file("$door.err");
        EXPECT_EQ(call.board.read_host_file("PCB\\PCBOARD.SYS"), call.sys_in);
        EXPECT_FALSE(call.board.host_file_exists("PCB\\PCBOARD.$$$"));
        // What was written whole before stays: the record, the raised level.
        EXPECT_NE(call.board.read_host_file("QUIZ\\ANSWERS.TXT").find("A: 1985\r\n"), std::string::npos);
        EXPECT_EQ(call.board.read_host_file("PCB\\USERS")[formats::users_record::SIZE + usr::SECURITY_LEVEL.offset], 20);
    }
}

// A caller whose name reads like macros is shown, logged and reported by that name: nothing
// in it clears a screen, pauses the way out or brings in the sysop's name.
TEST(RemoteConsole, CallerNameIsNeverTakenForMacros)
{
    const std::string NAME = "@WAIT@@CLS@$SYSOP$ X";
    struct Case {
        const char* name;
        std::string keys;
        void (*spoil)(ConsoleCall&);
        const char* file;
        std::string expected;
    };
    const Case cases[] = {
        {"sysop disconnects", std::string("\0\x42", 2), [](ConsoleCall&) {}, "PCB\\CALLER",
         " " + NAME + " Off Abnormally"},
        {"fatal error", std::string(COMPLETE) + "\r",
         [](ConsoleCall& c) { std::remove(c.board.host_path("PCB\\LEVELS").c_str()); },
         "$door.err", ") " + NAME + " in Quizzel 3.40 of 04-01-91\r\n Error: [20,000] Can't open: C:\\PCB\\LEVELS\r\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ConsoleCall call(2, NAME);
        c.spoil(call);
        call.run.timeout_ms = 10000;  // a pause for Enter that should not be there would hold it
        e2e::Result r = call.go(c.keys);
        EXPECT_FALSE(r.timed_out);
        std::string written = call.board.read_host_file(c.file);
        EXPECT_NE(written.find(c.expected), std::string::npos) << written;
        for (const char* file : {"PCB\\CALLER", "$door.err"}) {
            std::string text = call.board.read_host_file(file);
            EXPECT_EQ(text.find('\x1b'), std::string::npos) << file << ": " << text;
            EXPECT_EQ(text.find('\f'), std::string::npos) << file;
        }
    }
}

// A long exit display runs to its end without a pause and without a stray ^K: counting its
// lines never turns into an output abort.
TEST(RemoteConsole, LongExitDisplayShowsNoAbort)
{
    ConsoleCall call(2);
    std::string goodbye;
    for (int i = 1; i <= 18100; ++i) goodbye += "Goodbye line " + std::to_string(i) + "\r\n";
    call.board.write_host_file("PCB\\GOODBYE", goodbye);
    call.run.transcript = true;
    e2e::Result r = call.go(std::string("\0\x42", 2));  // the sysop's disconnect key
    ASSERT_EQ(r.exit_code, 0) << r.screen_text();
    EXPECT_NE(r.transcript.find("Goodbye line 18100\r\n"), std::string::npos);
    EXPECT_EQ(r.transcript.find("^K"), std::string::npos);
}

}  // namespace
