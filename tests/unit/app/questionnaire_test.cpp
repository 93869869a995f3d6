// The questionnaire run at the console: a script, keys typed at the local keyboard, and what
// the caller saw captured through the file-out copy (everything sent to the caller).
#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>

#include "app/questionnaire.h"
#include "app/quiz_state.h"
#include "fixtures/door_test.h"
#include "fixtures/full_disk.h"
#include "fixtures/host_files.h"
#include "fixtures/locking_peer.h"
#include "kit/door_state.h"
#include "kit/dos/text_file.h"
#include "kit/lifecycle/startup.h"
#include "kit/output/output_core.h"
#include "pc/boot.h"
#include "pc/clock.h"
#include "pc/files.h"
#include "pc/keyboard.h"

namespace {

const std::string HEADER = "Survey\r\nline 2\r\nline 3\r\nline 4\r\nline 5\r\n";
const std::string STARS = "**************************************************************";

class Questionnaire : public fixtures::DoorTest {
protected:
    Questionnaire() : DoorTest("quiz-test") {}

    void SetUp() override
    {
        boot({"CFG", "C:\\", "LOCAL"});
        kit_startup();
        pc::set_clock(1991, 4, 1, 14, 7, 0);
        pc::set_clock_step(1000);  // every idle call is a second: time-outs come quickly
        door.config.keyboard_timeout = 1;
        door.sys.set_text(SYS_DISPLAY_FLAG, " 0");
        door.sys.user_name = "JOHN SMITH";
        start_file_out_capture(true);
        ASSERT_TRUE(door.out.file_out_open);
    }

    void script(const std::string& body) { write_host_file("SCRIPT.TXT", HEADER + body); }

    // Runs the questionnaire with the keys typed; answers what the caller saw.
    std::string run(const std::string& keys)
    {
        pc::keyboard_push(keys);
        run_questionnaire("C:\\SCRIPT.TXT", "C:\\ANSWERS.TXT");
        return file_out_captured();
    }

    std::string answers() { return read_host_file("ANSWERS.TXT"); }

    // "<prefix>1" to "<prefix>n", each followed by `end`: question lines, or answers typed.
    static std::string numbered(const std::string& prefix, int n, const char* end)
    {
        std::string lines;
        for (int i = 1; i <= n; ++i) lines += prefix + std::to_string(i) + end;
        return lines;
    }
    // Keys typed from an input file (the sysop's Alt-I): more than the key buffer holds.
    void type_from_file(const std::string& keys)
    {
        write_host_file("KEYS.TXT", keys);
        assign_text(door.input.input_file, "C:\\KEYS.TXT");
        ASSERT_EQ(text_reset(door.input.input_file), 0);
        door.input.input_file_open = true;
    }
};

TEST_F(Questionnaire, CompletedScriptIsAppendedRecordForRecord)
{
    script(";Tell us about you\r\n"
           "\\###-####\r\n"
           "What is your phone number?\r\n"
           "How did you hear about us? @USER@\r\n"
           "\r\n");
    std::string seen = run("y\r5551234\r555-1234\ra friend\r\r");

    EXPECT_TRUE(quiz.completed);
    EXPECT_EQ(quiz.answer_count, 3);
    EXPECT_NE(seen.find("  Survey\r\n"), std::string::npos);
    EXPECT_NE(seen.find("  Tell us about you\r\n"), std::string::npos);
    EXPECT_NE(seen.find(" (--------)\r\n"), std::string::npos);  // template width 8
    EXPECT_NE(seen.find("  Invalid response - Please re-enter!"), std::string::npos);
    EXPECT_NE(seen.find("Questionnaire Information Saved ..."), std::string::npos);
    // The question with a macro is shown expanded, written as read.
    EXPECT_NE(seen.find("How did you hear about us? JOHN SMITH"), std::string::npos);
    EXPECT_EQ(answers(), STARS + "\r\n"
                                 "From: JOHN SMITH, 04-01-91 (14:07)\r\n"
                                 "Q: What is your phone number?\r\n"
                                 "A: 555-1234\r\n"
                                 "Q: How did you hear about us? @USER@\r\n"
                                 "A: a friend\r\n"
                                 "Q: \r\n"
                                 "A: \r\n");
}

TEST_F(Questionnaire, RecordGoesAfterTheLastOneOverAnEndOfFileMark)
{
    script("Name?\r\n");
    write_host_file("ANSWERS.TXT", "old record\r\n\x1a");
    run("y\rBob\r");
    EXPECT_EQ(answers(), "old record\r\n" + STARS + "\r\nFrom: JOHN SMITH, 04-01-91 (14:07)\r\nQ: Name?\r\nA: Bob\r\n");
}

// The script is read for the question lines before the answers file is opened: its lock,
// which holds every other node's record off, is never held while the script is read.
bool answers_locked = false;
int script_reads_under_lock = 0;
int lock_call(int fd, int command, struct flock* lock)
{
    int result = ::fcntl(fd, command, lock);
    if ((command == F_OFD_SETLK || command == F_OFD_SETLKW || command == F_SETLK || command == F_SETLKW) &&
        lock->l_type == F_WRLCK && result == 0)
        answers_locked = true;
    return result;
}
long read_call(int fd, void* buffer, unsigned long count)
{
    long n = ::read(fd, buffer, count);
    if (answers_locked && n > 0 &&
        std::string_view(static_cast<char*>(buffer), n).find(";info") != std::string_view::npos)
        ++script_reads_under_lock;
    return n;
}

TEST_F(Questionnaire, AnswersFileIsLockedOnlyWhileTheRecordIsAppended)
{
    std::string info;
    while (info.size() < 40000) info += ";information, read in many blocks\r\n";
    script("First?\r\n" + info + "Second?\r\n" + info);
    answers_locked = false;
    script_reads_under_lock = 0;
    pc::host_calls().fcntl_lock = lock_call;
    pc::host_calls().read = read_call;
    pc::keyboard_push("y\rone\rtwo\r");
    run_questionnaire("C:\\SCRIPT.TXT", "C:\\ANSWERS.TXT");
    pc::reset_host_calls();
    EXPECT_TRUE(answers_locked);
    EXPECT_EQ(script_reads_under_lock, 0);
    EXPECT_EQ(answers(),
              STARS + "\r\nFrom: JOHN SMITH, 04-01-91 (14:07)\r\nQ: First?\r\nA: one\r\nQ: Second?\r\nA: two\r\n");
}

TEST_F(Questionnaire, DeclinedConsentSavesNothing)
{
    script("Name?\r\n");
    std::string seen = run("\r");  // Enter means No
    EXPECT_FALSE(quiz.completed);
    EXPECT_NE(seen.find("  Complete the script questionnaire:"), std::string::npos);
    EXPECT_NE(seen.find("(Enter)=no? "), std::string::npos);
    EXPECT_EQ(seen.find("Name?"), std::string::npos);
    EXPECT_EQ(answers(), "");
}

TEST_F(Questionnaire, MissingScriptShowsNothing)
{
    std::string seen = run("y\r");
    EXPECT_FALSE(quiz.completed);
    EXPECT_EQ(seen, "");
}

TEST_F(Questionnaire, TenthInvalidAnswerAbortsTheScript)
{
    // Nine invalid answers spread over two questions, then the tenth.
    script("\\#\r\nFirst?\r\n\\#\r\nSecond?\r\n");
    std::string seen = run("y\rx\rx\rx\rx\r1\rx\rx\rx\rx\rx\rx\r");
    EXPECT_FALSE(quiz.completed);
    EXPECT_NE(seen.find("  Too many invalid responses!  Script aborted ..."), std::string::npos);
    EXPECT_EQ(answers(), "");
}

TEST_F(Questionnaire, OnlyTheFirstTwoHundredQuestionsAreAsked)
{
    script(numbered("Q", 250, "\r\n"));
    type_from_file("y\r" + numbered("a", 200, "\r"));
    std::string seen = run("");

    EXPECT_TRUE(quiz.completed);
    EXPECT_EQ(quiz.answer_count, 200);
    EXPECT_EQ(seen.find("Q201"), std::string::npos);
    std::string a = answers();
    EXPECT_NE(a.find("Q: Q200\r\nA: a200\r\nQ: Q201\r\nA: \r\n"), std::string::npos);
    EXPECT_NE(a.find("Q: Q250\r\nA: \r\n"), std::string::npos);
}

// More question lines than a 16-bit count holds: every one is written with its answer or an
// empty one, and the record ends whole.
TEST_F(Questionnaire, ScriptOfMoreThan32767QuestionsIsWrittenWhole)
{
    constexpr int QUESTIONS = 33000;
    script(numbered("Q", QUESTIONS, "\r\n"));
    type_from_file("y\r" + numbered("a", 200, "\r"));
    std::string seen = run("");

    EXPECT_TRUE(quiz.completed);
    EXPECT_NE(seen.find("Questionnaire Information Saved ..."), std::string::npos);
    std::string a = answers();
    std::string expected = STARS + "\r\nFrom: JOHN SMITH, 04-01-91 (14:07)\r\n";
    for (int i = 1; i <= QUESTIONS; ++i)
        expected += "Q: Q" + std::to_string(i) + "\r\nA: " + (i <= 200 ? "a" + std::to_string(i) : "") + "\r\n";
    EXPECT_EQ(a.size(), expected.size());
    EXPECT_TRUE(a == expected);
}

// The script's own buffer gives every line as a stream's 128 bytes do, wherever the lines, their
// ends and a Ctrl-Z fall against the edges of either: random texts of short and long lines with
// every kind of line end, read as the runner reads them.
TEST_F(Questionnaire, ScriptLinesReadAsThroughAPlainStream)
{
    const char* const ends[] = {"\r\n", "\n", "\r", ""};
    const std::string odd_bytes = std::string("\0\t\x1b\xe3\xff", 5);
    std::mt19937 random(4);
    for (int round = 0; round < 30; ++round) {
        std::string text;
        while (text.size() < 15000) {
            std::size_t length = random() % 8 == 0 ? random() % 5000 : random() % 140;
            for (std::size_t i = 0; i < length; ++i)
                text += random() % 50 == 0 ? odd_bytes[random() % odd_bytes.size()]
                                           : static_cast<char>(' ' + random() % 95);
            text += ends[random() % 4];
        }
        if (round % 3 == 0) text.insert(random() % text.size(), "\x1a");
        write_host_file("SCRIPT.TXT", text);
        quiz.script_file = "C:\\SCRIPT.TXT";

        TextFile plain, script;
        assign_text(plain, quiz.script_file);
        ASSERT_EQ(text_reset(plain), 0);
        ASSERT_EQ(open_script(script), 0);
        int line = 0;
        while (!text_eof(plain)) {
            ++line;
            ASSERT_FALSE(text_eof(script)) << "round " << round << ", line " << line;
            BoundedString<128> expected, got;
            ASSERT_EQ(text_readln(plain, expected), 0);
            ASSERT_EQ(text_readln(script, got), 0);
            ASSERT_EQ(got.str(), expected.str()) << "round " << round << ", line " << line;
        }
        EXPECT_TRUE(text_eof(script)) << "round " << round;
        EXPECT_EQ(text_close(plain), 0);
        EXPECT_EQ(text_close(script), 0);
    }
}

// Nothing is claimed that was not saved.
TEST_F(Questionnaire, UnwritableAnswersFileIsSkippedAndNotClaimed)
{
    script("Name?\r\n");
    pc::keyboard_push("y\rBob\r");
    run_questionnaire("C:\\SCRIPT.TXT", "C:\\NO\\SUCH\\DIR\\ANSWERS.TXT");
    EXPECT_TRUE(quiz.completed);  // the upgrade still follows
    EXPECT_EQ(file_out_captured().find("Questionnaire Information Saved ..."), std::string::npos);
}

// Another node holds the answers file far longer than an append takes: the door waits for the
// DOS layer's retries only, then goes on without the record, and claims nothing.
TEST_F(Questionnaire, AnswersFileHeldElsewhereIsWaitedForOnlyThroughTheRetries)
{
    script("Name?\r\n");
    write_host_file("ANSWERS.TXT", "old record\r\n");
    door.dos.retry_count = 1;
    fixtures::LockingPeer peer(host_path("ANSWERS.TXT"), 0, 0);
    std::string seen = run("y\rBob\r");
    EXPECT_TRUE(quiz.completed);
    EXPECT_EQ(answers(), "old record\r\n");
    EXPECT_EQ(seen.find("Questionnaire Information Saved ..."), std::string::npos);
    EXPECT_NE(seen.find(" DOS error [ACCESS DENIED] on file [C:\\ANSWERS.TXT] during [LSEEK]"), std::string::npos);
}

// The disk of the answers file fills up half-way through the record: the write failure ends
// the run as an I/O error, the file holds the records before it and not a byte of this one, and
// the caller was never told it was saved.
TEST_F(Questionnaire, FullDiskLeavesNoPartOfTheRecordAndClaimsNothing)
{
    script(numbered("Question number ", 30, "?\r\n"));
    const std::string before = "old record\r\n";
    write_host_file("ANSWERS.TXT", before);
    type_from_file("y\r" + numbered("answer ", 30, "\r"));
    fixtures::fill_disk_of(host_path("ANSWERS.TXT"), before.size() + 500);

    EXPECT_EXIT(run(""), ::testing::ExitedWithCode(99), "");
    EXPECT_EQ(answers(), before);
    EXPECT_EQ(read_host_file("CAPTURE.OUT").find("Questionnaire Information Saved ..."), std::string::npos);
    EXPECT_NE(read_host_file("$door.err").find("Runtime error: 101"), std::string::npos);
}

TEST_F(Questionnaire, TimeOutWhileAnsweringLeavesItIncomplete)
{
    script("Name?\r\nCity?\r\n");
    run("y\rBo");  // then nothing: the keyboard time-out ends the call
    EXPECT_TRUE(door.life.forced_logoff);
    EXPECT_FALSE(quiz.completed);
    EXPECT_EQ(answers(), "");
}

struct TemplateCase {
    const char* response_template;
    const char* answer;
    bool accepted;
    const char* message;  // the one message shown before "Invalid response", if any
};

const TemplateCase TEMPLATE_CASES[] = {
    {"\\###-####", "555-1234", true, nullptr},
    {"\\###-####", "5551234", false, nullptr},
    {"\\####", "12", false, "  Response must be 0-9 instead of ~!"},
    {"\\$$$", "AB", false, "  Response required at column 3!"},
    {"\\?", "y", true, nullptr},
    {"\\?", "m", false, "  Please begin response with Y or N!"},
    {"\\?__", "yes", true, nullptr},
    {"\\ABC", "abc", true, nullptr},
    {"\\_$", "X", false, "  Response required at column 2!"},
    {"\\", "", true, nullptr},
    {"", "anything at all", true, nullptr},
};

TEST_F(Questionnaire, ResponseTemplates)
{
    for (const auto& c : TEMPLATE_CASES) {
        SCOPED_TRACE(std::string(c.response_template) + " / " + c.answer);
        quiz.invalid_responses = 0;
        restart_file_out_capture(true);
        EXPECT_EQ(check_response(c.answer, c.response_template), c.accepted);
        std::string seen = file_out_captured();
        std::string expected;
        if (c.message) expected += std::string(c.message) + "\r\n";
        if (!c.accepted) expected += "  Invalid response - Please re-enter!\r\n\r\n";
        EXPECT_EQ(seen, expected);
    }
}

TEST_F(Questionnaire, LongTemplateEndsItsCheck)
{
    std::string t = "\\" + std::string(127, '_');
    EXPECT_TRUE(check_response("short", BoundedString<128>(t)));
}

}  // namespace
