// Telnet at the host line: commands and negotiation taken out of what the caller sends (split
// between reads too), the answers the door gives, Enter as one CR, and FFh doubled on the way
// out.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "pc/line.h"
#include "pc/telnet_line.h"

namespace {

// Telnet commands as text, for readable tables.
const std::string IAC = "\xff", SB = "\xfa", SE = "\xf0", WILL = "\xfb", WONT = "\xfc", DO = "\xfd", DONT = "\xfe",
                  NOP = "\xf1", GA = "\xf9";
// BINARY is built from a count, because the literal "\0" would give an empty string and the option
// byte would vanish from the tables.
const std::string BINARY(1, '\0'), ECHO_ = "\x01", SGA = "\x03", TTYPE = "\x18", NAWS = "\x1f";

// The two ways out of the decoder: data goes on to the door, answers go back to the peer.
struct Decoded {
    std::string data;
    std::string answers;
};

Decoded decode(const std::vector<std::string>& reads, bool offered = false)
{
    // One decoder serves all the reads, so a command or a CR cut off at the end of one is
    // completed by the next.
    pc::TelnetDecoder decoder;
    Decoded d;
    if (offered) {
        // The offers are thrown away; only their effect on the decoder's state matters, and
        // answers holds nothing but replies.
        std::string offers;
        decoder.offer(offers);
    }
    for (const std::string& r : reads)
        decoder.decode(reinterpret_cast<const std::uint8_t*>(r.data()), r.size(), d.data, d.answers);
    return d;
}

TEST(TelnetDecoder, DataWithoutTheCommands)
{
    struct Case {
        const char* what;
        std::vector<std::string> reads;
        std::string data;
    } cases[] = {
        {"plain text", {"hello"}, "hello"},
        {"Enter as CR NUL", {std::string("a\r\0b", 4)}, "a\rb"},
        {"Enter as CR LF", {"a\r\nb"}, "a\rb"},
        {"CR NUL split between reads", {"a\r", std::string("\0b", 2)}, "a\rb"},
        {"CR LF split between reads", {"a\r", "\nb"}, "a\rb"},
        {"two Enters", {"\r\r\n"}, "\r\r"},
        {"a bare CR", {"\rx"}, "\rx"},
        {"a lone LF", {"\nx"}, "\nx"},
        {"IAC IAC is the byte FFh",
         {"a" + IAC + IAC + "b"},
         "a\xff"
         "b"},
        {"IAC IAC split between reads", {IAC, IAC}, "\xff"},
        {"NOP and GA", {"x" + IAC + NOP + "y" + IAC + GA + "z"}, "xyz"},
        {"a negotiation split three ways", {"a" + IAC, DO, ECHO_ + "b"}, "ab"},
        {"a subnegotiation", {"a" + IAC + SB + TTYPE + std::string(1, '\0') + "xterm" + IAC + SE + "b"}, "ab"},
        {"FFh inside a subnegotiation", {IAC + SB + TTYPE + IAC + IAC + "z" + IAC + SE + "c"}, "c"},
        {"a subnegotiation split between reads",
         {IAC + SB + NAWS + std::string("\0P", 2), std::string("\0\x18", 2) + IAC, SE + "d"},
         "d"},
        {"a subnegotiation cut short by a command", {IAC + SB + TTYPE + "vt" + IAC + DO + ECHO_ + "e"}, "e"},
        {"a long subnegotiation", {IAC + SB + TTYPE + std::string(1100, 'x') + IAC + SE + "f"}, "f"},
        {"a subnegotiation that has not ended yet", {IAC + SB + TTYPE + std::string(1100, 'x') + "f"}, ""},
    };
    for (const Case& c : cases) EXPECT_EQ(decode(c.reads).data, c.data) << c.what;

    // A megabyte inside one, in reads of 4 KB: all of it taken out, the data after it kept.
    std::vector<std::string> reads{"a" + IAC + SB + TTYPE};
    for (int i = 0; i < 256; ++i) reads.push_back(std::string(4096, static_cast<char>(i == 7 ? 0xFF : 'x')));
    reads.push_back("x" + IAC + SE + "hello\r");
    EXPECT_EQ(decode(reads).data, "ahello\r");
}

TEST(TelnetDecoder, AnswersToThePeer)
{
    struct Case {
        const char* what;
        bool offered;  // the door made its offers first
        std::vector<std::string> reads;
        std::string answers;
    } cases[] = {
        {"the door echoes", false, {IAC + DO + ECHO_}, IAC + WILL + ECHO_},
        {"binary both ways", false, {IAC + DO + BINARY + IAC + WILL + BINARY}, IAC + WILL + BINARY + IAC + DO + BINARY},
        {"suppress go-ahead both ways", false, {IAC + WILL + SGA + IAC + DO + SGA}, IAC + DO + SGA + IAC + WILL + SGA},
        {"what is in force already is not answered", false, {IAC + DO + ECHO_, IAC + DO + ECHO_}, IAC + WILL + ECHO_},
        {"other options refused",
         false,
         {IAC + DO + NAWS + IAC + WILL + TTYPE},
         IAC + WONT + NAWS + IAC + DONT + TTYPE},
        {"the peer may not echo", false, {IAC + WILL + ECHO_}, IAC + DONT + ECHO_},
        {"switched off again", false, {IAC + DO + ECHO_ + IAC + DONT + ECHO_}, IAC + WILL + ECHO_ + IAC + WONT + ECHO_},
        {"switching off what is off needs no answer", false, {IAC + DONT + ECHO_ + IAC + WONT + BINARY}, ""},
        {"agreeing to the door's offers needs no answer",
         true,
         {IAC + DO + ECHO_ + IAC + DO + SGA + IAC + DO + BINARY + IAC + WILL + SGA + IAC + WILL + BINARY},
         ""},
        {"refusing the door's offers needs no answer", true, {IAC + DONT + ECHO_ + IAC + WONT + BINARY}, ""},
        {"split three ways", false, {IAC, DO, ECHO_}, IAC + WILL + ECHO_},
    };
    for (const Case& c : cases) EXPECT_EQ(decode(c.reads, c.offered).answers, c.answers) << c.what;
}

TEST(TelnetDecoder, WhatIsInForce)
{
    pc::TelnetDecoder decoder;
    std::string offers, data, answers;
    decoder.offer(offers);
    // First what the door will do itself, then what it asks of the peer; echo is not asked for.
    EXPECT_EQ(offers, IAC + WILL + ECHO_ + IAC + WILL + SGA + IAC + WILL + BINARY + IAC + DO + SGA + IAC + DO + BINARY);
    EXPECT_FALSE(decoder.ours(pc::TELNET_ECHO));  // asked, not yet agreed
    // The peer takes the echo, refuses binary from the door and agrees to suppress go-ahead on its
    // own side. Each side of an option is kept apart, so ours and theirs are asked separately.
    std::string reply = IAC + DO + ECHO_ + IAC + DONT + BINARY + IAC + WILL + SGA;
    decoder.decode(reinterpret_cast<const std::uint8_t*>(reply.data()), reply.size(), data, answers);
    EXPECT_TRUE(decoder.ours(pc::TELNET_ECHO));
    EXPECT_FALSE(decoder.ours(pc::TELNET_BINARY));
    EXPECT_TRUE(decoder.theirs(pc::TELNET_SGA));
    EXPECT_EQ(data, "");
    EXPECT_EQ(answers, "");
}

TEST(TelnetWire, FFhIsDoubled)
{
    std::string wire;
    for (char c : std::string("a\xff\r\n\x00"
                              "b",
                              6))
        pc::append_wire_telnet(static_cast<std::uint8_t>(c), wire);
    EXPECT_EQ(wire, std::string("a\xff\xff\r\n\x00"
                                "b",
                                7));
}

// The layer over a line: its offers lead, answers go out as the peer asks, and no byte of a
// command reaches the door.
TEST(TelnetLine, OffersAnswersAndData)
{
    auto scripted = std::make_unique<pc::ScriptedLine>();
    pc::ScriptedLine& host = *scripted;
    std::unique_ptr<pc::Line> line = pc::make_telnet_line(std::move(scripted));
    std::uint8_t got[16], errors[16];

    host.inject(IAC + DO + ECHO_ + IAC + DO + NAWS + "y");
    EXPECT_EQ(line->receive(got, errors, sizeof got), 1u);
    EXPECT_EQ(got[0], 'y');
    const std::string offers = IAC + WILL + ECHO_ + IAC + WILL + SGA + IAC + WILL + BINARY + IAC + DO + SGA + IAC + DO +
                               BINARY;
    EXPECT_EQ(host.take_sent(), offers + IAC + WONT + NAWS);

    const std::uint8_t out[] = {'a', 0xFF, 'b'};
    host.set_accept_limit(2);  // "a" and the first half of the doubled FFh
    EXPECT_EQ(line->transmit(out, 3), 2u);
    host.set_accept_limit(-1);
    EXPECT_EQ(line->transmit(out + 2, 1), 1u);
    EXPECT_EQ(host.sent(), "a\xff\xff"
                           "b");

    // A command alone, split: nothing for the door, and nothing left over after it.
    host.inject(IAC);
    EXPECT_EQ(line->receive(got, errors, sizeof got), 0u);
    host.inject(NOP + "\r" + std::string(1, '\0'));
    EXPECT_EQ(line->receive(got, errors, sizeof got), 1u);
    EXPECT_EQ(got[0], '\r');

    // A long subnegotiation read in the FIFO's room at a time: one receive gets past it to the
    // data behind it.
    host.inject(IAC + SB + TTYPE + std::string(5000, 'x') + IAC + SE + "ok");
    EXPECT_EQ(line->receive(got, errors, sizeof got), 2u);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(got), 2), "ok");
    EXPECT_EQ(host.pending_input(), 0u);
}

}  // namespace
