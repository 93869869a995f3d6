// Host lines behind a COM port: a pty as a BBS hands one to a door (raw for the run and
// given back as found, the kit's output in few large writes, a typed key at once, the
// hang-up as carrier loss), a socket handed over as fd:N, pipes on standard input and
// output, and the settings that name no line.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <stdlib.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <termios.h>
#include <time.h>
#include <unistd.h>

#include <string>

#include "fixtures/pty.h"
#include "kit/door_state.h"
#include "kit/serial/com_driver.h"
#include "pc/boot.h"
#include "pc/idle.h"
#include "pc/line.h"
#include "pc/uart.h"

namespace {

constexpr std::uint16_t COM1 = 0x3F8;

long long now_ms()
{
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return ts.tv_sec * 1000LL + ts.tv_nsec / 1000000;
}

// Everything readable on fd within `ms`, letting the machine run meanwhile.
std::string drain(int fd, std::size_t want, int ms = 3000)
{
    std::string got;
    long long until = now_ms() + ms;
    while (got.size() < want && now_ms() < until) {
        pc::int15_idle();
        char buf[8192];
        pollfd p{fd, POLLIN, 0};
        while (poll(&p, 1, 0) > 0 && (p.revents & POLLIN)) {
            ssize_t n = read(fd, buf, sizeof buf);
            if (n <= 0) break;
            got.append(buf, static_cast<std::size_t>(n));
        }
    }
    return got;
}

// A pty pair as a BBS makes one: the master is the BBS's side, the slave the door's line,
// left in the normal (cooked) modes.
class PtyLine : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(pty_.open());
        ASSERT_TRUE(pty_.found.c_lflag & ICANON);
        reset_door_state();
        pc::boot_for_test({}, {{"PC_CONSOLE", "none"}, {"PC_COM1", pty_.slave_name}});
        ASSERT_TRUE(pc::uart_present(COM1));
    }
    void TearDown() override
    {
        pc::reset_serial();
        pty_.close();
    }

    // The kit's own driver on the UART path.
    static void open_kit_port()
    {
        door.life.local_call = false;
        door.serial.com_port = 1;
        door.serial.bios_com = false;
        com_open();
    }

    // The test keeps the slave open as well (pty_.slave), and reads the line's modes there.
    fixtures::Pty pty_;
};

TEST_F(PtyLine, RawForTheRunAndGivenBackAsFound)
{
    termios during{};
    ASSERT_EQ(tcgetattr(pty_.slave, &during), 0);
    EXPECT_FALSE(during.c_lflag & (ICANON | ECHO | ISIG));
    EXPECT_FALSE(during.c_iflag & (ICRNL | ISTRIP | IXON));
    EXPECT_FALSE(during.c_oflag & OPOST);
    EXPECT_EQ(during.c_cflag & CSIZE, static_cast<tcflag_t>(CS8));

    pc::reset_serial();  // the end of the run
    termios after{};
    ASSERT_EQ(tcgetattr(pty_.slave, &after), 0);
    EXPECT_EQ(after.c_lflag, pty_.found.c_lflag);
    EXPECT_EQ(after.c_iflag, pty_.found.c_iflag);
    EXPECT_EQ(after.c_oflag, pty_.found.c_oflag);
    EXPECT_EQ(after.c_cflag, pty_.found.c_cflag);
}

TEST_F(PtyLine, KitOutputArrivesUnchangedInFewLargeWrites)
{
    open_kit_port();
    std::string expected;
    for (int i = 0; i < 200; ++i) {
        std::string text = "Line " + std::to_string(i) + ": " + std::string(60, static_cast<char>(0xB0 + i % 3)) +
                           "\r\n";
        com_send(text);
        expected += text;
    }
    com_flush();
    std::string got = drain(pty_.master, expected.size());
    EXPECT_EQ(got, expected);  // no LF to CR LF, all eight bits
    pc::Line* line = pc::line_at(COM1);
    ASSERT_NE(line, nullptr);
    EXPECT_LE(line->write_calls(), 20) << expected.size() << " bytes";
}

TEST_F(PtyLine, TypedKeyReachesTheDriverAtOnceAndItsEchoLeavesBeforeTheNextWait)
{
    open_kit_port();
    for (const std::string key : {"k", "\r", "\x82"}) {
        ASSERT_EQ(write(pty_.master, key.data(), key.size()), static_cast<ssize_t>(key.size()));
        long long start = now_ms();
        EXPECT_EQ(com_read_char(), static_cast<std::uint8_t>(key[0]));
        EXPECT_LT(now_ms() - start, 500);

        com_send(key);
        com_char_ready();
        pc::int15_idle();  // the door goes back to waiting
        pollfd p{pty_.master, POLLIN, 0};
        ASSERT_EQ(poll(&p, 1, 0), 1) << "the echo is out before the door sleeps";
        char echo[8];
        EXPECT_EQ(read(pty_.master, echo, sizeof echo), 1);
        EXPECT_EQ(echo[0], key[0]);
    }
}

TEST_F(PtyLine, ClosingTheMasterIsCarrierLoss)
{
    open_kit_port();
    EXPECT_TRUE(com_carrier());
    close(pty_.master);
    pty_.master = -1;
    long long start = now_ms();
    EXPECT_EQ(com_read_char(), KEY_CALL_LOST);
    EXPECT_LT(now_ms() - start, 1000);
    EXPECT_FALSE(com_carrier());
    com_send("nobody there");
    com_flush();  // drains: the bytes are dropped, nothing waits for ever
    EXPECT_EQ(door.serial.tx.count, 0);
}

// ---- fd:N -----------------------------------------------------------------------------------------

TEST(SocketLine, InheritedSocketCarriesBytesAndHangsUpByDtr)
{
    int pair[2];
    ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM, 0, pair), 0);
    reset_door_state();
    pc::boot_for_test({}, {{"PC_CONSOLE", "none"}, {"PC_COM2", "fd:" + std::to_string(pair[0])}});
    door.life.local_call = false;
    door.serial.com_port = 2;
    door.serial.bios_com = false;
    com_open();

    ASSERT_EQ(write(pair[1], "hi", 2), 2);
    EXPECT_EQ(com_read_char(), 'h');
    EXPECT_EQ(com_read_char(), 'i');
    com_send("hello");
    EXPECT_EQ(drain(pair[1], 5), "hello");
    EXPECT_TRUE(com_carrier());

    // Dropping DTR hangs the caller up: the peer sees the end of the connection.
    com_send("bye");
    com_lower_dtr();
    EXPECT_FALSE(com_carrier());
    std::string rest;
    char buf[16];
    ssize_t n;
    while ((n = read(pair[1], buf, sizeof buf)) > 0) rest.append(buf, static_cast<std::size_t>(n));
    EXPECT_EQ(n, 0);
    EXPECT_EQ(rest, "bye");
    pc::reset_serial();
    close(pair[0]);
    close(pair[1]);
}

TEST(SocketLine, PeerClosingIsCarrierLoss)
{
    int pair[2];
    ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM, 0, pair), 0);
    std::string error;
    std::unique_ptr<pc::Line> line = pc::open_host_line("fd:" + std::to_string(pair[0]), error);
    ASSERT_NE(line, nullptr) << error;
    EXPECT_TRUE(line->modem_status() & pc::LINE_DCD);
    close(pair[1]);
    std::uint8_t bytes[4], errors[4];
    EXPECT_EQ(line->receive(bytes, errors, sizeof bytes), 0u);
    EXPECT_TRUE(line->receive_gone());
    EXPECT_FALSE(line->modem_status() & pc::LINE_DCD);
    EXPECT_TRUE(line->modem_status() & pc::LINE_CTS) << "a polled sender must not stall";
    line->release();
    close(pair[0]);
}

// ---- stdio -----------------------------------------------------------------------------------------

TEST(StdioLine, PipesOnStandardInputAndOutput)
{
    int to_child[2], from_child[2];
    ASSERT_EQ(pipe(to_child), 0);
    ASSERT_EQ(pipe(from_child), 0);
    pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        dup2(to_child[0], 0);
        dup2(from_child[1], 1);
        close(to_child[1]);
        close(from_child[0]);
        std::string error;
        std::unique_ptr<pc::Line> line = pc::open_host_line("stdio", error);
        if (!line || !line->uses_stdio()) _exit(10);
        std::uint8_t bytes[16], errors[16];
        std::string got;
        for (int i = 0; i < 500 && got.size() < 4; ++i) {
            std::size_t n = line->receive(bytes, errors, sizeof bytes);
            got.append(reinterpret_cast<char*>(bytes), n);
            usleep(2000);
        }
        if (got != "ping") _exit(11);
        if (line->transmit(reinterpret_cast<const std::uint8_t*>("pong"), 4) != 4) _exit(12);
        for (int i = 0; i < 500 && !line->receive_gone(); ++i) {
            line->receive(bytes, errors, sizeof bytes);
            usleep(2000);
        }
        if (line->modem_status() & pc::LINE_DCD) _exit(13);
        line->release();
        _exit(0);
    }
    close(to_child[0]);
    close(from_child[1]);
    ASSERT_EQ(write(to_child[1], "ping", 4), 4);
    char buf[8] = {};
    EXPECT_EQ(read(from_child[0], buf, 4), 4);
    EXPECT_STREQ(buf, "pong");
    close(to_child[1]);  // the caller goes away
    int status = 0;
    waitpid(pid, &status, 0);
    EXPECT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
    close(from_child[0]);
}

// ---- Settings ---------------------------------------------------------------------------------------

TEST(HostLineSetting, WhatNamesNoLine)
{
    for (const char* setting : {"", "fd:", "fd:1x", "fd:-1", "fd:987654", "/nonexistent/ttyS9"}) {
        std::string error;
        EXPECT_EQ(pc::open_host_line(setting, error), nullptr) << setting;
        EXPECT_FALSE(error.empty()) << setting;
    }
    std::string error;
    std::unique_ptr<pc::Line> none = pc::open_host_line("none", error);
    ASSERT_NE(none, nullptr);
    EXPECT_EQ(none->modem_status(), pc::LINE_CTS | pc::LINE_DSR);
    EXPECT_EQ(none->transmit(reinterpret_cast<const std::uint8_t*>("x"), 1), 1u);
}

}  // namespace
