// terminal: drawing the BIOS screen on the host terminal, and giving the terminal back.
//
//   painting ......... attr_sgr, ScreenPainter::paint (pure)
//   choosing ......... terminal_start, attach_terminal (PC_CONSOLE and its default)
//   modes ............ take_raw, terminal_release, terminal_reclaim, the shell hooks
//   the guard ........ start_guard, guard_main (gives the terminal back after a kill)
//   I/O .............. terminal_read, terminal_refresh, terminal_bell
#include "pc/terminal.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "pc/cp437.h"
#include "pc/env.h"
#include "pc/process.h"
#include "pc/video.h"

namespace pc {

// ---- Painting -------------------------------------------------------------------------

namespace {

// PC colour numbers (blue = 1, red = 4) to ANSI colour numbers (red = 1, blue = 4): the
// map is its own inverse.
constexpr int PC_TO_ANSI[8] = {0, 4, 2, 6, 1, 5, 3, 7};

constexpr std::uint8_t ATTR_FOREGROUND = 0x07;
constexpr std::uint8_t ATTR_BRIGHT = 0x08;
constexpr std::uint8_t ATTR_BACKGROUND = 0x70;
constexpr std::uint8_t ATTR_BLINK = 0x80;

void append_number(std::string& out, int n) { out += std::to_string(n); }

void append_move(std::string& out, int row, int column)
{
    out += "\x1b[";
    append_number(out, row + 1);
    out += ';';
    append_number(out, column + 1);
    out += 'H';
}

}  // namespace

std::string attr_sgr(std::uint8_t attr, bool mono)
{
    std::string out = "\x1b[0";
    int fg = attr & ATTR_FOREGROUND;
    int bg = (attr & ATTR_BACKGROUND) >> 4;
    if (mono) {
        // The MDA knows no colours: black on grey is reverse, blue on black underlined,
        // black on black (and grey on grey) invisible; everything else is normal text.
        if ((fg == 0 && bg == 0) || (fg == 7 && bg == 7)) out += ";8";
        else if (fg == 0 && bg == 7) out += ";7";
        else if (fg == 1 && bg == 0) out += ";4";
        if (attr & ATTR_BRIGHT) out += ";1";
    } else {
        out += (attr & ATTR_BRIGHT) ? ";9" : ";3";
        append_number(out, PC_TO_ANSI[fg]);
        out += ";4";
        append_number(out, PC_TO_ANSI[bg]);
    }
    if (attr & ATTR_BLINK) out += ";5";
    out += 'm';
    return out;
}

std::string ScreenPainter::paint(const std::uint8_t* cells, int rows, bool mono, int cursor_row, int cursor_column)
{
    std::string out;
    bool all = !valid_ || rows != rows_;
    if (all) {
        out += "\x1b[0m\x1b[2J";
        rows_ = rows;
        valid_ = true;
        attr_ = -1;
        shown_row_ = -1;
    }
    // Where the terminal's cursor is while we draw (-1: not known).
    int at_row = -1, at_column = -1;
    bool drew = false;
    for (int row = 0; row < rows; ++row) {
        for (int column = 0; column < 80; ++column) {
            int i = 2 * (row * 80 + column);
            std::uint8_t ch = cells[i], attr = cells[i + 1];
            if (!all && shown_[i] == ch && shown_[i + 1] == attr) continue;
            if (at_row != row || at_column != column) append_move(out, row, column);
            if (attr != attr_) {
                out += attr_sgr(attr, mono);
                attr_ = attr;
            }
            append_cp437_utf8(out, ch);
            shown_[i] = ch;
            shown_[i + 1] = attr;
            at_row = row;
            // Wrapping is off: after the last column the cursor stays on it.
            at_column = column + 1 < 80 ? column + 1 : -1;
            drew = true;
        }
    }
    bool visible = cursor_row >= 0 && cursor_row < rows && cursor_column >= 0 && cursor_column < 80;
    if (visible) {
        if (drew || cursor_row != shown_row_ || cursor_column != shown_column_) append_move(out, cursor_row, cursor_column);
        if (!cursor_visible_) out += "\x1b[?25h";
    } else if (cursor_visible_) {
        out += "\x1b[?25l";
    }
    cursor_visible_ = visible;
    shown_row_ = cursor_row;
    shown_column_ = cursor_column;
    return out;
}

// ---- The attached terminal ------------------------------------------------------------

namespace {

// Given back on release: colours, cursor and wrapping to their defaults, the normal
// screen again.
constexpr char RESTORE_SEQUENCE[] = "\x1b[0m\x1b[?25h\x1b[?7h\x1b[?1049l";
// Taken on attach: the alternate screen (the sysop's own screen survives the run), no
// wrapping (the last column must not scroll), cleared.
constexpr char TAKE_SEQUENCE[] = "\x1b[?1049h\x1b[?7l\x1b[0m\x1b[2J";
// Before the sysop's shell: the door's screen stays, the shell writes below its text.
constexpr char SHELL_SEQUENCE[] = "\x1b[0m\x1b[?25h\x1b[?7h";
// The guard's: a CAN first, as the door may have died in the middle of a sequence.
constexpr char GUARD_SEQUENCE[] = "\x18\x1b[0m\x1b[?25h\x1b[?7h\x1b[?1049l";

// What the door tells its guard.
constexpr char GUARD_TAKEN = 'T';
constexpr char GUARD_GIVEN_BACK = 'R';

struct Terminal {
    bool started = false;
    int in_fd = -1;
    int out_fd = -1;
    bool owned = false;  // opened here, closed on detach
    termios saved_in{};
    termios saved_out{};
    bool two_devices = false;  // input and output are different terminals
    bool raw = false;          // in raw mode and on the alternate screen
    bool output_gone = false;  // a write failed: the terminal went away
    ScreenPainter painter;
    bool hooks_added = false;
    int guard_fd = -1;  // our end of the guard's socket
    pid_t guard_pid = -1;
};

Terminal term;

// write() until all is out; only async-signal-safe calls, so a release may run anywhere.
bool write_raw(int fd, const char* data, std::size_t size)
{
    while (size > 0) {
        ssize_t n = ::write(fd, data, size);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        data += n;
        size -= static_cast<std::size_t>(n);
    }
    return true;
}

void send(const std::string& bytes)
{
    if (term.out_fd < 0 || term.output_gone || bytes.empty()) return;
    if (!write_raw(term.out_fd, bytes.data(), bytes.size())) term.output_gone = true;
}

termios raw_modes(const termios& found)
{
    termios t = found;
    // Every byte as typed (Ctrl-C, Ctrl-S, Ctrl-Z are keys), eight bits, no translation.
    t.c_iflag &= ~static_cast<tcflag_t>(IGNBRK | BRKINT | PARMRK | ISTRIP | INLCR | IGNCR | ICRNL | IXON | IXOFF);
    t.c_oflag &= ~static_cast<tcflag_t>(OPOST);
    t.c_lflag &= ~static_cast<tcflag_t>(ECHO | ECHONL | ICANON | ISIG | IEXTEN);
    t.c_cflag &= ~static_cast<tcflag_t>(CSIZE | PARENB);
    t.c_cflag |= CS8;
    // A read answers at once with what is there: the keyboard never blocks.
    t.c_cc[VMIN] = 0;
    t.c_cc[VTIME] = 0;
    return t;
}

void set_modes(const termios& in, const termios& out)
{
    tcsetattr(term.in_fd, TCSANOW, &in);
    if (term.two_devices) tcsetattr(term.out_fd, TCSANOW, &out);
}

// ---- The guard ----
//
// The exit chain gives the terminal back on every end that runs code of ours. A door that
// is killed outright (SIGKILL), or faults inside its own fault handler, runs none, and
// would leave the sysop a terminal in raw mode on the alternate screen. So a small guard
// process, forked when the terminal is taken, waits on a socket: the door tells it when it
// takes the terminal and when it gives it back, and when the socket closes while the
// terminal is still taken, the door is gone without giving it back and the guard does.

void tell_guard(char state)
{
    if (term.guard_fd < 0) return;
    ssize_t sent;
    do sent = ::send(term.guard_fd, &state, 1, MSG_NOSIGNAL);
    while (sent < 0 && errno == EINTR);
}

[[noreturn]] void guard_main(int socket_fd)
{
    // The guard outlives the door's process group in the foreground: nothing may stop it.
    for (int signo : {SIGINT, SIGQUIT, SIGTERM, SIGHUP, SIGTSTP, SIGTTIN, SIGTTOU, SIGPIPE}) signal(signo, SIG_IGN);
    // It holds nothing of the door's but the terminal: no caller's line, no files.
    long open_max = sysconf(_SC_OPEN_MAX);
    int last = open_max > 0 && open_max < 65536 ? static_cast<int>(open_max) : 65536;
    for (int fd = 0; fd < last; ++fd)
        if (fd != socket_fd && fd != term.in_fd && fd != term.out_fd) ::close(fd);
    char state = GUARD_GIVEN_BACK;
    for (;;) {
        char c;
        ssize_t n = ::read(socket_fd, &c, 1);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        state = c;
    }
    if (state == GUARD_TAKEN) {
        write_raw(term.out_fd, GUARD_SEQUENCE, sizeof GUARD_SEQUENCE - 1);
        tcsetattr(term.in_fd, TCSANOW, &term.saved_in);
        if (term.two_devices) tcsetattr(term.out_fd, TCSANOW, &term.saved_out);
    }
    _exit(0);
}

void start_guard()
{
    int pair[2];
    if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, pair) != 0) return;
    pid_t pid = fork();
    if (pid == 0) guard_main(pair[1]);
    ::close(pair[1]);
    if (pid < 0) {
        ::close(pair[0]);
        return;
    }
    term.guard_fd = pair[0];
    term.guard_pid = pid;
}

void stop_guard()
{
    if (term.guard_fd < 0) return;
    ::close(term.guard_fd);
    term.guard_fd = -1;
    while (waitpid(term.guard_pid, nullptr, 0) < 0 && errno == EINTR) {
    }
    term.guard_pid = -1;
}

void take_raw()
{
    set_modes(raw_modes(term.saved_in), raw_modes(term.saved_out));
    term.raw = true;
    tell_guard(GUARD_TAKEN);
    send(TAKE_SEQUENCE);
    term.painter.invalidate();
}

void shell_before()
{
    if (!term.raw) return;
    terminal_refresh();
    send(SHELL_SEQUENCE);
    set_modes(term.saved_in, term.saved_out);
    term.raw = false;
    tell_guard(GUARD_GIVEN_BACK);
}

void shell_after()
{
    if (term.in_fd < 0 || term.raw) return;
    take_raw();
    terminal_refresh(true);
}

void release_at_exit() { terminal_release(); }

void detach()
{
    terminal_release();
    stop_guard();
    if (term.owned) {
        ::close(term.in_fd);
        if (term.out_fd != term.in_fd) ::close(term.out_fd);
    }
    term.in_fd = term.out_fd = -1;
    term.owned = false;
    term.output_gone = false;
}

bool same_device(int a, int b)
{
    struct stat sa{}, sb{};
    if (fstat(a, &sa) != 0 || fstat(b, &sb) != 0) return false;
    return sa.st_rdev == sb.st_rdev;
}

bool attach_fds(int in_fd, int out_fd, bool owned)
{
    termios in{}, out{};
    if (tcgetattr(in_fd, &in) != 0 || tcgetattr(out_fd, &out) != 0) return false;
    term.in_fd = in_fd;
    term.out_fd = out_fd;
    term.owned = owned;
    term.saved_in = in;
    term.saved_out = out;
    term.two_devices = !same_device(in_fd, out_fd);
    term.output_gone = false;
    if (!term.hooks_added) {
        term.hooks_added = true;
        add_shell_hooks(shell_before, shell_after);
        std::atexit(release_at_exit);
    }
    start_guard();
    take_raw();
    return true;
}

// A COM line on standard input and output has the terminal already: the console is none.
bool com_line_on_stdio()
{
    for (int n = 1; n <= 8; ++n) {
        std::string spec = getenv("PC_COM" + std::to_string(n));
        if (spec == "stdio" || spec == "fd:0" || spec == "fd:1") return true;
    }
    return false;
}

}  // namespace

void terminal_start()
{
    if (term.started) return;
    term.started = true;
    std::string setting = getenv("PC_CONSOLE");
    if (!setting.empty()) {
        attach_terminal(setting);
        return;
    }
    if (booted_from_host() && isatty(0) && isatty(1) && !com_line_on_stdio()) attach_fds(0, 1, false);
}

void terminal_restart()
{
    detach();
    term.started = false;
    terminal_start();
}

bool attach_terminal(std::string_view device)
{
    term.started = true;
    detach();
    if (device.empty() || device == "none") return true;
    std::string path(device);
    int fd = ::open(path.c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) return false;
    if (!isatty(fd) || !attach_fds(fd, fd, true)) {
        ::close(fd);
        return false;
    }
    terminal_refresh(true);
    return true;
}

bool terminal_attached() { return term.in_fd >= 0; }

int terminal_input_fd() { return term.raw ? term.in_fd : -1; }

std::size_t terminal_read(char* buffer, std::size_t size)
{
    if (!term.raw || term.in_fd < 0 || size == 0) return 0;
    ssize_t n;
    do n = ::read(term.in_fd, buffer, size);
    while (n < 0 && errno == EINTR);
    return n > 0 ? static_cast<std::size_t>(n) : 0;
}

void terminal_refresh(bool full)
{
    if (!term.raw || term.output_gone) return;
    if (full) term.painter.invalidate();
    int row = 0, column = 0;
    video_get_cursor(row, column);
    send(term.painter.paint(video_memory(), video_rows(), video_mode() == VIDEO_MODE_MONO, row, column));
}

void terminal_bell()
{
    if (term.raw) send("\a");
}

void terminal_release()
{
    if (!term.raw) return;
    term.raw = false;
    if (term.out_fd >= 0 && !term.output_gone) write_raw(term.out_fd, RESTORE_SEQUENCE, sizeof RESTORE_SEQUENCE - 1);
    tcsetattr(term.in_fd, TCSANOW, &term.saved_in);
    if (term.two_devices) tcsetattr(term.out_fd, TCSANOW, &term.saved_out);
    tell_guard(GUARD_GIVEN_BACK);
}

void terminal_reclaim()
{
    if (term.in_fd < 0 || term.raw) return;
    take_raw();
    terminal_refresh(true);
}

}  // namespace pc
