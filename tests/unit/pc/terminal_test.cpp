// The host terminal: colours and the painter's changed-cell drawing, the screen laid out
// on terminals of every size and redrawn when one is resized, raw mode on a pty, keys typed
// on it, output that never waits for a terminal that stops reading, and the terminal given
// back as found whichever way the door ends.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "fixtures/host_files.h"
#include "fixtures/pty.h"
#include "fixtures/terminal_grid.h"
#include "pc/boot.h"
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

// The sysop's terminal emulator is the master of a pty, the door's terminal its slave,
// cooked as the door finds a terminal.
struct Pty : fixtures::Pty {
    Pty() { open(); }
};

class Terminal : public ::testing::Test {
protected:
    Pty pty;

    void start()
    {
        pc::boot_for_test({}, {{"PC_CONSOLE", pty.slave_name}});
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
        {0x07, false, "\x1b[0;37;40m"},   {0x1E, false, "\x1b[0;93;44m"},  // bright yellow (PC brown + bright) on blue
        {0x4C, false, "\x1b[0;91;41m"},                                    // bright red on red
        {0x83, false, "\x1b[0;36;40;5m"},                                  // cyan, blinking
        {0x07, true, "\x1b[0m"},          {0x0F, true, "\x1b[0;1m"},      {0x70, true, "\x1b[0;7m"},
        {0x01, true, "\x1b[0;4m"},        {0x00, true, "\x1b[0;8m"},      {0xF0, true, "\x1b[0;7;5m"},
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

// A screen whose row r (from 0) reads "row r" and whose status rows read "status 1" and
// "status 2" below a window of `window` rows.
std::vector<std::uint8_t> numbered_screen(int rows, int window)
{
    std::vector<std::uint8_t> cells(static_cast<std::size_t>(2 * 80 * rows));
    for (int i = 0; i < 80 * rows; ++i) {
        cells[static_cast<std::size_t>(2 * i)] = ' ';
        cells[static_cast<std::size_t>(2 * i + 1)] = 0x07;
    }
    for (int r = 0; r < rows; ++r) {
        std::string text = r == window ? "status 1" : r == window + 1 ? "status 2" : "row " + std::to_string(r);
        for (std::size_t c = 0; c < text.size(); ++c) cells[static_cast<std::size_t>(2 * (r * 80) + 2 * c)] = text[c];
    }
    return cells;
}

std::vector<int> rows_from(int first, int count)
{
    std::vector<int> rows;
    for (int i = 0; i < count; ++i) rows.push_back(first + i);
    return rows;
}

std::vector<int> joined(std::vector<int> a, const std::vector<int>& b)
{
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

TEST(TerminalLayout, StatusRowsAtTheBottomAndTheWindowAbove)
{
    struct {
        const char* what;
        int terminal_rows, screen_rows, window_rows;
        std::vector<int> map;
    } cases[] = {
        {"size not known: the screen row for row", 0, 25, 23, rows_from(0, 25)},
        {"25 rows: the screen as it is", 25, 25, 23, rows_from(0, 25)},
        {"24 rows: the window's top row goes", 24, 25, 23, joined(rows_from(1, 22), {23, 24})},
        {"30 rows: the window at the top, blank rows, the status rows", 30, 25, 23,
         joined(joined(rows_from(0, 23), std::vector<int>(5, -1)), {23, 24})},
        {"43-row screen on 24 rows: the window's last rows", 24, 43, 41, joined(rows_from(19, 22), {41, 42})},
        {"43-row screen on 50 rows", 50, 43, 41, joined(joined(rows_from(0, 41), std::vector<int>(7, -1)), {41, 42})},
        {"43-row screen with a 23-row window (BIOS output): the rows below the status rows unseen", 30, 43, 23,
         joined(joined(rows_from(0, 23), std::vector<int>(5, -1)), {23, 24})},
    };
    for (const auto& c : cases)
        EXPECT_EQ(pc::terminal_row_map(c.terminal_rows, c.screen_rows, c.window_rows), c.map) << c.what;
}

TEST(TerminalPainter, LaysTheScreenOutOnTheTerminal)
{
    std::vector<std::uint8_t> cells = numbered_screen(25, 23);
    pc::ScreenPainter painter;

    fixtures::TerminalGrid short_grid(24, 80);
    short_grid.feed(painter.paint(cells.data(), 25, 23, {24, 80}, false, 22, 5));
    EXPECT_EQ(short_grid.row(0), "row 1");
    EXPECT_EQ(short_grid.row(21), "row 22");
    EXPECT_EQ(short_grid.row(22), "status 1");
    EXPECT_EQ(short_grid.row(23), "status 2");
    EXPECT_EQ(short_grid.cursor_row(), 21);
    EXPECT_EQ(short_grid.cursor_column(), 5);
    // The cursor on the row the terminal does not show is hidden.
    short_grid.feed(painter.paint(cells.data(), 25, 23, {24, 80}, false, 0, 0));
    EXPECT_FALSE(short_grid.cursor_visible());

    // A new size draws everything afresh in the new layout.
    fixtures::TerminalGrid tall_grid(40, 100);
    std::string tall = painter.paint(cells.data(), 25, 23, {40, 100}, false, 0, 0);
    EXPECT_EQ(tall.substr(0, 8), "\x1b[0m\x1b[2J");
    tall_grid.feed(tall);
    EXPECT_EQ(tall_grid.row(0), "row 0");
    EXPECT_EQ(tall_grid.row(22), "row 22");
    for (int r = 23; r < 38; ++r) EXPECT_EQ(tall_grid.row(r), "") << r;
    EXPECT_EQ(tall_grid.row(38), "status 1");
    EXPECT_EQ(tall_grid.row(39), "status 2");
    EXPECT_TRUE(tall_grid.cursor_visible());
    EXPECT_EQ(painter.paint(cells.data(), 25, 23, {40, 100}, false, 0, 0), "");

    // Too small: the message, once; then, large enough again, the screen.
    std::string small = painter.paint(cells.data(), 25, 23, {20, 70}, false, 0, 0);
    fixtures::TerminalGrid small_grid(20, 70);
    small_grid.feed(small);
    EXPECT_EQ(small_grid.text().find("row "), std::string::npos);
    EXPECT_EQ(small_grid.row(0), pc::terminal_too_small_text({20, 70})[0]);
    EXPECT_FALSE(small_grid.cursor_visible());
    EXPECT_EQ(painter.paint(cells.data(), 25, 23, {20, 70}, false, 0, 0), "");
    fixtures::TerminalGrid again(24, 80);
    again.feed(painter.paint(cells.data(), 25, 23, {24, 80}, false, 22, 0));
    EXPECT_EQ(again.row(23), "status 2");
    EXPECT_TRUE(again.cursor_visible());
}

TEST(TerminalPainter, TooSmallMessage)
{
    EXPECT_EQ(pc::terminal_too_small_text({20, 70}),
              (std::vector<std::string>{"Terminal too small: 70 x 20.", "The local screen needs 80 x 24 or more.",
                                        "Enlarge the terminal to see it."}));
    EXPECT_EQ(pc::terminal_too_small_text({30, 12})[1], "The local sc");  // cut to the width
    EXPECT_FALSE((pc::TerminalSize{23, 80}.fits()));
    EXPECT_FALSE((pc::TerminalSize{24, 79}.fits()));
    EXPECT_TRUE((pc::TerminalSize{24, 80}.fits()));
    EXPECT_TRUE((pc::TerminalSize{0, 0}.fits()));  // no size reported: drawn as it is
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
    std::string shown = pty.read_available();
    EXPECT_EQ(shown.substr(0, ALT_SCREEN_ON.size()), ALT_SCREEN_ON);
    EXPECT_NE(shown.find("Hi"), std::string::npos);

    pc::terminal_release();
    termios now{};
    tcgetattr(pty.slave, &now);
    EXPECT_TRUE(same_modes(now, pty.found));
    std::string restore = pty.read_available();
    EXPECT_NE(restore.find(ALT_SCREEN_OFF), std::string::npos);
    EXPECT_NE(restore.find("\x1b[?7h"), std::string::npos);

    pc::terminal_reclaim();
    EXPECT_TRUE(is_raw(pty.slave));
    EXPECT_NE(pty.read_available().find("Hi"), std::string::npos);  // redrawn in full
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
    fixtures::TempDrive drive("terminal-test");
    std::string dir = drive.dir();
    std::string script = dir + "/shell.sh";
    fixtures::write_host_file(script, "#!/bin/sh\nstty -a < " + pty.slave_name + " > " + dir + "/modes\n");
    chmod(script.c_str(), 0755);
    ASSERT_EQ(pc::run_command_interpreter(script), 0);
    std::string modes = drive.read_host_file("modes");
    EXPECT_NE(modes.find(" icanon"), std::string::npos) << modes;
    EXPECT_NE(modes.find(" echo "), std::string::npos) << modes;
    EXPECT_TRUE(is_raw(pty.slave));
}

// Writes text at the start of a screen row (from 0).
void put_row(int row, const std::string& text)
{
    for (std::size_t c = 0; c < text.size(); ++c) {
        std::uint8_t* cell = pc::video_memory() + 2 * (row * 80 + static_cast<int>(c));
        cell[0] = static_cast<std::uint8_t>(text[c]);
    }
}

TEST_F(Terminal, ResizeIsNoticedAndRedrawn)
{
    pty.set_size(24, 80);
    start();
    ASSERT_EQ(pc::terminal_size(), (pc::TerminalSize{24, 80}));
    put_row(0, "TOP");
    put_row(22, "BOTTOM");
    put_row(23, "STATUS ONE");
    put_row(24, "STATUS TWO");
    pc::int15_idle();
    fixtures::TerminalGrid grid(24, 80);
    grid.feed(pty.read_available());
    EXPECT_EQ(grid.row_of("TOP"), -1);
    EXPECT_EQ(grid.row(21), "BOTTOM");
    EXPECT_EQ(grid.row(23), "STATUS TWO");

    // The terminal grows and says so.
    pty.set_size(30, 80);
    grid.resize(30, 80);
    raise(SIGWINCH);
    pc::int15_idle();
    grid.feed(pty.read_available());
    EXPECT_EQ(grid.row(0), "TOP");
    EXPECT_EQ(grid.row(22), "BOTTOM");
    EXPECT_EQ(grid.row(28), "STATUS ONE");
    EXPECT_EQ(grid.row(29), "STATUS TWO");

    // Too small for the screen.
    pty.set_size(20, 70);
    grid.resize(20, 70);
    raise(SIGWINCH);
    pc::int15_idle();
    grid.feed(pty.read_available());
    EXPECT_EQ(grid.row(0), "Terminal too small: 70 x 20.");

    // A terminal that is not the process's own sends no SIGWINCH: its size is asked for
    // now and then all the same.
    pty.set_size(25, 80);
    grid.resize(25, 80);
    std::this_thread::sleep_for(std::chrono::milliseconds(pc::TERMINAL_SIZE_CHECK_MS + 50));
    pc::int15_idle();
    grid.feed(pty.read_available());
    EXPECT_EQ(grid.row(0), "TOP");
    EXPECT_EQ(grid.row(24), "STATUS TWO");
}

TEST_F(Terminal, TheStatusRowsAreWhereTheProgramSays)
{
    pty.set_size(24, 80);
    pc::boot_for_test({}, {{"PC_CONSOLE", pty.slave_name}, {"PC_ROWS", "43"}});
    pc::reset_idle();
    pc::reset_video();
    pc::terminal_set_window_rows(23);  // a program that keeps 25 rows on a 43-row screen
    put_row(23, "STATUS ONE");
    put_row(24, "STATUS TWO");
    pc::int15_idle();
    fixtures::TerminalGrid grid(24, 80);
    grid.feed(pty.read_available());
    EXPECT_EQ(grid.row(22), "STATUS ONE");
    EXPECT_EQ(grid.row(23), "STATUS TWO");
}

// A terminal whose buffer is full never makes the door wait: the drawing it could not take
// waits (one drawing at most: no new one is made meanwhile), and once the terminal reads
// again the rest goes out and one more drawing shows the screen as it is now.
TEST_F(Terminal, OutputNeverWaitsForATerminalThatDoesNotRead)
{
    pty.set_size(25, 80);
    start();
    pc::int15_idle();
    pty.fill_output();
    pc::add_idle_hook([] { pc::wake_within(10); });  // the idle calls below look, not sleep a second
    alarm(60);                                       // a write that waited would hang here: end the test instead
    auto screen_of = [](int n) {
        for (int r = 0; r < 25; ++r) put_row(r, "screen " + std::to_string(n) + " row " + std::to_string(r) + "    ");
    };
    screen_of(0);
    pc::terminal_refresh(true);
    std::size_t waiting = pc::terminal_unsent();
    EXPECT_GT(waiting, 0u);
    for (int n = 1; n <= 50; ++n) {
        screen_of(n);
        pc::video_bell();
        pc::terminal_refresh(n % 2 == 0);
        pc::int15_idle();
    }
    EXPECT_LE(pc::terminal_unsent(), waiting);  // nothing piled up
    alarm(0);

    // The terminal reads again.
    fixtures::TerminalGrid grid(25, 80);
    for (int i = 0; i < 500 && (pc::terminal_unsent() > 0 || !grid.has("screen 50 row 24")); ++i) {
        grid.feed(pty.read_available(5));
        pc::int15_idle();
    }
    EXPECT_EQ(pc::terminal_unsent(), 0u);
    for (int r = 0; r < 25; ++r) EXPECT_EQ(grid.row(r), "screen 50 row " + std::to_string(r)) << grid.text();
    // And the terminal is still given back as found.
    pc::terminal_release();
    EXPECT_NE(pty.read_available(20).find(ALT_SCREEN_OFF), std::string::npos);
}

// A door that ends while its terminal does not read is not kept waiting: it restores the
// modes, and its guard gives the screen back once the terminal reads again.
TEST_F(Terminal, AReleaseTheTerminalDoesNotTakeIsLeftToTheGuard)
{
    int told[2], ready[2];
    ASSERT_EQ(pipe(told), 0);
    ASSERT_EQ(pipe(ready), 0);
    pid_t child = fork();
    if (child == 0) {
        pc::boot_for_test({}, {{"PC_CONSOLE", pty.slave_name}});
        pc::reset_video();
        pc::video_teletype('D');
        pc::int15_idle();
        char go = 'r';
        ssize_t done = write(ready[1], &go, 1);  // drawn
        done = read(told[0], &go, 1);            // the terminal takes nothing now
        (void)done;
        pc::video_teletype('E');
        pc::int15_idle();
        pc::terminate(0);
    }
    char drawn;
    ASSERT_EQ(read(ready[0], &drawn, 1), 1);
    ASSERT_TRUE(is_raw(pty.slave));
    pty.read_available();
    // Output stopped (as by the terminal's flow control): nothing the door writes gets
    // through, however the kernel moves bytes on between its buffers.
    ASSERT_EQ(tcflow(pty.slave, TCOOFF), 0);
    ASSERT_EQ(write(told[1], "g", 1), 1);
    int status = 0;
    for (int i = 0; i < 2000 && waitpid(child, &status, WNOHANG) == 0; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
    termios now{};
    tcgetattr(pty.slave, &now);
    EXPECT_TRUE(same_modes(now, pty.found));
    EXPECT_EQ(pty.read_available(), "");
    ASSERT_EQ(tcflow(pty.slave, TCOON), 0);  // the terminal takes bytes again
    std::string shown;
    for (int i = 0; i < 200 && shown.find(ALT_SCREEN_OFF) == std::string::npos; ++i) shown += pty.read_available(10);
    EXPECT_NE(shown.find(GUARD_RESTORE), std::string::npos);
    EXPECT_NE(shown.find(ALT_SCREEN_OFF), std::string::npos);
    for (int fd : {told[0], told[1], ready[0], ready[1]}) close(fd);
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
            door_child(door_pty.slave_name, c.end);
            _exit(100);
        }
        std::string shown;
        if (c.signal) {
            // A loaded machine may take seconds to start the child; one that never takes the
            // terminal is killed, or it would hold the test's output open until the timeout.
            // The child takes the terminal at boot and again when its video is reset: it has
            // it for good once its 'D' is drawn.
            for (int i = 0; i < 2000 && !(is_raw(door_pty.slave) && shown.find('D') != std::string::npos); ++i) {
                shown += door_pty.read_available(0);
                std::this_thread::sleep_for(std::chrono::milliseconds(5));
            }
            shown += door_pty.read_available(50);
            if (!is_raw(door_pty.slave)) kill(child, SIGKILL);
            ASSERT_TRUE(is_raw(door_pty.slave));
            kill(child, c.signal);
        }
        int status = 0;
        for (int i = 0; i < 1000 && waitpid(child, &status, WNOHANG) == 0; ++i) {
            shown += door_pty.read_available(0);
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        shown += door_pty.read_available(0);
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
        shown += door_pty.read_available(killed ? 50 : 0);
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
