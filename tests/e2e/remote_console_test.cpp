// A remote run whose caller sits at the BBS console (connect speed "Local"): no serial line,
// the sysop's keyboard answers. The door takes the caller over from the sample board's files
// and hands them back; what it wrote back is checked byte for byte.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>

#include "board_files/pcboard_sys_image.h"
#include "board_files/small_board.h"
#include "board_files/users_file.h"
#include "fixtures/e2e_run.h"
#include "formats/field.h"
#include "formats/pcboard_sys.h"
#include "formats/users_record.h"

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
        EXPECT_EQ(call.board.read_host_file("PCB\\USERS")[formats::users_record::SIZE + usr::SECURITY_LEVEL.offset],
                  20);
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
         [](ConsoleCall& c) { std::remove(c.board.host_path("PCB\\LEVELS").c_str()); }, "$door.err",
         ") " + NAME + " in Quizzel 3.40 of 04-01-91\r\n Error: [20,000] Can't open: C:\\PCB\\LEVELS\r\n"},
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

// A symbolic link planted under the door's temporary name for PCBOARD.SYS, pointing out of the
// board: the door writes nothing through it, wherever it points (a file of someone else's, a
// directory, nothing), and hands PCBOARD.SYS back whole in its own place.
TEST(RemoteConsole, LinkUnderTheTemporaryNameIsNeverWrittenThrough)
{
    struct Case {
        const char* name;
        bool directory;
        bool dangling;
    };
    const Case cases[] = {{"a file", false, false}, {"a directory", true, false}, {"nothing", false, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ConsoleCall call(2);
        std::string target = call.board.work_dir() + "/target";
        if (c.directory) {
            mkdir(target.c_str(), 0755);
        } else if (!c.dangling) {
            fixtures::write_host_file(target, "someone else's file\n");
        }
        ASSERT_EQ(symlink(target.c_str(), call.board.host_path("PCB\\PCBOARD.$$$").c_str()), 0);
        e2e::Result r = call.go(COMPLETE);
        ASSERT_EQ(r.exit_code, 0) << r.screen_text();
        struct stat info {};
        if (c.dangling) {
            EXPECT_NE(lstat(target.c_str(), &info), 0);
        } else if (!c.directory) {
            EXPECT_EQ(fixtures::read_host_file(target), "someone else's file\n");
        }
        EXPECT_NE(lstat(call.board.host_path("PCB\\PCBOARD.$$$").c_str(), &info), 0);
        std::string sys_out = call.board.read_host_file("PCB\\PCBOARD.SYS");
        EXPECT_EQ(sys_out.size(), call.sys_in.size());
        EXPECT_EQ(formats::int16_at(sys_out, sys::MINUTES_ALLOWED), 60);
    }
}

// ---- A power cut at any write ------------------------------------------------------------

const std::string STARS(62, '*');

// The system calls by which the door changes a file: each call of each is a kill point.
const char* const CHANGING_CALLS[] = {"write",    "ftruncate", "fallocate", "fsync",   "rename",
                                      "renameat", "renameat2", "unlink",    "unlinkat"};

// The run of the call under strace, killed with SIGKILL when it is about to make its nth call of
// `syscall` (a write to any file of the board's, the screen dump or a line), as a power cut or
// the OOM killer would stop it there.
void kill_at_call(ConsoleCall& call, const std::string& strace, const std::string& syscall, int n)
{
    call.run.program = strace;
    call.run.args = {"-f",        "-qq", "-o",
                     "/dev/null", "-e",  "inject=" + syscall + ":signal=KILL:when=" + std::to_string(n),
                     QUIZZEL_BIN};
    call.run.args.insert(call.run.args.end(), REMOTE_RUN.begin(), REMOTE_RUN.end());
    // A sanitizer build's leak check cannot run under a tracer, and ends the run with 1.
    call.run.env.emplace_back("ASAN_OPTIONS", "detect_leaks=0");
}

std::size_t count_of(const std::string& text, const std::string& part)
{
    std::size_t n = 0;
    for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
    return n;
}

// Runs the call (a fresh one, set up by `prepare`, the keys typed) killed before each of its
// changes to a file in turn (each call of each of CHANGING_CALLS), until a run gets through
// them all and ends with `last_exit`; `check` then looks at the board of each killed call (set
// for a run of the door itself). The kill points.
int kill_at_each_change(const std::function<void(ConsoleCall&)>& prepare, const std::string& keys, int last_exit,
                        const std::function<void(ConsoleCall&)>& check)
{
    std::string strace = e2e::tracer();
    int kills = 0;
    for (const char* syscall : CHANGING_CALLS) {
        for (int n = 1; n < 1000; ++n) {
            SCOPED_TRACE(std::string("killed at ") + syscall + " #" + std::to_string(n));
            ConsoleCall call(2);
            prepare(call);
            kill_at_call(call, strace, syscall, n);
            e2e::Result r = call.go(keys);
            if (r.signal != SIGKILL) {
                EXPECT_EQ(r.exit_code, last_exit) << r.screen_text();
                break;  // the call made fewer: every point has been tried
            }
            ++kills;
            call.run.program.clear();
            call.run.args = REMOTE_RUN;
            call.run.env.pop_back();
            check(call);
        }
    }
    return kills;
}

// The caller log holds the lines it had and whole lines after them.
void expect_whole_log_lines(const ConsoleCall& call, const std::string& log_in)
{
    std::string log = call.board.read_host_file("PCB\\CALLER");
    EXPECT_EQ(log.substr(0, log_in.size()), log_in);
    EXPECT_EQ(log.size() % 64, 0u) << log;
}

// The door killed before each of its changes to a file in turn, until a run gets through them
// all. Whatever the point, each file holds every record whole or not at all: the answers file its
// earlier text (here a record torn by another program) or that and the whole new record, the
// caller log only whole lines, USERS and PCBOARD.SYS the BBS's bytes or the door's. The next
// caller's call then completes, its record on a line of its own, and leaves no half-made
// PCBOARD.$$$ behind.
TEST(RemoteConsole, PowerCutAtAnyWriteLeavesEveryRecordWholeOrAbsent)
{
    if (e2e::tracer().empty()) GTEST_SKIP() << "strace is not installed or may not trace here";
    const std::string torn = STARS + "\r\nFrom: EARLIER CALLER, 03-31-91 (10:00)\r\nQ: Do you run a board of your own";
    const std::string log_in = fixtures::caller_log_line("      earlier line");
    const std::string record_start = "\r\n" + STARS + "\r\nFrom: JOHN SMITH, ";
    const std::size_t questions = 7;  // the sample's question lines
    auto prepare = [&](ConsoleCall& call) {
        call.board.write_host_file("QUIZ\\ANSWERS.TXT", torn);
        call.board.write_host_file("PCB\\CALLER", log_in);
    };
    auto check = [&](ConsoleCall& call) {
        std::string answers = call.board.read_host_file("QUIZ\\ANSWERS.TXT");
        if (answers != torn) {
            EXPECT_EQ(answers.substr(0, torn.size() + record_start.size()), torn + record_start) << answers;
            EXPECT_EQ(count_of(answers, "\r\nQ: "), questions + 1);
            EXPECT_TRUE(answers.ends_with("A: More doors\r\n")) << answers;
        }
        expect_whole_log_lines(call, log_in);
        std::string raised = call.users_in;
        raised[formats::users_record::SIZE + usr::SECURITY_LEVEL.offset] = 20;
        std::string users = call.board.read_host_file("PCB\\USERS");
        EXPECT_TRUE(users == call.users_in || users == raised);
        std::string sys_out = call.board.read_host_file("PCB\\PCBOARD.SYS");
        EXPECT_EQ(sys_out.size(), call.sys_in.size());
        EXPECT_EQ(sys_out.substr(sys::CONFERENCE_NUMBER.offset + 2),
                  call.sys_in.substr(sys::CONFERENCE_NUMBER.offset + 2));

        // The next call, on what the cut left.
        call.board.write_host_file("PCB\\PCBOARD.SYS", call.sys_in);
        e2e::Result next = call.go(COMPLETE);
        ASSERT_EQ(next.exit_code, 0) << next.screen_text();
        std::string after = call.board.read_host_file("QUIZ\\ANSWERS.TXT");
        std::string added = after.substr(std::min(after.size(), answers.size()));
        EXPECT_EQ(after.substr(0, answers.size()), answers);
        EXPECT_TRUE(added.starts_with(answers == torn ? record_start : record_start.substr(2))) << after;
        EXPECT_EQ(count_of(added, "\r\nQ: "), questions);
        EXPECT_TRUE(after.ends_with("A: More doors\r\n"));
        EXPECT_FALSE(call.board.host_file_exists("PCB\\PCBOARD.$$$"));
    };
    int kills = kill_at_each_change(prepare, COMPLETE, 0, check);
    std::printf("kill points tried on a whole call: %d\n", kills);
    EXPECT_GE(kills, 20);
}

// The same on the fatal path (the security-level file is missing): "$door.err" holds its earlier
// text (an entry torn by another program) or that and the whole new entry of two lines, on a
// line of its own; the caller log only whole lines; USERS and PCBOARD.SYS as the BBS left them.
TEST(RemoteConsole, PowerCutOnTheFatalPathLeavesTheErrorLogEntryWholeOrAbsent)
{
    if (e2e::tracer().empty()) GTEST_SKIP() << "strace is not installed or may not trace here";
    const std::string torn = "03-31-91 10:00 (1) EARLIER CALLER in Quizzel 3.40 of 04-01-91\r\n Error: [108] Can";
    const std::string log_in = fixtures::caller_log_line("      earlier line");
    auto prepare = [&](ConsoleCall& call) {
        std::remove(call.board.host_path("PCB\\LEVELS").c_str());
        call.board.write_host_file("$door.err", torn);
        call.board.write_host_file("PCB\\CALLER", log_in);
    };
    auto check = [&](ConsoleCall& call) {
        std::string err = call.board.read_host_file("$door.err");
        if (err != torn) {
            std::string added = err.substr(std::min(err.size(), torn.size()));
            EXPECT_EQ(err.substr(0, torn.size()), torn);
            EXPECT_TRUE(added.starts_with("\r\n")) << err;
            EXPECT_TRUE(added.ends_with(
                " JOHN SMITH in Quizzel 3.40 of 04-01-91\r\n Error: [20,000] Can't open: C:\\PCB\\LEVELS\r\n"))
                << err;
            EXPECT_EQ(count_of(added, "\r\n"), 3u) << err;
        }
        expect_whole_log_lines(call, log_in);
        EXPECT_EQ(call.board.read_host_file("PCB\\USERS"), call.users_in);
        EXPECT_EQ(call.board.read_host_file("PCB\\PCBOARD.SYS"), call.sys_in);
    };
    int kills = kill_at_each_change(prepare, std::string(COMPLETE) + "\r", 99, check);
    std::printf("kill points tried on a fatal end: %d\n", kills);
    EXPECT_GE(kills, 20);
}

}  // namespace
