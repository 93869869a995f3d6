// BIOS keyboard: terminal sequences mapped to PC keys, and the PC_KEYS sources (a regular
// file typed one key per idle call, a FIFO taken as it arrives).
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "fixtures/host_files.h"
#include "pc/boot.h"
#include "pc/clock.h"
#include "pc/env.h"
#include "pc/idle.h"
#include "pc/keyboard.h"
#include "pc/video.h"

namespace {

using pc::extended_key;

// Tests the keyboard at two levels. The first group hands byte strings to the decoder and compares
// the 16-bit keys that come out, whole or split across reads. The second group goes through the
// key buffer that keyboard_push, a key file or a FIFO fills, and takes keys out with
// keyboard_read_key, with int15_idle standing for the door going idle. That buffer and its
// settings are global, so the fixture boots and resets before each test, and a test that needs
// TERM or PC_KEYS calls start again with its own environment.
class Keyboard : public ::testing::Test {
protected:
    // Has to stand before dir, which is initialized from it: members are built in the order they
    // are declared.
    fixtures::TempDrive drive{"keyboard-test"};
    std::string dir{drive.dir()};

    void SetUp() override { start({}); }

    // May run more than once in a test. TermChoosesTheForms calls it twice to change TERM and
    // expects the keyboard to follow the new environment.
    void start(const pc::EnvList& env)
    {
        pc::boot_for_test({}, env);
        pc::reset_idle();
        pc::reset_video();
        pc::reset_keyboard();
    }

    // Takes a std::string because a key file may hold 0 bytes. A caller with a 0 in its literal
    // has to give the length, or the string ends there.
    std::string key_file(const std::string& bytes)
    {
        std::string path = dir + "/keys";
        fixtures::write_host_file(path, bytes);
        return path;
    }
};

struct SequenceCase {
    const char* what;
    std::string bytes;
    // 16 bits a key, the same width the decoder's sink receives, as extended keys are kept apart
    // from the plain codes.
    std::u16string keys;
};

TEST_F(Keyboard, TerminalSequencesMapToPcKeys)
{
    // Function keys are runs of ten: shifted F1-F10 start at 54h, Ctrl at 5Eh, Alt at 68h. So
    // Shift-F5 is 54h + 4 = 58h and Alt-F10 is 68h + 9 = 71h. The Alt-letters are written as split
    // literals because a hex escape takes all hex digits after it: "\x1bb" would be one oversized
    // escape, not Esc and b. For the meta byte, E9h could begin a UTF-8 character, but x cannot
    // continue it, so E9h less bit 7 is 69h, the letter i.
    const SequenceCase cases[] = {
        {"plain text", "aZ1", {u'a', u'Z', u'1'}},
        {"Enter and Ctrl-K", "\r\x0b", {13, 11}},
        {"Backspace (DEL) is 08h", "\x7f", {8}},
        {"a lone Esc", "\x1b", {27}},
        {"Esc Esc", "\x1b\x1b", {27, 27}},
        {"F1-F4, SS3 form",
         "\x1bOP\x1bOQ\x1bOR\x1bOS",
         {extended_key(0x3B), extended_key(0x3C), extended_key(0x3D), extended_key(0x3E)}},
        {"F1-F4, VT220 form", "\x1b[11~\x1b[14~", {extended_key(0x3B), extended_key(0x3E)}},
        {"F1-F5, Linux console form", "\x1b[[A\x1b[[E", {extended_key(0x3B), extended_key(0x3F)}},
        {"F5-F10",
         "\x1b[15~\x1b[17~\x1b[18~\x1b[19~\x1b[20~\x1b[21~",
         {extended_key(0x3F), extended_key(0x40), extended_key(0x41), extended_key(0x42), extended_key(0x43),
          extended_key(0x44)}},
        {"F11, F12", "\x1b[23~\x1b[24~", {extended_key(0x85), extended_key(0x86)}},
        {"Shift-F1, xterm", "\x1b[1;2P", {extended_key(0x54)}},
        {"Shift-F1, old xterm", "\x1bO2P", {extended_key(0x54)}},
        {"Shift-F5 and Shift-F10", "\x1b[15;2~\x1b[21;2~", {extended_key(0x58), extended_key(0x5D)}},
        {"Ctrl-F1 and Alt-F10", "\x1b[1;5P\x1b[21;3~", {extended_key(0x5E), extended_key(0x71)}},
        {"cursor keys",
         "\x1b[A\x1b[B\x1b[C\x1b[D",
         {extended_key(0x48), extended_key(0x50), extended_key(0x4D), extended_key(0x4B)}},
        {"cursor keys, application mode", "\x1bOA\x1bOD", {extended_key(0x48), extended_key(0x4B)}},
        {"Home in its forms",
         "\x1b[H\x1b[1~\x1b[7~\x1bOH",
         {extended_key(0x47), extended_key(0x47), extended_key(0x47), extended_key(0x47)}},
        {"End", "\x1b[F\x1b[4~", {extended_key(0x4F), extended_key(0x4F)}},
        {"PgUp and PgDn", "\x1b[5~\x1b[6~", {extended_key(0x49), extended_key(0x51)}},
        {"Ins and Del", "\x1b[2~\x1b[3~", {extended_key(0x52), extended_key(0x53)}},
        {"Ctrl-Left and Ctrl-PgUp", "\x1b[1;5D\x1b[5;5~", {extended_key(0x73), extended_key(0x84)}},
        {"Shift-Tab", "\x1b[Z", {extended_key(0x0F)}},
        {"Alt-letters of the sysop keys",
         "\x1b"
         "b\x1b"
         "f\x1b"
         "i\x1b"
         "m\x1b"
         "n\x1b"
         "p\x1b"
         "x",
         {extended_key(0x30), extended_key(0x21), extended_key(0x17), extended_key(0x32), extended_key(0x31),
          extended_key(0x19), extended_key(0x2D)}},
        {"Alt-capital is the same key", "\x1bX", {extended_key(0x2D)}},
        {"Alt-digits",
         "\x1b"
         "1\x1b"
         "0",
         {extended_key(0x78), extended_key(0x81)}},
        {"Esc then Enter", "\x1b\r", {27, 13}},
        {"unknown sequences are dropped", "\x1b[99~a\x1b[?1;2cb", {u'a', u'b'}},
        {"UTF-8 to CP437", "\xc3\xa9\xe2\x96\x91", {0x82, 0xB0}},
        {"UTF-8 with no CP437 code is dropped", "\xe2\x82\xac.", {u'.'}},
        {"a byte that is not UTF-8 is 8-bit meta: Alt-I", "\xe9x", {extended_key(0x17), u'x'}},
        {"a sequence broken off by a control byte", "\x1b[1\ry", {13, u'y'}},
    };
    // No forms are named here, and F11 is expected as 85h, so the default has to be the xterm
    // reading. The call also settles what is left at the end of the bytes: a lone Esc comes out as
    // 27 without a time-out.
    for (const SequenceCase& c : cases) EXPECT_EQ(pc::decode_terminal_keys(c.bytes), c.keys) << c.what;
}

// xterm and the terminals that follow it (VTE, Konsole, tmux, screen): modifiers as a
// second parameter, F11 and F12 as ESC [ 23 ~ and ESC [ 24 ~.
TEST_F(Keyboard, XtermForms)
{
    // The modifier parameter is 1 plus a sum of Shift 1, Alt 2, Ctrl 4 and Meta 8. In the mixed
    // case 7 is Alt and Ctrl, giving Alt-F1 (68h); 6 is Ctrl and Shift, giving Ctrl-F2 (5Fh); 4 is
    // Alt and Shift, giving Alt-F3 (6Ah). The cursor report ends in R as F3 does, and its first
    // number, 12 instead of 1, tells them apart.
    const SequenceCase cases[] = {
        {"F11, F12 and their Shift, Ctrl and Alt forms",
         "\x1b[23~\x1b[24;2~\x1b[23;5~\x1b[24;3~",
         {extended_key(0x85), extended_key(0x88), extended_key(0x89), extended_key(0x8C)}},
        {"Shift-F12, Ctrl-F5, Alt-F4",
         "\x1b[24;2~\x1b[15;5~\x1b[1;3S",
         {extended_key(0x88), extended_key(0x62), extended_key(0x6B)}},
        {"Alt wins over Ctrl, Ctrl over Shift",
         "\x1b[1;7P\x1b[1;6Q\x1b[1;4R",
         {extended_key(0x68), extended_key(0x5F), extended_key(0x6A)}},
        {"Meta is Alt", "\x1b[1;9P\x1b[17;9~", {extended_key(0x68), extended_key(0x6D)}},
        {"old xterm: Ctrl-F1 and Alt-F4 as ESC O m", "\x1bO5P\x1bO3S", {extended_key(0x5E), extended_key(0x6B)}},
        {"F13-F20 are Shift-F3 to Shift-F10",
         "\x1b[25~\x1b[26~\x1b[28~\x1b[29~\x1b[31~\x1b[32~\x1b[33~\x1b[34~",
         {extended_key(0x56), extended_key(0x57), extended_key(0x58), extended_key(0x59), extended_key(0x5A),
          extended_key(0x5B), extended_key(0x5C), extended_key(0x5D)}},
        {"Ctrl and Alt with the cursor keys",
         "\x1b[1;5A\x1b[1;5B\x1b[1;3C\x1b[1;3D",
         {extended_key(0x8D), extended_key(0x91), extended_key(0x9D), extended_key(0x9B)}},
        {"Shift leaves a cursor key alone", "\x1b[1;2A\x1b[1;2F", {extended_key(0x48), extended_key(0x4F)}},
        {"Ctrl-Home, Ctrl-End, Ctrl-PgDn, Alt-PgUp",
         "\x1b[1;5H\x1b[1;5F\x1b[6;5~\x1b[5;3~",
         {extended_key(0x77), extended_key(0x75), extended_key(0x76), extended_key(0x99)}},
        {"Ctrl-Ins, Ctrl-Del, Alt-Ins, Alt-Del",
         "\x1b[2;5~\x1b[3;5~\x1b[2;3~\x1b[3;3~",
         {extended_key(0x92), extended_key(0x93), extended_key(0xA2), extended_key(0xA3)}},
        {"End and Home in application mode", "\x1bOF\x1bOH", {extended_key(0x4F), extended_key(0x47)}},
        {"the keypad in application mode", "\x1bOp\x1bOy\x1bOn\x1bOk\x1bOM", {u'0', u'9', u'.', u'+', 13}},
        {"reports are no keys: a cursor position is not F3", "\x1b[12;5Rx", {u'x'}},
        {"nor a bracketed paste or modifyOtherKeys", "\x1b[200~a\x1b[201~\x1b[27;5;13~", {u'a'}},
        {"nor the Linux console's Pause", "\x1b[Pz", {u'z'}},
    };
    for (const SequenceCase& c : cases)
        EXPECT_EQ(pc::decode_terminal_keys(c.bytes, pc::KeyForms::XTERM), c.keys) << c.what;
}

// The Linux console, rxvt and PuTTY: the VT220's numbers, where the shifted F1-F10 send
// F11-F20, so that F11 and F12 are Shift-F1 and Shift-F2.
TEST_F(Keyboard, Vt220Forms)
{
    // Here 23 to 34 are the shifted F1 to F10, so 23 with xterm's modifier 5 is Ctrl on a shifted
    // F1, and Ctrl wins: 5Eh. rxvt puts the modifier in the last byte, $ for Shift and ^ for Ctrl.
    // So 25^ is Ctrl-F3, 5Eh + 2 = 60h, while 23$ can only be F11 with Shift, 87h, since 23~
    // already means Shift-F1. Home with $ stays 47h, because Shift does not change a cursor key.
    const SequenceCase cases[] = {
        {"Linux console F1-F5",
         "\x1b[[A\x1b[[B\x1b[[C\x1b[[D\x1b[[E",
         {extended_key(0x3B), extended_key(0x3C), extended_key(0x3D), extended_key(0x3E), extended_key(0x3F)}},
        {"F6-F10",
         "\x1b[17~\x1b[18~\x1b[19~\x1b[20~\x1b[21~",
         {extended_key(0x40), extended_key(0x41), extended_key(0x42), extended_key(0x43), extended_key(0x44)}},
        {"Shift-F1 and Shift-F2 (F11 and F12 send the same)",
         "\x1b[23~\x1b[24~",
         {extended_key(0x54), extended_key(0x55)}},
        {"Shift-F3 to Shift-F10",
         "\x1b[25~\x1b[26~\x1b[28~\x1b[29~\x1b[31~\x1b[32~\x1b[33~\x1b[34~",
         {extended_key(0x56), extended_key(0x57), extended_key(0x58), extended_key(0x59), extended_key(0x5A),
          extended_key(0x5B), extended_key(0x5C), extended_key(0x5D)}},
        {"rxvt F1-F4",
         "\x1b[11~\x1b[12~\x1b[13~\x1b[14~",
         {extended_key(0x3B), extended_key(0x3C), extended_key(0x3D), extended_key(0x3E)}},
        {"rxvt Shift-F11 and Shift-F12", "\x1b[23$\x1b[24$", {extended_key(0x87), extended_key(0x88)}},
        {"rxvt Ctrl-F1, Ctrl-F10, and Ctrl with a shifted F3",
         "\x1b[11^\x1b[21^\x1b[25^",
         {extended_key(0x5E), extended_key(0x67), extended_key(0x60)}},
        {"rxvt Alt: an Esc before the sequence",
         "\x1b\x1b[11~\x1b\x1b[A\x1b\x1b[6~",
         {extended_key(0x68), extended_key(0x98), extended_key(0xA1)}},
        {"rxvt Shift and Ctrl cursor keys",
         "\x1b[a\x1b[d\x1bOa\x1bOc",
         {extended_key(0x48), extended_key(0x4B), extended_key(0x8D), extended_key(0x74)}},
        {"rxvt Home and End with $ and ^",
         "\x1b[7~\x1b[8~\x1b[7$\x1b[7^\x1b[8^\x1b[5^",
         {extended_key(0x47), extended_key(0x4F), extended_key(0x47), extended_key(0x77), extended_key(0x75),
          extended_key(0x84)}},
        {"Linux console editing keys",
         "\x1b[1~\x1b[2~\x1b[3~\x1b[4~\x1b[5~\x1b[6~",
         {extended_key(0x47), extended_key(0x52), extended_key(0x53), extended_key(0x4F), extended_key(0x49),
          extended_key(0x51)}},
        {"an xterm modifier on a shifted key", "\x1b[23;5~", {extended_key(0x5E)}},
    };
    for (const SequenceCase& c : cases)
        EXPECT_EQ(pc::decode_terminal_keys(c.bytes, pc::KeyForms::VT220), c.keys) << c.what;
}

TEST_F(Keyboard, TermChoosesTheForms)
{
    // The longer names check that a terminal's variants, such as putty-256color, go with its base
    // name.
    for (const char* term : {"linux", "rxvt", "rxvt-unicode-256color", "putty", "putty-256color", "vt220"})
        EXPECT_EQ(pc::key_forms_for(term), pc::KeyForms::VT220) << term;
    // An empty TERM belongs to this group: with no terminal named the xterm forms apply.
    for (const char* term : {"xterm", "xterm-256color", "screen", "tmux-256color", "st-256color", ""})
        EXPECT_EQ(pc::key_forms_for(term), pc::KeyForms::XTERM) << term;
    // The keyboard takes them from TERM.
    start({{"TERM", "linux"}});
    // The same bytes are pushed under both settings, so the difference between 54h (Shift-F1) and
    // 85h (F11) can come from TERM alone.
    pc::keyboard_push_terminal("\x1b[23~");
    EXPECT_EQ(pc::keyboard_read_key(), extended_key(0x54));
    start({{"TERM", "xterm-256color"}});
    pc::keyboard_push_terminal("\x1b[23~");
    EXPECT_EQ(pc::keyboard_read_key(), extended_key(0x85));
}

// Alt as an Esc prefix (most terminals) and as 8-bit meta (xterm in 8-bit mode: the key's
// byte with bit 7 set). A typed accented letter on a UTF-8 terminal is UTF-8, so only a
// byte that is not UTF-8 is meta; the door asks xterm to send the prefix (terminal.h).
TEST_F(Keyboard, AltKeys)
{
    // A meta byte is looked up with bit 7 cleared: EEh gives 6Eh, the letter n, and B1h gives 31h,
    // the digit 1. 8Dh gives 0Dh, which has no Alt code here, so the byte itself is the key. Cases
    // that are also the start of something longer, ESC [ and CEh, stand last in their strings,
    // where the end of the input settles them. C2h and A are split literals because A is a hex
    // digit.
    const SequenceCase cases[] = {
        {"Alt-punctuation",
         "\x1b;\x1b,\x1b/\x1b[",
         {extended_key(0x27), extended_key(0x33), extended_key(0x35), extended_key(0x1A)}},
        {"8-bit meta: Alt-N, Alt-X, Alt-B",
         "\xee\xf8\xe2",
         {extended_key(0x31), extended_key(0x2D), extended_key(0x30)}},
        {"8-bit meta: Alt-1, Alt-=, and Alt-Shift-N (at the end: it could have begun UTF-8)",
         "\xb1\xbd\xce",
         {extended_key(0x78), extended_key(0x83), extended_key(0x31)}},
        {"a meta byte before a character that cannot continue it",
         "\xc2"
         "A",
         {extended_key(0x30), u'A'}},
        {"the UTF-8 for \u00ee is the character, typed", "\xc3\xae", {0x8C}},
        {"a meta byte with no Alt code is the byte", "\x8d", {0x8D}},
    };
    for (const SequenceCase& c : cases) EXPECT_EQ(pc::decode_terminal_keys(c.bytes), c.keys) << c.what;
}

// A read may end anywhere in a key: the decoder holds the beginning until the rest comes,
// and only a time-out (expire) makes an Esc on its own the Esc key.
TEST_F(Keyboard, SequenceSplitAcrossReadsIsOneKey)
{
    // One key sequence cut into reads. The forms are part of the case because the same bytes can
    // mean different keys: 23~ is Shift-F1 under VT220 and F11 under xterm.
    struct Split {
        const char* what;
        std::vector<std::string> reads;
        std::u16string keys;
        pc::KeyForms forms;
    };
    const Split cases[] = {
        {"after the Esc", {"\x1b", "[15~"}, {extended_key(0x3F)}, pc::KeyForms::XTERM},
        {"inside the number", {"\x1b[1", "5~"}, {extended_key(0x3F)}, pc::KeyForms::XTERM},
        {"before the modifier", {"\x1b[1;", "5P"}, {extended_key(0x5E)}, pc::KeyForms::XTERM},
        {"Linux console F1", {"\x1b[", "[", "A"}, {extended_key(0x3B)}, pc::KeyForms::VT220},
        {"VT220 Shift-F1", {"\x1b[2", "3", "~"}, {extended_key(0x54)}, pc::KeyForms::VT220},
        {"SS3", {"\x1bO", "P"}, {extended_key(0x3B)}, pc::KeyForms::XTERM},
        {"rxvt Alt-Up after the first Esc", {"\x1b", "\x1b[A"}, {extended_key(0x98)}, pc::KeyForms::VT220},
        {"rxvt Alt-Up after the second Esc", {"\x1b\x1b", "[A"}, {extended_key(0x98)}, pc::KeyForms::VT220},
        {"half a UTF-8 character", {"\xc3", "\xbc"}, {0x81}, pc::KeyForms::XTERM},
        {"a key, then half of the next", {"a\x1b[", "B"}, {u'a', extended_key(0x50)}, pc::KeyForms::XTERM},
    };
    // Captures nothing and gets its target through the context pointer. The cast is unchecked, so
    // what is passed to feed must be the address of a std::u16string.
    auto sink = [](std::uint16_t key, void* context) { static_cast<std::u16string*>(context)->push_back(key); };
    for (const Split& c : cases) {
        std::u16string keys;
        // A new decoder for each case, so that bytes held from one cannot run into the next.
        pc::KeyDecoder decoder(c.forms);
        for (std::size_t i = 0; i < c.reads.size(); ++i) {
            decoder.feed(c.reads[i], sink, &keys);
            if (i + 1 < c.reads.size()) {
                // After any read but the last the decoder must still hold a beginning, even if
                // that read also completed a key: "a", ESC, [ delivers the a and holds ESC [.
                EXPECT_TRUE(decoder.holding()) << c.what << " after read " << i;
            }
        }
        // expire is never called in this test, so the keys compared below came from feed alone.
        EXPECT_FALSE(decoder.holding()) << c.what;
        EXPECT_EQ(keys, c.keys) << c.what;
    }
}

TEST_F(Keyboard, LoneEscOrCutSequenceOnTimeOut)
{
    // On a time-out the held bytes are read again as separate keys. ESC [ 1 becomes Alt-[ (1Ah)
    // and a typed 1, unlike the same beginning broken off by a control byte, which is dropped.
    // With two Escs before the [, the first is the Esc key and the second makes Alt-[.
    const SequenceCase cases[] = {
        {"Esc", "\x1b", {27}},
        {"Esc Esc", "\x1b\x1b", {27, 27}},
        {"ESC [ is Alt-[", "\x1b[", {extended_key(0x1A)}},
        {"ESC O is Alt-O", "\x1bO", {extended_key(0x18)}},
        {"a cut sequence: Alt-[, then the rest as typed", "\x1b[1", {extended_key(0x1A), u'1'}},
        {"Esc, then a cut sequence", "\x1b\x1b[", {27, extended_key(0x1A)}},
    };
    auto sink = [](std::uint16_t key, void* context) { static_cast<std::u16string*>(context)->push_back(key); };
    for (const SequenceCase& c : cases) {
        std::u16string keys;
        pc::KeyDecoder decoder;
        decoder.feed(c.bytes, sink, &keys);
        EXPECT_TRUE(keys.empty()) << c.what;  // nothing before the time-out
        // The time-out is given by hand, so this test needs no clock. The next test goes through
        // the real one.
        decoder.expire(sink, &keys);
        EXPECT_EQ(keys, c.keys) << c.what;
    }
}

TEST_F(Keyboard, LoneEscIsTheEscKeyAfterTheTimeOut)
{
    pc::keyboard_push_terminal("\x1b");
    EXPECT_FALSE(pc::keyboard_key_available());
    // Sleeps a little past the limit. No idle call follows, so the availability check itself has
    // to notice that the time is up.
    std::this_thread::sleep_for(std::chrono::milliseconds(pc::KEY_ESC_TIMEOUT_MS + 20));
    ASSERT_TRUE(pc::keyboard_key_available());
    EXPECT_EQ(pc::keyboard_read_key(), 27);
}

TEST_F(Keyboard, PushedKeysInTheKeyFileEncoding)
{
    // In this encoding a plain key is its byte and an extended key is 0 followed by its scan code.
    // The length is given because the 0 would otherwise end the literal.
    pc::keyboard_push(std::string("y\0\x49", 3));
    pc::keyboard_push(std::string("\0", 1));  // an extended key split across two pushes
    // Without the 0 held from the push before, this byte would be a plain Q.
    pc::keyboard_push("\x51");
    // Counts keys, not bytes: the five bytes pushed are y, 0 49h and 0 51h.
    EXPECT_EQ(pc::keyboard_pending(), 3u);
    EXPECT_EQ(pc::keyboard_read_key(), 'y');
    EXPECT_EQ(pc::keyboard_read_key(), extended_key(0x49));
    EXPECT_EQ(pc::keyboard_read_key(), extended_key(0x51));
}

TEST_F(Keyboard, FullBufferDropsKeysWithABell)
{
    for (std::size_t i = 0; i < pc::KEY_BUFFER_SIZE + 3; ++i) pc::keyboard_push_key('k');
    EXPECT_EQ(pc::keyboard_pending(), pc::KEY_BUFFER_SIZE);
    // One bell for each of the three keys that did not fit. The exact count relies on the bells
    // starting at zero in each test.
    EXPECT_EQ(pc::bell_count(), 3);
}

TEST_F(Keyboard, KeyFileIsTypedOneKeyPerIdleCall)
{
    // Four bytes but three keys, as the last two are one extended key.
    start({{"PC_KEYS", key_file(std::string("ab\0\x3b", 4))}});
    EXPECT_FALSE(pc::keyboard_key_available());  // nothing until the door goes idle
    pc::int15_idle();
    EXPECT_EQ(pc::keyboard_pending(), 1u);
    pc::int15_idle();
    EXPECT_EQ(pc::keyboard_pending(), 1u);  // the typist waits until the key is taken
    EXPECT_EQ(pc::keyboard_read_key(), 'a');
    pc::int15_idle();
    EXPECT_EQ(pc::keyboard_read_key(), 'b');
    pc::int15_idle();
    EXPECT_EQ(pc::keyboard_read_key(), extended_key(0x3B));  // 0 and its scan code: one key
    // Several calls past the end, to show that the file is not typed again from its start.
    for (int i = 0; i < 3; ++i) pc::int15_idle();
    EXPECT_FALSE(pc::keyboard_key_available());  // at its end no more keys
}

// The test makes no idle call of its own. A key file yields keys on idle calls, so
// keyboard_read_key has to make them while it waits.
TEST_F(Keyboard, ReadKeyWaitsInIdleCallsForTheKeyFile)
{
    start({{"PC_KEYS", key_file("xy")}});
    EXPECT_EQ(pc::keyboard_read_key(), 'x');
    EXPECT_EQ(pc::keyboard_read_key(), 'y');
}

// A PC_KEYS path that does not exist must leave the keyboard usable and merely empty.
TEST_F(Keyboard, MissingKeyFileGivesNoKeys)
{
    start({{"PC_KEYS", dir + "/none"}});
    pc::int15_idle();
    EXPECT_FALSE(pc::keyboard_key_available());
}

TEST_F(Keyboard, FifoKeysArriveAsWritten)
{
    std::string fifo = dir + "/fifo";
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    start({{"PC_KEYS", fifo}});
    EXPECT_FALSE(pc::keyboard_key_available());
    // A non-blocking open for writing fails when nobody has the FIFO open for reading. That it
    // succeeds shows that the keyboard already holds the reading end.
    int writer = open(fifo.c_str(), O_WRONLY | O_NONBLOCK);
    ASSERT_GE(writer, 0);
    ASSERT_EQ(write(writer, "hi\0", 3), 3);
    EXPECT_TRUE(pc::keyboard_key_available());  // no idle call needed
    EXPECT_EQ(pc::keyboard_pending(), 2u);      // the 0 waits for its scan code
    close(writer);                              // a writer going away is no end
    pc::int15_idle();
    // Opens only if the keyboard kept its end open after the first writer closed.
    writer = open(fifo.c_str(), O_WRONLY | O_NONBLOCK);
    ASSERT_GE(writer, 0);
    // Completes the 0 left from the first writer, so an extended key may span two writers.
    ASSERT_EQ(write(writer, "\x44", 1), 1);
    close(writer);
    ASSERT_TRUE(pc::keyboard_key_available());
    EXPECT_EQ(pc::keyboard_read_key(), 'h');
    EXPECT_EQ(pc::keyboard_read_key(), 'i');
    EXPECT_EQ(pc::keyboard_read_key(), extended_key(0x44));
}

TEST_F(Keyboard, FifoInputWakesTheIdleCall)
{
    std::string fifo = dir + "/fifo";
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    start({{"PC_KEYS", fifo}});
    // Called for its effect, not its result: the keyboard has to have the FIFO open before the
    // thread's non-blocking open, which would fail without a reader.
    pc::keyboard_key_available();
    std::thread writer([&] {
        // Gives the loop below time to be inside an idle call when the key is written.
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
        int fd = open(fifo.c_str(), O_WRONLY | O_NONBLOCK);
        ssize_t ignored = write(fd, "k", 1);
        (void)ignored;
        close(fd);
    });
    auto begin = std::chrono::steady_clock::now();
    while (!pc::keyboard_key_available()) pc::int15_idle();
    // The thread uses fifo by reference and must be joined before either goes out of scope.
    // Destroying a thread still joinable ends the process.
    writer.join();
    // The limit includes the writer's 5 ms delay and leaves wide room for a busy machine.
    EXPECT_LT(std::chrono::steady_clock::now() - begin, std::chrono::milliseconds(500));
    EXPECT_EQ(pc::keyboard_read_key(), 'k');
}

// The read calls this process has made so far (each look costs one more, its own).
long read_calls()
{
    // Zero-filled, and the read below leaves the last byte alone, so strstr finds an end to the
    // text.
    char text[512] = {};
    int fd = open("/proc/self/io", O_RDONLY);
    // Both failures return -1, which the caller's ASSERT_GE turns into a failed test instead of a
    // wrong count.
    if (fd < 0) return -1;
    ssize_t n = read(fd, text, sizeof text - 1);
    close(fd);
    // The kernel's syscr line counts read calls of the whole process, so a read by any other
    // thread would show up too.
    const char* at = n > 0 ? std::strstr(text, "syscr:") : nullptr;
    // Steps over the six characters of "syscr:"; atol skips the blank after them.
    return at ? std::atol(at + 6) : -1;
}

// A door waiting for a key wakes for its time checks and looks for a key after each wake-up:
// nothing is read from the FIFO until something is there to read.
TEST_F(Keyboard, WaitingForAFifoKeyReadsOnlyWhenOneCame)
{
    std::string fifo = dir + "/fifo";
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    start({{"PC_KEYS", fifo}});
    pc::set_clock_step(1000);  // the idle calls do not sleep
    // The first look is made before counting starts, so that whatever opening the FIFO costs stays
    // out of the figure.
    EXPECT_FALSE(pc::keyboard_key_available());
    long before = read_calls();
    ASSERT_GE(before, 0);
    // Five idle calls and ten looks, none of which may read from the empty FIFO.
    for (int i = 0; i < 5; ++i) {
        pc::int15_idle();
        EXPECT_FALSE(pc::keyboard_key_available());
        EXPECT_FALSE(pc::keyboard_key_available());
    }
    // The 1 is the first read_calls itself, whose own read is counted after its text was made. The
    // keyboard's share is therefore zero.
    EXPECT_EQ(read_calls() - before, 1) << "reads that found nothing";

    int writer = open(fifo.c_str(), O_WRONLY | O_NONBLOCK);
    ASSERT_GE(writer, 0);
    ASSERT_EQ(write(writer, "k", 1), 1);
    close(writer);
    // The other half of the rule: once a byte is there it must be found, so a keyboard that never
    // read would fail here.
    pc::int15_idle();
    ASSERT_TRUE(pc::keyboard_key_available());
    EXPECT_EQ(pc::keyboard_read_key(), 'k');
}

}  // namespace
