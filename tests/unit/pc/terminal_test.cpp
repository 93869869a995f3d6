// The host terminal: colours and the painter's changed-cell drawing, raw mode on a pty,
// keys typed on it, and the terminal given back as found whichever way the door ends.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>

#include "pc/env.h"
#include "pc/idle.h"
#include "pc/keyboard.h"
#include "pc/process.h"
#include "pc/terminal.h"
#include "pc/video.h"

namespace {

const std::string ALT_SCREEN_ON = "\x1b[?1049h";
const std::string ALT_SCREEN_OFF = "\x1b[?1049l";
// What the guard process sends when the door died without giving the terminal back.
const std::string GUARD_RESTORE = "\x18\x1b[0m";

bool same_modes(const termios& a, const termios& b)
{
    return a.c_iflag == b.c_iflag && a.c_oflag == b.c_oflag && a.c_cflag == b.c_cflag && a.c_lflag == b.c_lflag &&
           a.c_cc[VMIN] == b.c_cc[VMIN] && a.c_cc[VTIME] == b.c_cc[VTIME];
}

bool is_raw(int fd)
{
    termios t{};
    tcgetattr(fd, &t);
    return !(t.c_lflag & (ICANON | ECHO | ISIG)) && !(t.c_iflag & ICRNL) && !(t.c_oflag & OPOST);
}

// A pty pair: the master is the sysop's terminal emulator, the slave the door's terminal.
class Pty {
public:
    int master = -1;
    int slave = -1;
    std::string slave_path;
    termios found{};

    Pty()
    {
        master = posix_openpt(O_RDWR | O_NOCTTY);
        grantpt(master);
        unlockpt(master);
        slave_path = ptsname(master);
        slave = open(slave_path.c_str(), O_RDWR | O_NOCTTY);
        tcgetattr(slave, &found);  // cooked, as a BBS leaves a pty
    }
    ~Pty()
    {
        close(slave);
        close(master);
    }
    // Everything the door wrote so far.
    std::string drain(int wait_ms = 0)
    {
        std::string out;
        char buf[4096];
        pollfd p{master, POLLIN, 0};
        while (poll(&p, 1, wait_ms) > 0 && (p.revents & POLLIN)) {
            ssize_t n = read(master, buf, sizeof buf);
            if (n <= 0) break;
            out.append(buf, static_cast<std::size_t>(n));
        }
        return out;
    }
};

class Terminal : public ::testing::Test {
protected:
    Pty pty;

    void start()
    {
        pc::boot_for_test({}, {{"PC_CONSOLE", pty.slave_path}});
        pc::reset_idle();
        pc::reset_video();  // takes the terminal of PC_CONSOLE
        pc::reset_keyboard();
    }
    void TearDown() override { pc::terminal_release(); }
};

TEST(TerminalColours, AttributesAsSgr)
{
    struct {
        std::uint8_t attr;
        bool mono;
        const char* sgr;
    } cases[] = {
        {0x07, false, "\x1b[0;37;40m"},
        {0x1E, false, "\x1b[0;93;44m"},    // bright yellow (PC brown + bright) on blue
        {0x4C, false, "\x1b[0;91;41m"},    // bright red on red
        {0x83, false, "\x1b[0;36;40;5m"},  // cyan, blinking
        {0x07, true, "\x1b[0m"},
        {0x0F, true, "\x1b[0;1m"},
        {0x70, true, "\x1b[0;7m"},
        {0x01, true, "\x1b[0;4m"},
        {0x00, true, "\x1b[0;8m"},
        {0xF0, true, "\x1b[0;7;5m"},
    };
    for (const auto& c : cases) EXPECT_EQ(pc::attr_sgr(c.attr, c.mono), c.sgr) << int(c.attr) << c.mono;
}

TEST(TerminalPainter, OnlyChangedCellsAreRedrawn)
{
    std::uint8_t cells[2 * 80 * 25];
    for (int i = 0; i < 80 * 25; ++i) {
        cells[2 * i] = ' ';
        cells[2 * i + 1] = 0x07;
    }
    pc::ScreenPainter painter;
    std::string first = painter.paint(cells, 25, false, 0, 0);
    EXPECT_EQ(first.substr(0, 8), "\x1b[0m\x1b[2J");
    EXPECT_GE(first.size(), 2000u);
    EXPECT_EQ(painter.paint(cells, 25, false, 0, 0), "");  // nothing changed: nothing sent

    cells[2 * (3 * 80 + 10)] = 0xC9;  // row 4, column 11: a box corner
    cells[2 * (3 * 80 + 11)] = 'A';
    cells[2 * (3 * 80 + 11) + 1] = 0x1F;
    std::string second = painter.paint(cells, 25, false, 0, 0);
    EXPECT_EQ(second, "\x1b[4;11H\u2554\x1b[0;97;44mA\x1b[1;1H");

    EXPECT_EQ(painter.paint(cells, 25, false, 25, 0), "\x1b[?25l");  // parked below the screen
    EXPECT_EQ(painter.paint(cells, 25, false, 2, 4), "\x1b[3;5H\x1b[?25h");
    painter.invalidate();
    EXPECT_GE(painter.paint(cells, 25, false, 2, 4).size(), 2000u);
}

TEST_F(Terminal, AttachTakesRawModeAndReleaseGivesItBack)
{
    start();
    ASSERT_TRUE(pc::terminal_attached());
    EXPECT_TRUE(is_raw(pty.slave));
    pc::video_set_cursor(0, 0);
    pc::video_teletype('H');
    pc::video_teletype('i');
    pc::int15_idle();  // the screen is drawn when the door goes idle
    std::string shown = pty.drain();
    EXPECT_EQ(shown.substr(0, ALT_SCREEN_ON.size()), ALT_SCREEN_ON);
    EXPECT_NE(shown.find("Hi"), std::string::npos);

    pc::terminal_release();
    termios now{};
    tcgetattr(pty.slave, &now);
    EXPECT_TRUE(same_modes(now, pty.found));
    std::string restore = pty.drain();
    EXPECT_NE(restore.find(ALT_SCREEN_OFF), std::string::npos);
    EXPECT_NE(restore.find("\x1b[?7h"), std::string::npos);

    pc::terminal_reclaim();
    EXPECT_TRUE(is_raw(pty.slave));
    EXPECT_NE(pty.drain().find("Hi"), std::string::npos);  // redrawn in full
}

TEST_F(Terminal, KeysTypedOnTheTerminal)
{
    start();
    ASSERT_EQ(write(pty.master, "a\x1bOP\x1b[6~\r", 10), 10);
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    ASSERT_TRUE(pc::keyboard_key_available());
    EXPECT_EQ(pc::keyboard_read_key(), 'a');
    EXPECT_EQ(pc::keyboard_read_key(), pc::extended_key(pc::SCAN_F1));
    EXPECT_EQ(pc::keyboard_read_key(), pc::extended_key(pc::SCAN_PGDN));
    EXPECT_EQ(pc::keyboard_read_key(), 13);  // Enter is CR: no translation in raw mode
}

TEST_F(Terminal, ShellRunsInTheModesFoundAndRawModeComesBack)
{
    start();
    char tmpl[] = "/tmp/terminal-test-XXXXXX";
    std::string dir = mkdtemp(tmpl);
    std::string script = dir + "/shell.sh";
    std::ofstream(script) << "#!/bin/sh\nstty -a < " << pty.slave_path << " > " << dir << "/modes\n";
    chmod(script.c_str(), 0755);
    ASSERT_EQ(pc::run_command_interpreter(script), 0);
    std::ifstream in(dir + "/modes");
    std::stringstream modes;
    modes << in.rdbuf();
    EXPECT_NE(modes.str().find(" icanon"), std::string::npos) << modes.str();
    EXPECT_NE(modes.str().find(" echo "), std::string::npos) << modes.str();
    EXPECT_TRUE(is_raw(pty.slave));
    std::system(("rm -rf " + dir).c_str());
}

// The door in a child process on the pty, ended one way or another.
enum class End { TERMINATE, EXIT, SIGTERM_SIGNAL, SIGHUP_SIGNAL, CRASH };

void door_child(const std::string& slave, End end)
{
    pc::boot_for_test({}, {{"PC_CONSOLE", slave}});
    pc::reset_video();
    pc::video_teletype('D');
    pc::int15_idle();
    switch (end) {
    case End::TERMINATE: pc::terminate(0);
    case End::EXIT: std::exit(3);
    case End::CRASH:
        pc::set_runtime_error_handler([](int, std::uint16_t, std::uint16_t) { pc::terminate(99); });
        raise(SIGSEGV);
        break;
    default: break;
    }
    for (;;) pc::int15_idle();  // waiting for a key, as a door does
}

TEST_F(Terminal, GivenBackHoweverTheDoorEnds)
{
    struct {
        const char* what;
        End end;
        int signal;  // sent by the parent once the door has the terminal
        bool by_signal;
        int code;
    } cases[] = {
        {"normal end", End::TERMINATE, 0, false, 0},
        {"exit() without the exit chain", End::EXIT, 0, false, 3},
        {"SIGTERM", End::SIGTERM_SIGNAL, SIGTERM, true, SIGTERM},
        {"SIGHUP", End::SIGHUP_SIGNAL, SIGHUP, true, SIGHUP},
        {"a crash", End::CRASH, 0, false, 99},
        {"killed outright: the guard gives it back", End::SIGTERM_SIGNAL, SIGKILL, true, SIGKILL},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Pty door_pty;
        pid_t child = fork();
        if (child == 0) {
            door_child(door_pty.slave_path, c.end);
            _exit(100);
        }
        std::string shown;
        if (c.signal) {
            for (int i = 0; i < 500 && !is_raw(door_pty.slave); ++i) {
                shown += door_pty.drain(0);
                std::this_thread::sleep_for(std::chrono::milliseconds(5));
            }
            shown += door_pty.drain(50);
            ASSERT_TRUE(is_raw(door_pty.slave));
            kill(child, c.signal);
        }
        int status = 0;
        for (int i = 0; i < 1000 && waitpid(child, &status, WNOHANG) == 0; ++i) {
            shown += door_pty.drain(0);
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        shown += door_pty.drain(0);
        if (c.by_signal) {
            ASSERT_TRUE(WIFSIGNALED(status));
            EXPECT_EQ(WTERMSIG(status), c.code);
        } else {
            ASSERT_TRUE(WIFEXITED(status));
            EXPECT_EQ(WEXITSTATUS(status), c.code);
        }
        termios now{};
        tcgetattr(door_pty.slave, &now);
        bool killed = c.signal == SIGKILL;
        // The guard acts only after the door is gone: give it a moment.
        for (int i = 0; i < 200 && killed && !same_modes(now, door_pty.found); ++i) {
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
            tcgetattr(door_pty.slave, &now);
        }
        shown += door_pty.drain(killed ? 50 : 0);
        EXPECT_TRUE(same_modes(now, door_pty.found));
        EXPECT_NE(shown.find(ALT_SCREEN_ON), std::string::npos);
        EXPECT_NE(shown.find(ALT_SCREEN_OFF), std::string::npos);
        // Every end that runs code of the door gives the terminal back itself.
        EXPECT_EQ(shown.find(GUARD_RESTORE) != std::string::npos, killed);
    }
}

TEST(TerminalChoice, TestsNeverTakeTheirOwnTerminalByDefault)
{
    pc::boot_for_test({});
    pc::reset_video();
    EXPECT_FALSE(pc::terminal_attached());
}

TEST(TerminalChoice, NoneAndBadDevices)
{
    EXPECT_TRUE(pc::attach_terminal("none"));
    EXPECT_FALSE(pc::terminal_attached());
    EXPECT_FALSE(pc::attach_terminal("/nonexistent/tty"));
    EXPECT_FALSE(pc::attach_terminal("/dev/null"));  // not a terminal
    EXPECT_FALSE(pc::terminal_attached());
}

}  // namespace
