/*
 * Checks how a typed command line is consumed word by word. next_token moves the first word of
 * door.input.input_line into work_line and leaves the rest for the next call, while unget_token
 * joins the two again. Both work on the global door, so each test sets the fields it depends on
 * before calling them.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "kit/door_state.h"
#include "kit/input/command_stack.h"

namespace {

std::vector<std::string> words_of(const std::string& line, int count)
{
    door.input.input_line = line;
    std::vector<std::string> words;
    for (int i = 0; i < count; ++i) {
        next_token();
        words.push_back(door.input.work_line.str());
    }
    return words;
}

TEST(CommandStack, WordsComeOneAtATimeAcrossBlanksSemicolonsAndCommas)
{
    EXPECT_EQ(words_of("  R;S,T  ", 5), (std::vector<std::string>{"R", "S", "T", "", ""}));
    EXPECT_TRUE(door.input.input_line.empty());
    // Space and tab together part R from S without an empty word between them, and the control
    // byte 0x01 separates like a blank.
    EXPECT_EQ(words_of("R \tS\x01T", 3), (std::vector<std::string>{"R", "S", "T"}));
}

TEST(CommandStack, OnlyOneSeparatorGoesWithEachWord)
{
    // The first semicolon goes with A; the second then ends an empty word, so B comes third.
    EXPECT_EQ(words_of("A;;B", 3), (std::vector<std::string>{"A", "", "B"}));
}

TEST(CommandStack, TokenValueIsTheWordsDigits)
{
    door.input.input_line = "R3X 12a3 -7 none";
    std::vector<std::int16_t> values;
    for (int i = 0; i < 4; ++i) {
        next_token();
        values.push_back(door.input.token_value);
    }
    // Non-digits are skipped, not stopped at: 12a3 gives 123, -7 loses its sign, and a word
    // without digits gives 0.
    EXPECT_EQ(values, (std::vector<std::int16_t>{3, 123, 7, 0}));
}

TEST(CommandStack, ShortWordLeavesZerosBehindIt)
{
    door.input.work_line = "LONG LEFT-OVER";
    door.input.input_line = "N";
    next_token();
    EXPECT_EQ(door.input.work_line, "N");
    EXPECT_EQ(door.input.work_line[1], '\0');
    // Index 5 held the L of LEFT, well past the new one-letter word.
    EXPECT_EQ(door.input.work_line[5], '\0');
}

TEST(CommandStack, WordsAreCutTo128)
{
    std::string long_word(200, 'W');
    door.input.input_line = long_word + " NEXT";
    next_token();
    EXPECT_EQ(door.input.work_line.str(), std::string(128, 'W'));
    // The 72 characters beyond the cut are dropped, not handed out as another word.
    next_token();
    EXPECT_EQ(door.input.work_line, "NEXT");
}

TEST(CommandStack, SplitTokenWorksOnAnyLine)
{
    BoundedString<255> line(" 10 FROM rest of it ");
    BoundedString<255> word;
    split_token(word, line);
    EXPECT_EQ(word, "10");
    split_token(word, line);
    EXPECT_EQ(word, "FROM");
    EXPECT_EQ(line, "rest of it");
}

TEST(CommandStack, UngetPutsTheWordBackInFront)
{
    door.input.work_line = "R";
    door.input.input_line = "S";
    unget_token();
    EXPECT_EQ(door.input.input_line, "R S");

    door.input.work_line.clear();
    door.input.input_line = "S  \t";
    unget_token();
    EXPECT_EQ(door.input.input_line, "S");

    door.input.work_line = "W";
    door.input.input_line.clear();
    unget_token();
    EXPECT_EQ(door.input.input_line, "W");
}

TEST(CommandStack, NextWordEndsTheStopOfAnEarlierNo)
{
    // Only 1000 to 1999 goes back to 1; the neighbours 999 and 2000 stay.
    for (auto [before, after] : {std::pair<std::int16_t, std::int16_t>{1000, 1}, {1999, 1}, {999, 999}, {2000, 2000}}) {
        door.out.line_count = before;
        door.input.input_line = "X";
        next_token();
        EXPECT_EQ(door.out.line_count, after) << before;
    }
}

}  // namespace
