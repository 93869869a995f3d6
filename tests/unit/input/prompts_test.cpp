/*
 * Checks the questions put to a caller and the pause between pages of output. A test queues the
 * caller's keys first, then calls the prompt that reads them, and compares the text sent back with
 * the state left in the global door. The field door.out.line_count ties the tests together: it
 * decides whether a pause comes, and the answer sets it to a fresh page, to non-stop or to a stop
 * value that later calls obey. The tables hold typed keys with their results, so a new case is
 * usually one more row.
 */
#include <cctype>

#include "call_fixture.h"
#include "kit/console/local_screen.h"
#include "kit/input/prompts.h"

namespace {

const std::string MORE = "More: (Enter) or (Y)es, (N)o, (NS)non-stop? ";

// The search resumes one character after the last hit, not after its end, so overlapping matches
// count too: "aa" is found twice in "aaa".
std::size_t count_of(const std::string& haystack, std::string_view needle)
{
    std::size_t n = 0;
    for (std::size_t at = haystack.find(needle); at != std::string::npos; at = haystack.find(needle, at + 1)) ++n;
    return n;
}

class Prompts : public CallFixture {
protected:
    // The base set-up runs first, so the page length is written over whatever it leaves. With 23
    // lines to a page, a line count of 24 is the first that pauses.
    void SetUp() override
    {
        CallFixture::SetUp();
        door.user.set_byte(USR_PAGE_LENGTH, 23);
    }
};

struct NonStopCase {
    std::string typed;
    std::string answer;
    bool non_stop;
};

class NonStopSuffix : public Prompts, public ::testing::WithParamInterface<NonStopCase> {};

TEST_P(NonStopSuffix, AnEndingNsIsCutAndMeansNonStop)
{
    const NonStopCase& c = GetParam();
    caller_types(c.typed + "\r");
    prompt_answer("Command?", "");
    EXPECT_EQ(door.input.input_line.str(), c.answer);
    // Comparing two truth values lets the one assertion also catch non-stop being switched on
    // where it should stay off.
    EXPECT_EQ(door.out.line_count == LINE_COUNT_NON_STOP, c.non_stop);
}

// The suffix counts only at the end of the line, after a space or semicolon and some other text:
// "a ns" becomes "A", while "NSA", "A NSX" and a lone "NS" stay whole. A doubled suffix, as in "x
// NS NS", is left whole too and does not switch non-stop on.
INSTANTIATE_TEST_SUITE_P(Table, NonStopSuffix,
                         ::testing::Values(NonStopCase{"a ns", "A", true}, NonStopCase{"A;NS", "A", true},
                                           NonStopCase{"NSA", "NSA", false}, NonStopCase{"A NS B", "A NS B", false},
                                           NonStopCase{"A NSX", "A NSX", false}, NonStopCase{"NS", "NS", false},
                                           NonStopCase{"x NS NS", "X NS NS", false}),
                         [](const ::testing::TestParamInfo<NonStopCase>& info) {
                             // Test names may hold only letters, digits and underscores. The index
                             // keeps them unique, since "A NS" and "A;NS" would both turn into
                             // "A_NS".
                             std::string name;
                             for (char ch : info.param.typed)
                                 name += std::isalnum(static_cast<unsigned char>(ch)) ? ch : '_';
                             return name + "_" + std::to_string(info.index);
                         });

// The echo shows the answer as typed, while the stored line is in upper case.
TEST_F(Prompts, PromptIsYellowQuestionGreenHintAndTheAnswerStays)
{
    caller_types("fred\r");
    prompt_optional("Topic:");
    EXPECT_EQ(caller_received(), "Topic: (Enter)=none? fred\r\n");
    EXPECT_EQ(door.input.input_line, "FRED");
}

// "Q? Hab" is 6 characters and the answer's 2 are added again, so 8 blanks go out between two
// carriage returns. No line feed is sent, so the cursor ends at the start of the same line.
TEST_F(Prompts, PromptInputErasesItsLine)
{
    caller_types("ab\r");
    prompt_input("Q?", "H");
    // Blanks for the line (prompt and answer) plus the answer's length.
    EXPECT_EQ(caller_received(), "Q? Hab\r" + std::string(6 + 2, ' ') + "\r");
    EXPECT_EQ(door.input.input_line, "AB");
    EXPECT_EQ(door.out.line_count, 1);
}

struct YesNoCase {
    const char* name;
    // 1 makes Enter mean yes and 0 makes it mean no; with 7 there is no default and Enter brings
    // the question back.
    std::int16_t default_answer;
    std::string typed;
    std::string first_word;
    int questions;  // how many times the question was asked
};

class YesNo : public Prompts, public ::testing::WithParamInterface<YesNoCase> {};

TEST_P(YesNo, AsksUntilYNOrQ)
{
    const YesNoCase& c = GetParam();
    caller_types(c.typed);
    // A starting value other than zero shows that the prompt leaves the count as it found it, even
    // after asking twice.
    door.input.input_error_count = 4;
    prompt_yes_no("Go on?", c.default_answer);
    EXPECT_EQ(door.input.work_line.str(), c.first_word);
    EXPECT_EQ(count_of(caller_received(), "Go on?"), static_cast<std::size_t>(c.questions));
    EXPECT_EQ(door.input.input_error_count, 4);
    EXPECT_FALSE(door.life.forced_logoff);
}

INSTANTIATE_TEST_SUITE_P(Table, YesNo,
                         ::testing::Values(YesNoCase{"enter_default_yes", 1, "\r", "Y", 1},
                                           YesNoCase{"enter_default_no", 0, "\r", "N", 1},
                                           YesNoCase{"maybe_then_quit", 1, "maybe\rq\r", "Q", 2},
                                           YesNoCase{"yes_with_more_words", 0, "yes please\r", "YES", 1},
                                           YesNoCase{"no_default_asks_again", 7, "\rn\r", "N", 2}),
                         [](const ::testing::TestParamInfo<YesNoCase>& info) { return std::string(info.param.name); });

TEST_F(Prompts, YesNoHintsShowTheDefault)
{
    caller_types("\r\r");
    prompt_yes_no("A?", 0);
    prompt_yes_no("B?", 1);
    std::string seen = caller_received();
    EXPECT_NE(seen.find("A? (Enter)=no? \r\n"), std::string::npos);
    EXPECT_NE(seen.find("B? (Enter)=yes? \r\n"), std::string::npos);
}

// Nine wrong answers and then "y" make ten. The limit goes by the number of answers, so the valid
// tenth does not save the call.
TEST_F(Prompts, TenthAnswerToOneQuestionEndsTheCallEvenWhenValid)
{
    std::string typed;
    for (int i = 0; i < 9; ++i) typed += "m\r";
    caller_types(typed + "y\r");
    prompt_yes_no("Go on?", 0);
    EXPECT_TRUE(door.life.forced_logoff);
    EXPECT_NE(caller_received().find("Excessive Input Errors!"), std::string::npos);
}

// The other side of the limit: eight wrong answers and a valid ninth leave the call up.
TEST_F(Prompts, NineAnswersAreAllowed)
{
    std::string typed;
    for (int i = 0; i < 8; ++i) typed += "m\r";
    caller_types(typed + "y\r");
    prompt_yes_no("Go on?", 0);
    EXPECT_FALSE(door.life.forced_logoff);
}

struct MoreCase {
    const char* name;
    std::string typed;
    bool stop;
    // Afterwards 1 means a new page has begun, 1000 that the output is to stop.
    std::int16_t line_count;
    std::string input_line;  // afterwards
    int prompts;
};

class MoreAnswers : public Prompts, public ::testing::WithParamInterface<MoreCase> {};

TEST_P(MoreAnswers, TheAnswerDecidesWhetherOutputGoesOn)
{
    const MoreCase& c = GetParam();
    // Marker values show what the pause leaves alone. A plain answer must keep both lines; only a
    // command typed at the pause may replace input_line.
    door.input.input_line = "KEPT";
    door.input.work_line = "WORD";
    door.out.line_count = 24;
    caller_types(c.typed);
    EXPECT_EQ(more_prompt(), c.stop);
    EXPECT_EQ(door.out.line_count, c.line_count);
    EXPECT_EQ(door.input.input_line.str(), c.input_line);
    EXPECT_EQ(door.input.work_line, "WORD");
    EXPECT_EQ(count_of(caller_received(), MORE), static_cast<std::size_t>(c.prompts));
}

// A command at the pause stops the output and is handed on in input_line: "r;s" arrives as "R S",
// and "n g" loses its "n" and arrives as "G". Help and an unknown letter ask again, hence two
// prompts.
INSTANTIATE_TEST_SUITE_P(Table, MoreAnswers,
                         ::testing::Values(MoreCase{"enter", "\r", false, 1, "KEPT", 1},
                                           MoreCase{"y", "y\r", false, 1, "KEPT", 1},
                                           MoreCase{"yes", "yes\r", false, 1, "KEPT", 1},
                                           MoreCase{"n", "n\r", true, 1000, "KEPT", 1},
                                           MoreCase{"ns", "ns\r", false, LINE_COUNT_NON_STOP, "KEPT", 1},
                                           MoreCase{"help_then_yes", "?\ry\r", false, 1, "KEPT", 2},
                                           MoreCase{"f_asks_again", "f\r\r", false, 1, "KEPT", 2},
                                           MoreCase{"stacked_command", "r;s\r", true, 1000, "R S", 1},
                                           MoreCase{"no_then_command", "n g\r", true, 1000, "G", 1}),
                         [](const ::testing::TestParamInfo<MoreCase>& info) { return std::string(info.param.name); });

struct PageCase {
    int page_length;
    std::int16_t line_count;
    bool suppress;
    bool pauses;
};

class MorePage : public Prompts, public ::testing::WithParamInterface<PageCase> {};

TEST_P(MorePage, PausesOnlyPastTheEndOfAPage)
{
    const PageCase& c = GetParam();
    door.user.set_byte(USR_PAGE_LENGTH, static_cast<std::uint8_t>(c.page_length));
    door.life.suppress_more = c.suppress;
    door.out.line_count = c.line_count;
    caller_types("\r");
    EXPECT_FALSE(more_prompt());
    EXPECT_EQ(caller_received().find("More:") != std::string::npos, c.pauses);
}

// A pause needs a count above the page length: 23 lines do not pause on a page of 23, but 24 do.
// Lengths 0 and 5 do not pause even at 100, while 6 already does at 7.
INSTANTIATE_TEST_SUITE_P(Table, MorePage,
                         ::testing::Values(PageCase{23, 23, false, false}, PageCase{23, 24, false, true},
                                           PageCase{23, 24, true, false}, PageCase{5, 100, false, false},
                                           PageCase{6, 7, false, true}, PageCase{0, 100, false, false},
                                           PageCase{23, LINE_COUNT_NON_STOP, false, false}),
                         [](const ::testing::TestParamInfo<PageCase>& info) {
                             const PageCase& c = info.param;
                             // A minus sign is not allowed in a test name, so a negative count is
                             // spelt out.
                             return "page" + std::to_string(c.page_length) + "_count" +
                                    (c.line_count < 0 ? "minus" + std::to_string(-c.line_count)
                                                      : std::to_string(c.line_count)) +
                                    (c.suppress ? "_suppressed" : "");
                         });

TEST_F(Prompts, MoreStopsAtOnceAfterAnEarlierNoOrAnAbort)
{
    // 1000 is the count a "no" leaves behind, so further calls keep stopping without asking again.
    for (std::int16_t count : {1000, 1999, 2000, 9000}) {
        door.out.line_count = count;
        EXPECT_TRUE(more_prompt()) << count;
    }
    // 24 would normally bring up the prompt, so here the stop comes from the logoff flag.
    door.out.line_count = 24;
    door.life.forced_logoff = true;
    EXPECT_TRUE(more_prompt());
    EXPECT_EQ(caller_received(), "");
}

TEST_F(Prompts, MoreShowsTimeLeftUnlessLocalRunAndErasesItself)
{
    door.out.line_count = 24;
    caller_types("\r");
    more_prompt();
    std::string seen = take_caller_received();
    EXPECT_EQ(seen.find("(60 left) " + MORE), 0u);
    // The prompt's only question mark is near its end, so this is the index just past its trailing
    // blank. Only Enter was typed, so the erasing carriage return must come next.
    std::size_t answer_end = seen.find("? ") + 2;
    EXPECT_EQ(seen.substr(answer_end, 1), "\r");
    EXPECT_EQ(seen.back(), '\r');

    door.life.mode_letter = 'K';
    door.out.line_count = 24;
    caller_types("\r");
    more_prompt();
    EXPECT_EQ(caller_received().find(MORE), 0u);
}

TEST_F(Prompts, MoreFollowsTheLocalCursorAfterAnsiPositioning)
{
    // With this flag set the count is taken from the screen cursor: 10 gives 11, which is within
    // the page, so the 30 set below causes no pause.
    door.console.cursor_moved = true;
    goto_xy(1, 10);
    door.out.line_count = 30;
    EXPECT_FALSE(more_prompt());
    EXPECT_EQ(door.out.line_count, 11);
    EXPECT_EQ(caller_received(), "");
}

TEST_F(Prompts, CallLostAtThePauseStopsTheOutput)
{
    // No key is queued, so the wait can end only through the lost carrier, and the clock must
    // advance for that.
    pc::set_clock_step(100);
    door.out.line_count = 24;
    line().set_dcd(false);
    EXPECT_TRUE(more_prompt());
    EXPECT_TRUE(door.life.forced_logoff);
}

TEST_F(Prompts, TwentiethPauseInARowEndsTheCall)
{
    std::string typed;
    // 25 answers are more than the 20 allowed, so the call ends by the limit and not for want of
    // keys.
    for (int i = 0; i < 25; ++i) typed += "?\r";
    door.out.line_count = 24;
    caller_types(typed);
    EXPECT_TRUE(more_prompt());
    EXPECT_TRUE(door.life.forced_logoff);
    std::string seen = caller_received();
    EXPECT_EQ(count_of(seen, MORE), 20u);
    EXPECT_NE(seen.find("Excessive Input Errors!"), std::string::npos);
}

TEST_F(Prompts, ForceMoreAndPauseIfNeeded)
{
    // The flag has to be cleared by force_more, or the next pause would take its count from the
    // cursor and lose the forced 24.
    door.console.cursor_moved = true;
    force_more();
    EXPECT_EQ(door.out.line_count, 24);
    EXPECT_FALSE(door.console.cursor_moved);

    door.out.line_count = 1;
    pause_if_needed();  // nothing shown since the last pause
    door.user.set_byte(USR_EXPERT_MODE, 'Y');
    door.out.line_count = 5;
    pause_if_needed();  // an expert is never held up
    EXPECT_EQ(caller_received(), "");

    // The count is still 5, so turning expert mode off is enough to bring the pause.
    door.user.set_byte(USR_EXPERT_MODE, 'N');
    caller_types("\r");
    pause_if_needed();
    // The line feed of the new line before the prompt counts in the line being erased.
    EXPECT_EQ(caller_received(), "\r\nPress (Enter) to continue: \r" + std::string(1 + 27, ' ') + "\r");
}

}  // namespace
