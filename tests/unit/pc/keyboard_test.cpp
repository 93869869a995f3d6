// BIOS keyboard: terminal sequences mapped to PC keys, and the PC_KEYS sources (a regular
// file typed one key per idle call, a FIFO taken as it arrives).
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <string>
#include <thread>

#include "pc/env.h"
#include "pc/idle.h"
#include "pc/keyboard.h"
#include "pc/video.h"

namespace {

using pc::extended_key;

class Keyboard : public ::testing::Test {
protected:
    std::string dir;

    void SetUp() override
    {
        char tmpl[] = "/tmp/keyboard-test-XXXXXX";
        dir = mkdtemp(tmpl);
        start({});
    }
    void TearDown() override { std::system(("rm -rf " + dir).c_str()); }

    void start(const pc::EnvList& env)
    {
        pc::boot_for_test({}, env);
        pc::reset_idle();
        pc::reset_video();
        pc::reset_keyboard();
    }

    std::string key_file(const std::string& bytes)
    {
        std::string path = dir + "/keys";
        std::ofstream(path, std::ios::binary) << bytes;
        return path;
    }
};

struct SequenceCase {
    const char* what;
    std::string bytes;
    std::u16string keys;
};

TEST_F(Keyboard, TerminalSequencesMapToPcKeys)
{
    const SequenceCase cases[] = {
        {"plain text", "aZ1", {u'a', u'Z', u'1'}},
        {"Enter and Ctrl-K", "\r\x0b", {13, 11}},
        {"Backspace (DEL) is 08h", "\x7f", {8}},
        {"a lone Esc", "\x1b", {27}},
        {"Esc Esc", "\x1b\x1b", {27, 27}},
        {"F1-F4, SS3 form", "\x1bOP\x1bOQ\x1bOR\x1bOS",
         {extended_key(0x3B), extended_key(0x3C), extended_key(0x3D), extended_key(0x3E)}},
        {"F1-F4, VT220 form", "\x1b[11~\x1b[14~", {extended_key(0x3B), extended_key(0x3E)}},
        {"F1-F5, Linux console form", "\x1b[[A\x1b[[E", {extended_key(0x3B), extended_key(0x3F)}},
        {"F5-F10", "\x1b[15~\x1b[17~\x1b[18~\x1b[19~\x1b[20~\x1b[21~",
         {extended_key(0x3F), extended_key(0x40), extended_key(0x41), extended_key(0x42), extended_key(0x43),
          extended_key(0x44)}},
        {"F11, F12", "\x1b[23~\x1b[24~", {extended_key(0x85), extended_key(0x86)}},
        {"Shift-F1, xterm", "\x1b[1;2P", {extended_key(0x54)}},
        {"Shift-F1, old xterm", "\x1bO2P", {extended_key(0x54)}},
        {"Shift-F5 and Shift-F10", "\x1b[15;2~\x1b[21;2~", {extended_key(0x58), extended_key(0x5D)}},
        {"Ctrl-F1 and Alt-F10", "\x1b[1;5P\x1b[21;3~", {extended_key(0x5E), extended_key(0x71)}},
        {"cursor keys", "\x1b[A\x1b[B\x1b[C\x1b[D",
         {extended_key(0x48), extended_key(0x50), extended_key(0x4D), extended_key(0x4B)}},
        {"cursor keys, application mode", "\x1bOA\x1bOD", {extended_key(0x48), extended_key(0x4B)}},
        {"Home in its forms", "\x1b[H\x1b[1~\x1b[7~\x1bOH",
         {extended_key(0x47), extended_key(0x47), extended_key(0x47), extended_key(0x47)}},
        {"End", "\x1b[F\x1b[4~", {extended_key(0x4F), extended_key(0x4F)}},
        {"PgUp and PgDn", "\x1b[5~\x1b[6~", {extended_key(0x49), extended_key(0x51)}},
        {"Ins and Del", "\x1b[2~\x1b[3~", {extended_key(0x52), extended_key(0x53)}},
        {"Ctrl-Left and Ctrl-PgUp", "\x1b[1;5D\x1b[5;5~", {extended_key(0x73), extended_key(0x84)}},
        {"Shift-Tab", "\x1b[Z", {extended_key(0x0F)}},
        {"Alt-letters of the sysop keys", "\x1b" "b\x1b" "f\x1b" "i\x1b" "m\x1b" "n\x1b" "p\x1b" "x",
         {extended_key(0x30), extended_key(0x21), extended_key(0x17), extended_key(0x32), extended_key(0x31),
          extended_key(0x19), extended_key(0x2D)}},
        {"Alt-capital is the same key", "\x1bX", {extended_key(0x2D)}},
        {"Alt-digits", "\x1b" "1\x1b" "0", {extended_key(0x78), extended_key(0x81)}},
        {"Esc then Enter", "\x1b\r", {27, 13}},
        {"unknown sequences are dropped", "\x1b[99~a\x1b[?1;2cb", {u'a', u'b'}},
        {"UTF-8 to CP437", "\xc3\xa9\xe2\x96\x91", {0x82, 0xB0}},
        {"UTF-8 with no CP437 code is dropped", "\xe2\x82\xac.", {u'.'}},
        {"a byte that is not UTF-8 is taken as it is", "\xe9x", {0xE9, u'x'}},
        {"a sequence broken off by a control byte", "\x1b[1\ry", {13, u'y'}},
    };
    for (const SequenceCase& c : cases) EXPECT_EQ(pc::decode_terminal_keys(c.bytes), c.keys) << c.what;
}

TEST_F(Keyboard, SequenceSplitAcrossReadsIsOneKey)
{
    std::u16string keys;
    auto sink = [](std::uint16_t key, void* context) { static_cast<std::u16string*>(context)->push_back(key); };
    pc::KeyDecoder decoder;
    decoder.feed("\x1b[1", sink, &keys);
    EXPECT_TRUE(keys.empty());
    EXPECT_TRUE(decoder.holding());
    decoder.feed("5~", sink, &keys);
    EXPECT_EQ(keys, std::u16string({extended_key(0x3F)}));
    decoder.feed("\xc3", sink, &keys);  // half a UTF-8 character waits too
    decoder.feed("\xbc", sink, &keys);
    EXPECT_EQ(keys.back(), 0x81);
}

TEST_F(Keyboard, LoneEscIsTheEscKeyAfterTheTimeOut)
{
    pc::keyboard_push_terminal("\x1b");
    EXPECT_FALSE(pc::keyboard_key_available());
    std::this_thread::sleep_for(std::chrono::milliseconds(pc::KEY_ESC_TIMEOUT_MS + 20));
    ASSERT_TRUE(pc::keyboard_key_available());
    EXPECT_EQ(pc::keyboard_read_key(), 27);
}

TEST_F(Keyboard, PushedKeysInTheKeyFileEncoding)
{
    pc::keyboard_push(std::string("y\0\x49", 3));
    pc::keyboard_push(std::string("\0", 1));  // an extended key split across two pushes
    pc::keyboard_push("\x51");
    EXPECT_EQ(pc::keyboard_pending(), 3u);
    EXPECT_EQ(pc::keyboard_read_key(), 'y');
    EXPECT_EQ(pc::keyboard_read_key(), extended_key(0x49));
    EXPECT_EQ(pc::keyboard_read_key(), extended_key(0x51));
}

TEST_F(Keyboard, FullBufferDropsKeysWithABell)
{
    for (std::size_t i = 0; i < pc::KEY_BUFFER_SIZE + 3; ++i) pc::keyboard_push_key('k');
    EXPECT_EQ(pc::keyboard_pending(), pc::KEY_BUFFER_SIZE);
    EXPECT_EQ(pc::bell_count(), 3);
}

TEST_F(Keyboard, KeyFileIsTypedOneKeyPerIdleCall)
{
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
    for (int i = 0; i < 3; ++i) pc::int15_idle();
    EXPECT_FALSE(pc::keyboard_key_available());  // at its end no more keys
}

TEST_F(Keyboard, ReadKeyWaitsInIdleCallsForTheKeyFile)
{
    start({{"PC_KEYS", key_file("xy")}});
    EXPECT_EQ(pc::keyboard_read_key(), 'x');
    EXPECT_EQ(pc::keyboard_read_key(), 'y');
}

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
    int writer = open(fifo.c_str(), O_WRONLY | O_NONBLOCK);
    ASSERT_GE(writer, 0);
    ASSERT_EQ(write(writer, "hi\0", 3), 3);
    EXPECT_TRUE(pc::keyboard_key_available());  // no idle call needed
    EXPECT_EQ(pc::keyboard_pending(), 2u);      // the 0 waits for its scan code
    close(writer);                              // a writer going away is no end
    pc::int15_idle();
    writer = open(fifo.c_str(), O_WRONLY | O_NONBLOCK);
    ASSERT_GE(writer, 0);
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
    pc::keyboard_key_available();
    std::thread writer([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
        int fd = open(fifo.c_str(), O_WRONLY | O_NONBLOCK);
        ssize_t ignored = write(fd, "k", 1);
        (void)ignored;
        close(fd);
    });
    auto begin = std::chrono::steady_clock::now();
    while (!pc::keyboard_key_available()) pc::int15_idle();
    writer.join();
    EXPECT_LT(std::chrono::steady_clock::now() - begin, std::chrono::milliseconds(500));
    EXPECT_EQ(pc::keyboard_read_key(), 'k');
}

}  // namespace
