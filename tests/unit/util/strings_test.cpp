// String helpers: case, trimming, fixed-width fields, searching and replacing, switches.
#include <gtest/gtest.h>

#include <string>

#include "kit/util/strings.h"
#include "pc/boot.h"

namespace {

// Exercises the string helpers at their edges: empty text, zero or negative widths, full buffers
// and missing matches. Several helpers change a bounded string in place, so the tests look at the
// same variable again after each call. Text that outgrows its limit is cut without an error.
TEST(Strings, CaseAndTrimming)
{
    BoundedString<20> s = "abz AZ {}\xe4";
    upcase_str(s);
    EXPECT_EQ(s, "ABZ AZ {}\xe4");  // only a-z change

    // The explicit length of 13 keeps the NUL characters in the text, which would otherwise end
    // it; trimming removes them along with blanks and control codes.
    BoundedString<20> t = std::string_view(" \t\x01 text \r\n\0", 13);
    trim_right(t);
    EXPECT_EQ(t, " \t\x01 text");
    trim_left(t);
    EXPECT_EQ(t, "text");
    BoundedString<5> blank = "   ";
    trim_right(blank);
    EXPECT_TRUE(blank.empty());
}

TEST(Strings, PadToMakesFieldsOfExactlyTheWidth)
{
    struct Case {
        const char* s;
        int w;
        const char* result;
    } cases[] = {{"ABC", 5, "ABC  "}, {"ABC", 2, "AB"}, {"ABC", 0, ""}, {"ABC", -3, ""}, {"", 3, "   "}};
    for (const Case& c : cases) EXPECT_EQ(pad_to(c.s, c.w), c.result) << c.s << " " << c.w;
    // Widths above 80 are held to 80.
    EXPECT_EQ(pad_to("X", 200).length(), 80u);
}

TEST(Strings, FillFieldBlankPadsAndCuts)
{
    char field[8];
    fill_field(field, "ABC", 6);
    field[6] = '|';
    // The field gets no terminator, so the length has to be given when it is read back.
    EXPECT_EQ(std::string(field, 7), "ABC   |");
    fill_field(field, "ABCDEFGHIJ", 4);
    EXPECT_EQ(std::string(field, 4), "ABCD");
}

TEST(Strings, CharPosCountsFromOne)
{
    EXPECT_EQ(char_pos('C', "ABCABC"), 3);
    EXPECT_EQ(char_pos('A', "ABC"), 1);
    EXPECT_EQ(char_pos('Z', "ABC"), 0);
    EXPECT_EQ(char_pos('A', ""), 0);
}

// Each replacement searches the changed text again, and the limit of ten is what ends the AAAA
// case: 4 letters plus one more per replacement makes 14.
TEST(Strings, ReplaceAllStopsAfterTenReplacements)
{
    struct Case {
        const char* s;
        const char* old_text;
        const char* new_text;
        std::string result;
    } cases[] = {
        {"AAAA", "A", "AA", std::string(14, 'A')},  // each pass finds the inserted text again
        {"a-b-c", "-", "+", "a+b+c"},
        {"x@NAME@y@NAME@", "@NAME@", "JOHN", "xJOHNyJOHN"},
        {"abc", "", "X", "abc"},  // an empty text is never found
        {"abc", "b", "", "ac"},
        {"--------------", "-", "", "----"},  // fourteen dashes, ten of them go
    };
    for (const Case& c : cases) {
        BoundedString<255> s = c.s;
        replace_all(s, c.old_text, c.new_text);
        EXPECT_EQ(s, c.result) << c.s;
    }
    BoundedString<255> full;
    full.assign('x', 250);
    full += '#';
    // The text is 251 long; swapping one character for ten would make 260, so the last five are
    // lost.
    replace_all(full, "#", "0123456789");
    EXPECT_EQ(full.length(), 255u);  // cut at the capacity
}

TEST(Strings, BitSetLooksAtTheLowByte)
{
    EXPECT_TRUE(bit_set(0x03, 0x02));
    EXPECT_FALSE(bit_set(0x01, 0x02));
    // 100h has no bits in its low byte, so nothing is left to test, although value and mask are
    // equal.
    EXPECT_FALSE(bit_set(0x100, 0x100));  // above the low 8 bits
}

// Case does not matter but the whole value must be the word: a trailing blank or a longer text
// counts as off, and so does a variable that is not set.
TEST(Strings, EnvOnWantsTheWordOn)
{
    pc::boot_for_test({}, {{"A", "on"}, {"B", "On"}, {"C", "ON "}, {"D", "yes"}, {"E", "ONONONONONONONONONONON"}});
    EXPECT_TRUE(env_on("A"));
    EXPECT_TRUE(env_on("B"));
    EXPECT_FALSE(env_on("C"));
    EXPECT_FALSE(env_on("D"));
    EXPECT_FALSE(env_on("E"));
    EXPECT_FALSE(env_on("MISSING"));
}

}  // namespace
