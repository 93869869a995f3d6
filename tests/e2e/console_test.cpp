// The sysop's terminal: a pty of a chosen size as the door's console, as a sysop runs the
// door in a terminal window. The status rows stay on the terminal's last two rows whatever
// its size, a resize is redrawn, a terminal too small says so, the function and editing
// keys of xterm, the Linux console and rxvt all act, and a terminal that stops reading
// never holds up the call.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "fixtures/e2e_run.h"

namespace {

const std::vector<std::string> LOCAL_RUN = {"C:\\QUIZZEL.CNF", "C:\\PCB", "LOCAL"};
const char* const CONSENT = "Complete the script questionnaire";
const char* const BANNER = "Quizzel 1.1 04-01-91";
// Parts of the two status rows of page 0.
const char* const STATUS_1 = "(Local)  - CONSOLE";
const char* const STATUS_2 = "(Home)=Help";

struct LocalRun {
    explicit LocalRun(int rows, int columns)
    {
        board.copy_example();
        run.args = LOCAL_RUN;
        run.env = {{"PC_CLOCK", "1991-04-01 14:00:00"}};
        run.console.emplace();
        run.console->rows = rows;
        run.console->columns = columns;
    }
    e2e::Board board;
    e2e::Run run;
};

bool blank_rows(const fixtures::TerminalGrid& grid, int from, int to)
{
    for (int row = from; row <= to; ++row)
        if (!grid.row(row).empty()) return false;
    return true;
}

// What a terminal of each size shows at the consent question: the status rows at its
// bottom, the window's last row (the question) right above them or, on a taller terminal,
// where it is on the PC's screen, with blank rows between.
TEST(Console, StatusRowsAreTheTerminalsLastTwo)
{
    struct Case {
        int rows, columns;
        int question_row;  // from 0
        int banner_row;
    } cases[] = {
        {24, 80, 21, 13},  // the PC screen's top row is not shown
        {25, 80, 22, 14},  // the PC screen itself
        {30, 80, 22, 14},
        {40, 100, 22, 14},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.columns) + "x" + std::to_string(c.rows));
        LocalRun local(c.rows, c.columns);
        local.run.console->steps = {{e2e::shows_at(c.rows - 1, STATUS_2)}, {e2e::shows(CONSENT), 0, 0, "N\r"}};
        e2e::Result r = e2e::run_quizzel(local.board, local.run);
        ASSERT_EQ(r.exit_code, 0) << r.screen_text();
        ASSERT_EQ(r.console_at.size(), 2u);
        const fixtures::TerminalGrid& shown = r.console_at[1];
        EXPECT_NE(shown.row(c.rows - 2).find(STATUS_1), std::string::npos) << shown.text();
        EXPECT_NE(shown.row(c.rows - 1).find(STATUS_2), std::string::npos) << shown.text();
        EXPECT_NE(shown.row(c.question_row).find(CONSENT), std::string::npos) << shown.text();
        EXPECT_EQ(shown.row(c.banner_row), BANNER) << shown.text();
        EXPECT_TRUE(blank_rows(shown, c.question_row + 1, c.rows - 3)) << shown.text();
        EXPECT_TRUE(shown.cursor_visible());
        EXPECT_EQ(shown.cursor_row(), c.question_row);
        // Given back: the sysop's own screen, the modes as they were.
        EXPECT_FALSE(r.console_end.alternate_screen());
        EXPECT_TRUE(r.console_modes_restored);
    }
}

TEST(Console, ResizeRedrawsAndATooSmallTerminalSaysSo)
{
    LocalRun local(24, 80);
    local.run.console->steps = {
        {e2e::shows_at(23, STATUS_2), 40, 100},
        {e2e::shows_at(39, STATUS_2), 20, 70},
        {e2e::shows("Terminal too small"), 30, 80},
        {e2e::shows_at(29, STATUS_2), 0, 0, "N\r"},
    };
    e2e::Result r = e2e::run_quizzel(local.board, local.run);
    ASSERT_EQ(r.exit_code, 0) << r.screen_text();
    ASSERT_EQ(r.console_at.size(), 4u);

    const fixtures::TerminalGrid& tall = r.console_at[1];
    EXPECT_NE(tall.row(38).find(STATUS_1), std::string::npos) << tall.text();
    EXPECT_NE(tall.row(22).find(CONSENT), std::string::npos) << tall.text();
    EXPECT_TRUE(blank_rows(tall, 23, 37)) << tall.text();

    const fixtures::TerminalGrid& small = r.console_at[2];
    EXPECT_EQ(small.row(0), "Terminal too small: 70 x 20.");
    EXPECT_EQ(small.row(1), "The local screen needs 80 x 24 or more.");
    EXPECT_EQ(small.row(2), "Enlarge the terminal to see it.");
    EXPECT_TRUE(blank_rows(small, 3, 19)) << small.text();
    EXPECT_FALSE(small.cursor_visible());

    // Large enough again: the whole screen, drawn afresh.
    const fixtures::TerminalGrid& again = r.console_at[3];
    EXPECT_NE(again.row(28).find(STATUS_1), std::string::npos) << again.text();
    EXPECT_NE(again.row(22).find(CONSENT), std::string::npos) << again.text();
    EXPECT_EQ(again.row(14), BANNER) << again.text();
    EXPECT_EQ(again.row_of("Terminal too small"), -1);
    EXPECT_TRUE(again.cursor_visible());
}

// The whole questionnaire from the sysop's keys, as each terminal sends them: Home and PgDn
// page the status line, Shift-F1, Shift-F3 and Shift-F10 type the sysop's macros as
// answers, Alt-N sets the sysop flag, and the last answer is typed.
TEST(Console, KeysOfEachTerminal)
{
    struct Keys {
        const char* terminal;
        const char* term;
        const char* home;
        const char* page_down;
        const char* shift_f1;
        const char* shift_f3;
        const char* shift_f10;
        const char* alt_n;
    } terminals[] = {
        {"xterm", "xterm-256color", "\x1b[H", "\x1b[6~", "\x1b[1;2P", "\x1b[1;2R", "\x1b[21;2~", "\x1bn"},
        {"xterm, application mode, 8-bit meta", "xterm", "\x1bOH", "\x1b[6~", "\x1bO2P", "\x1bO2R", "\x1b[21;2~",
         "\xee"},
        {"Linux console", "linux", "\x1b[1~", "\x1b[6~", "\x1b[23~", "\x1b[25~", "\x1b[34~", "\x1bn"},
        {"rxvt", "rxvt-unicode-256color", "\x1b[7~", "\x1b[6~", "\x1b[23~", "\x1b[25~", "\x1b[34~", "\x1bn"},
    };
    for (const Keys& k : terminals) {
        SCOPED_TRACE(k.terminal);
        LocalRun local(24, 80);
        local.run.env.push_back({"TERM", k.term});
        // The key wait redraws page 0 of the status line every few seconds: a clock a
        // thousand times slower keeps the page a key chose on show on a slow machine.
        local.run.env.push_back({"PC_CLOCK_RATE", "0.001"});
        local.board.set_line("PCB\\PCBOARD.DAT", 97, "Y");      // Shift-F1
        local.board.set_line("PCB\\PCBOARD.DAT", 99, "y");      // Shift-F3
        local.board.set_line("PCB\\PCBOARD.DAT", 106, "1985");  // Shift-F10
        local.run.console->steps = {
            {e2e::shows(CONSENT), 0, 0, k.home},
            {e2e::shows_at(22, "Alt-  N=Next  X=Exit"), 0, 0, k.page_down},
            {e2e::shows_at(22, "P/W: ************"), 0, 0, k.shift_f1},
            {e2e::shows("faster than 2400"), 0, 0, k.shift_f3},
            {e2e::shows("four digits"), 0, 0, k.shift_f10},
            {e2e::shows("board of your own"), 0, 0, "no\r"},
            {e2e::shows("voice phone"), 0, 0, "555-555-0123\r"},
            {e2e::shows("handle"), 0, 0, "Sysop\r"},
            {e2e::shows("agree to the rules"), 0, 0, "YES\r"},
            {e2e::shows("like to see"), 0, 0, k.alt_n},
            {e2e::shows_at(22, "Quizzel 14:00N"), 0, 0, "More doors\r"},
        };
        e2e::Result r = e2e::run_quizzel(local.board, local.run);
        ASSERT_EQ(r.exit_code, 0) << r.screen_text();
        EXPECT_EQ(r.console_at.size(), 11u) << r.screen_text();
        EXPECT_TRUE(r.screen_has("Security level upgraded to 20!")) << r.screen_text();
        std::string answers = local.board.read_host_file("QUIZ\\ANSWERS.TXT");
        EXPECT_NE(answers.find("1985"), std::string::npos) << answers;
        EXPECT_NE(answers.find("More doors"), std::string::npos) << answers;
    }
}

// The caller's consent and answers to the sample's questions, all but the last.
const std::vector<e2e::CallerStep> ANSWERS_BUT_THE_LAST = e2e::sample_answers_but_the_last();

// A remote caller on COM1; the sysop's terminal does not read (its buffer is full before
// the door starts), so every write to it would wait.
struct StuckConsoleCall {
    StuckConsoleCall()
    {
        board.copy_example();
        e2e::hand_over_remote_caller(board, "2400", 'Y');
        run.args = {"C:\\QUIZZEL.CNF", "C:\\PCB"};
        run.env = {{"PC_CLOCK", "1991-04-01 14:05:00"}};
        run.console.emplace();
        run.console->reading = false;
    }
    e2e::Board board;
    e2e::Run run;
};

TEST(Console, ATerminalThatDoesNotReadNeverHoldsUpTheCall)
{
    StuckConsoleCall call;
    call.run.caller = ANSWERS_BUT_THE_LAST;
    call.run.caller.push_back({"like to see", "More doors\r"});
    e2e::Result r = e2e::run_quizzel(call.board, call.run);
    ASSERT_FALSE(r.timed_out);
    ASSERT_EQ(r.exit_code, 0) << r.caller_saw;
    EXPECT_EQ(r.steps_done, 8u);
    EXPECT_TRUE(r.caller_saw_text("Returning to system.  Please wait..."));
    // The screen itself was kept all along.
    EXPECT_TRUE(r.screen_has("Returning to system.  Please wait...")) << r.screen_text();
    EXPECT_NE(call.board.read_host_file("QUIZ\\ANSWERS.TXT").find("More doors"), std::string::npos);
    // Once the terminal reads again, it is given back: its own screen, its modes.
    EXPECT_FALSE(r.console_end.alternate_screen()) << r.console_end.text();
    EXPECT_TRUE(r.console_modes_restored);
}

TEST(Console, ATerminalThatReadsAgainIsBroughtUpToDate)
{
    StuckConsoleCall call;
    call.run.caller = ANSWERS_BUT_THE_LAST;
    // The sysop's terminal reads again after the caller's last answer but one; the sysop
    // answers the last question at the keyboard once the terminal shows it.
    call.run.console->steps = {{{}, 0, 0, "", true, ANSWERS_BUT_THE_LAST.size()},
                               {e2e::shows("like to see"), 0, 0, "More doors\r"}};
    e2e::Result r = e2e::run_quizzel(call.board, call.run);
    ASSERT_EQ(r.exit_code, 0) << r.caller_saw;
    ASSERT_EQ(r.console_at.size(), 2u);
    const fixtures::TerminalGrid& shown = r.console_at[1];
    EXPECT_NE(shown.row(22).find("JOHN SMITH"), std::string::npos) << shown.text();
    EXPECT_NE(shown.row(23).find(STATUS_2), std::string::npos) << shown.text();
    EXPECT_NE(shown.text().find("Your handle on other boards"), std::string::npos) << shown.text();
    EXPECT_NE(call.board.read_host_file("QUIZ\\ANSWERS.TXT").find("More doors"), std::string::npos);
    EXPECT_FALSE(r.console_end.alternate_screen());
}

}  // namespace
