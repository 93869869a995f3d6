// The four-line questionnaire configuration.
#include <gtest/gtest.h>

#include <string>

#include "app/questionnaire.h"
#include "app/quiz_state.h"
#include "fixtures/door_test.h"
#include "kit/door_state.h"
#include "kit/lifecycle/startup.h"
#include "pc/boot.h"
#include "pc/clock.h"

namespace {

class Config : public fixtures::DoorTest {
protected:
    // The file is written before the door starts, and its name reaches the door as the first boot
    // parameter. May be called repeatedly in one test, as each call boots afresh.
    void read(const std::string& content)
    {
        write_host_file("QUIZZEL.CNF", content);
        start();
        read_questionnaire_config();
    }
    void start()
    {
        boot({"C:\\QUIZZEL.CNF", "C:\\PCB", "LOCAL"});
        kit_startup();
    }
    // The runtime-error path ends the run; its report lands in $door.err.
    void expect_runtime_error(const std::string& content, const std::string& report)
    {
        // Empty content writes no file at all, which is how the missing file is tested; an empty
        // file that exists has to go through read() instead.
        if (!content.empty()) write_host_file("QUIZZEL.CNF", content);
        start();
        pc::set_clock_step(200);  // the fatal path's pause passes at once
        expect_fatal([] { read_questionnaire_config(); }, report);
    }
};

TEST_F(Config, FourLines)
{
    struct Case {
        const char* name;
        std::string content;
        std::string line1;
        std::string script;
        std::string answers;
        std::int16_t level;
    };
    // 3 + 67 makes 70 characters. The script path keeps the first 64, and the six left over must
    // not run on into the answers path, which is still A.
    const std::string long_path = "C:\\" + std::string(67, 'S');
    const Case cases[] = {
        {"plain", "INTERRUPT\r\nC:\\QUIZ\\S.QUZ\r\nC:\\QUIZ\\A.TXT\r\n20\r\n", "INTERRUPT", "C:\\QUIZ\\S.QUZ",
         "C:\\QUIZ\\A.TXT", 20},
        {"kept as typed", " bios \r\nscript.quz\r\n answers \r\n-5\r\n", " bios ", "script.quz", " answers ", -5},
        {"comment after the level", "I\r\nS\r\nA\r\n20  and a comment\r\n", "I", "S", "A", 20},
        {"three lines", "I\r\nS\r\nA\r\n", "I", "S", "A", 0},
        {"level on line five", "I\r\nS\r\nA\r\n\r\n  30\r\n", "I", "S", "A", 30},
        {"no line ends at all", "I", "I", "", "", 0},
        {"empty file", "", "", "", "", 0},
        {"70-character script path", "I\r\n" + long_path + "\r\nA\r\n1\r\n", "I", long_path.substr(0, 64), "A", 1},
    };
    // The level is read as a number, not as a line: blanks and line ends before it are passed
    // over, so an empty fourth line leads on to the 30 on line five, and reading stops at the
    // blank after 20. With nothing left to read it is 0.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // quiz is shared by all the cases. Without this reset, the level 20 of one case could
        // remain in the next and hide a field that was never set.
        quiz = QuizState{};
        read(c.content);
        EXPECT_EQ(quiz.config_line1, c.line1);
        EXPECT_EQ(quiz.script_file, c.script);
        EXPECT_EQ(quiz.answers_file, c.answers);
        EXPECT_EQ(quiz.upgrade_level, c.level);
    }
}

// Text after a number is ignored, but text in place of one ends the run, so a mistyped level is
// never taken as 0.
TEST_F(Config, WordInsteadOfALevelIsARuntimeError)
{
    expect_runtime_error("I\r\nS\r\nA\r\ntwenty\r\n", "Runtime error: 106");
}

// A level must fit the 16-bit field: 70000 would otherwise wrap to 4464.
TEST_F(Config, LevelOutOfRangeIsARuntimeError)
{
    expect_runtime_error("I\r\nS\r\nA\r\n70000\r\n", "Runtime error: 106");
}

// Only the start of the report is given, so no particular error number is asked for.
TEST_F(Config, MissingFileIsARuntimeError) { expect_runtime_error("", "Runtime error: "); }

}  // namespace
