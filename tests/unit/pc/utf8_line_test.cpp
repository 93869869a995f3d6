// UTF-8 at the host line: what a UTF-8 caller types becomes CP437 (sequences split between
// reads included), and the door's CP437 output leaves as UTF-8 with its controls intact.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "pc/line.h"
#include "pc/utf8_line.h"

namespace {

std::string decode(const std::vector<std::string>& reads)
{
    pc::Utf8Decoder decoder;
    std::string out;
    for (const std::string& r : reads) decoder.decode(reinterpret_cast<const std::uint8_t*>(r.data()), r.size(), out);
    return out;
}

TEST(Utf8Decoder, TypedCharactersBecomeCp437)
{
    struct Case {
        const char* what;
        std::vector<std::string> reads;
        std::string cp437;
    } cases[] = {
        {"ASCII and controls as they are", {"Cafe\r\x08\x1b"}, "Cafe\r\x08\x1b"},
        {"an accent", {"Caf\xc3\xa9\r"}, "Caf\x82\r"},
        {"two bytes split between reads", {"Caf\xc3", "\xa9"}, "Caf\x82"},
        {"three bytes, one read each", {"\xe2", "\x94", "\x82"}, "\xb3"},
        {"a line-drawing pair", {"\xe2\x95\x94\xe2\x95\x90"}, "\xc9\xcd"},
        {"no-break space is FFh", {"\xc2\xa0"}, "\xff"},
        {"pi, a Greek letter of the upper half", {"\xcf\x80"}, "\xe3"},
        {"no CP437 code: the euro sign is dropped",
         {"a\xe2\x82\xac"
          "b"},
         "ab"},
        {"no CP437 code: four bytes split", {"\xf0\x9f", "\x98\x80x"}, "x"},
        {"a glyph of a control code is not a control key", {"\xe2\x98\xba\xe2\x99\x82"}, ""},
        {"a sequence cut short by a letter", {"\xc3", "A"}, "A"},
        {"a sequence cut short by a new sequence", {"\xe2\x94\xc3\xa9"}, "\x82"},
        {"a stray continuation byte",
         {"\xa9"
          "a"},
         "a"},
        {"overlong forms", {"\xc0\xaf\xe0\x80\xaf\xc1\xbf/"}, "/"},
        {"a surrogate", {"\xed\xa0\x80z"}, "z"},
        {"beyond the last character", {"\xf4\x90\x80\x80z"}, "z"},
        {"bytes never in UTF-8",
         {"\xf5\xfe\xff"
          "z"},
         "z"},
        {"a CP437 byte typed raw is not UTF-8",
         {"\x82"
          "e"},
         "e"},
    };
    for (const Case& c : cases) EXPECT_EQ(decode(c.reads), c.cp437) << c.what;
}

TEST(Utf8Decoder, NeverHalfACharacterAtTheEndOfARead)
{
    pc::Utf8Decoder decoder;
    std::string out;
    const std::string typed = "\xe2\x94\x82";
    decoder.decode(reinterpret_cast<const std::uint8_t*>(typed.data()), 2, out);
    EXPECT_EQ(out, "");
    EXPECT_TRUE(decoder.pending());
    decoder.decode(reinterpret_cast<const std::uint8_t*>(typed.data()) + 2, 1, out);
    EXPECT_EQ(out, "\xb3");
    EXPECT_FALSE(decoder.pending());
}

TEST(Utf8Wire, Cp437OutputAsUtf8)
{
    struct Case {
        std::string cp437;
        std::string wire;
    } cases[] = {
        {"Caf\x82", "Caf\xc3\xa9"},
        {"\xb3\xc4\xda", "\xe2\x94\x82\xe2\x94\x80\xe2\x94\x8c"},
        {"\x1b[0;1;33m\r\n\x07\x08\x0c", "\x1b[0;1;33m\r\n\x07\x08\x0c"},  // controls stay controls
        {"\x01\x7f", "\x01\x7f"},
        {"\xff\xe3", "\xc2\xa0\xcf\x80"},
    };
    for (const Case& c : cases) {
        std::string wire;
        for (char ch : c.cp437) pc::append_wire_utf8(static_cast<std::uint8_t>(ch), wire);
        EXPECT_EQ(wire, c.wire) << c.cp437;
    }
}

// The layer over a line: the caller's bytes in, the door's bytes out, and a host that takes a
// character's UTF-8 form only in part.
TEST(Utf8Line, BothWaysOverAHostThatIsSometimesBusy)
{
    auto scripted = std::make_unique<pc::ScriptedLine>();
    pc::ScriptedLine& host = *scripted;
    std::unique_ptr<pc::Line> line = pc::make_utf8_line(std::move(scripted), true, true);

    host.inject("Caf\xc3");
    std::uint8_t got[16], errors[16];
    std::string in;
    in.append(reinterpret_cast<char*>(got), line->receive(got, errors, 4));
    host.inject("\xa9!");
    in.append(reinterpret_cast<char*>(got), line->receive(got, errors, sizeof got));
    EXPECT_EQ(in, "Caf\x82!");
    // A read that only starts a character, or brings characters CP437 lacks, is not the end of
    // the input: the layer reads on, a byte at a time when that is all the room there is.
    host.inject("\xe2\x82\xac\xe2\x82\xac\xe2\x94\x82");
    EXPECT_EQ(line->receive(got, errors, 1), 1u);
    EXPECT_EQ(got[0], 0xB3);

    const std::uint8_t out[] = {0xB3, 'x'};
    host.set_accept_limit(2);               // two of the four wire bytes fit now
    EXPECT_EQ(line->transmit(out, 2), 1u);  // the line-drawing character is taken...
    host.set_accept_limit(0);
    EXPECT_EQ(line->transmit(out + 1, 1), 0u);  // ...and while its last byte is owed nothing else goes
    host.set_accept_limit(-1);
    EXPECT_EQ(line->transmit(out + 1, 1), 1u);
    EXPECT_EQ(host.sent(), "\xe2\x94\x82x");

    // Only one direction: the other passes untouched.
    auto raw = std::make_unique<pc::ScriptedLine>();
    pc::ScriptedLine& raw_host = *raw;
    std::unique_ptr<pc::Line> out_only = pc::make_utf8_line(std::move(raw), false, true);
    raw_host.inject("\xc3\xa9");
    EXPECT_EQ(out_only->receive(got, errors, sizeof got), 2u);
    EXPECT_EQ(got[0], 0xC3);
}

}  // namespace
