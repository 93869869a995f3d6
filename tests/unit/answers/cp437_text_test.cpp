// CP437 text for the sysop's terminal and tools: glyphs in UTF-8 (never control codes), and
// names matched without regard to case, accented capitals included.
#include <gtest/gtest.h>

#include <string>

#include "answers/cp437_text.h"

namespace {

TEST(Cp437Text, UTF8AsTheCallerSawIt)
{
    EXPECT_EQ(answers::to_utf8("J\x82r\x93me \xC9\xCD\xBB \xB3\xDB"), "Jérôme ╔═╗ │█");
    // Control codes show as their glyphs, so no answer can move a terminal's cursor.
    EXPECT_EQ(answers::to_utf8("\x1b[2J\x07\x7f"), "←[2J•⌂");
}

// Plain ASCII is looked for 16 bytes at a time: one other byte at every place of a long text,
// and the plain codes' two ends; the run without two marked characters ends at either too.
TEST(Cp437Text, LongTextsAroundEachOtherByte)
{
    const std::string plain(40, 'a');
    for (int other : {0x00, 0x1F, 0x7F, 0x80, 0xB3, 0xFF}) {
        std::string glyph = answers::to_utf8(std::string(1, static_cast<char>(other)));
        for (std::size_t at = 0; at < plain.size(); ++at) {
            std::string text = plain;
            text[at] = static_cast<char>(other);
            EXPECT_EQ(answers::plain_run(text), at) << other;
            EXPECT_EQ(answers::plain_run_except(text, '"', ','), at) << other;
            EXPECT_EQ(answers::to_utf8(text), plain.substr(0, at) + glyph + plain.substr(at + 1))
                << other << " at " << at;
        }
    }
    for (char marked : {'"', ','}) {
        for (std::size_t at = 0; at < plain.size(); ++at) {
            std::string text = plain;
            text[at] = marked;
            EXPECT_EQ(answers::plain_run_except(text, '"', ','), at) << marked;
            EXPECT_EQ(answers::plain_run(text), text.size());
        }
    }
    std::string ends = " ~" + plain + "~ ";
    EXPECT_EQ(answers::plain_run(ends), ends.size());
    EXPECT_EQ(answers::plain_run_except(ends, '"', ','), ends.size());
    EXPECT_EQ(answers::to_utf8(ends), ends);
}

TEST(Cp437Text, NamesFromTheCommandLine)
{
    std::string cp437;
    ASSERT_TRUE(answers::from_utf8("Jérôme ÉMILE", cp437));
    EXPECT_EQ(cp437, "J\x82r\x93me \x90MILE");
    for (const char* bad : {"\xff", "caf\xc3", "\xe2\x82", "tab\there", "\xe6\x97\xa5"})
        EXPECT_FALSE(answers::from_utf8(bad, cp437)) << bad;
}

TEST(Cp437Text, CaseBlindMatch)
{
    struct Case {
        const char* name;
        const char* needle;
        bool found;
    } cases[] = {
        {"JOHN SMITH", "smith", true},
        {"John Smith", "OHN S", true},
        {"JOHN SMITH", "smythe", false},
        {"\x90MILE", "\x82mile", true},  // ÉMILE holds émile
        {"\x8E"
         "LF",
         "\x84lf", true},  // ÄLF holds älf
        {"SYSOP", "", true},
    };
    for (const Case& c : cases)
        EXPECT_EQ(answers::contains_folded(c.name, answers::folded(c.needle)), c.found) << c.name << " / " << c.needle;
}

}  // namespace
