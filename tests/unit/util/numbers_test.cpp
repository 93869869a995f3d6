// Numbers to text and text to numbers, in the exact shapes the files and screens get.
#include <gtest/gtest.h>

#include "kit/util/numbers.h"

namespace {

// Pins down the text forms of numbers and the way back, including what happens when a value does
// not fit. Decimal text loses characters from its right end, with the minus sign counted among the
// eight, so -12345678 loses its last digit while -1234567 just fits.
TEST(Numbers, DecimalTextIsCutToEightCharacters)
{
    EXPECT_EQ(int_str(-32768), "-32768");
    EXPECT_EQ(int_str(0), "0");
    EXPECT_EQ(word_str(65535), "65535");
    EXPECT_EQ(long_str(123456789), "12345678");
    EXPECT_EQ(long_str(-1234567), "-1234567");
    EXPECT_EQ(long_str(-12345678), "-1234567");
}

TEST(Numbers, TwoDigitsAndHex)
{
    EXPECT_EQ(two_digits(5), "05");
    EXPECT_EQ(two_digits(91), "91");
    EXPECT_EQ(two_digits(126), "26");  // the year 2026 as year - 1900
    EXPECT_EQ(hex_word(0), "0000");
    EXPECT_EQ(hex_word(0xBEEF), "BEEF");
    EXPECT_EQ(hex_word(0x0A1), "00A1");
}

// Groups are counted from the right after a final k is set aside; the capital K is counted like a
// digit, which makes 34K the last group.
TEST(Numbers, InsertCommasGroupsThousands)
{
    struct Case {
        const char* s;
        const char* result;
    } cases[] = {{"999", "999"},        {"1000", "1,000"}, {"1234567", "1,234,567"}, {"100k", "100k"},
                 {"12345k", "12,345k"}, {"", ""},          {"1234K", "12,34K"}};  // only a lower-case k stays outside
    for (const Case& c : cases) EXPECT_EQ(insert_commas(c.s), c.result) << c.s;
}

// Signs, blanks and letters are skipped, so -12a3 gives 123. A number above 2147483647 gives 0,
// but leading zeros do no harm.
TEST(Numbers, DigitsValueKeepsOnlyDigits)
{
    struct Case {
        const char* s;
        std::int32_t value;
    } cases[] = {
        {"-12a3", 123}, {"", 0}, {"abc", 0}, {"2147483647", 2147483647}, {"2147483648", 0}, {"0000000000000000042", 42},
        {"1 2 3", 123}};
    for (const Case& c : cases) EXPECT_EQ(digits_value(c.s), c.value) << c.s;
    // The 16-bit forms keep the low 16 bits: 65535 reads as -1 when signed, and 70000 - 65536
    // leaves 4464.
    EXPECT_EQ(digits_int("65535"), -1);
    EXPECT_EQ(digits_int("70000"), 4464);
    EXPECT_EQ(digits_word("70000"), 4464);
    EXPECT_EQ(digits_word("40000"), 40000);
}

}  // namespace
