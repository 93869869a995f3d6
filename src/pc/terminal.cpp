// terminal: drawing the BIOS screen on the host terminal, and giving the terminal back.
//
//   painting ......... attr_sgr, terminal_row_map, ScreenPainter::paint (pure)
//   output ........... send, flush_unsent (never blocking; the rest waits for POLLOUT)
//   size ............. read_size (TIOCGWINSZ), SIGWINCH
//   choosing ......... terminal_start, attach_terminal (PC_CONSOLE and its default)
//   modes ............ take_raw, terminal_release, terminal_reclaim, the shell hooks
//   the guard ........ start_guard, guard_main (gives the terminal back after a kill)
//   I/O .............. terminal_read, terminal_refresh, terminal_bell
#include "pc/terminal.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>

#include "pc/cp437.h"
#include "pc/env.h"
#include "pc/idle.h"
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

std::vector<int> terminal_row_map(int terminal_rows, int screen_rows, int window_rows)
{
    std::vector<int> map;
    if (terminal_rows <= 0) {
        for (int row = 0; row < screen_rows; ++row) map.push_back(row);
        return map;
    }
    window_rows = std::clamp(window_rows, 0, std::max(screen_rows - TERMINAL_STATUS_ROWS, 0));
    map.assign(static_cast<std::size_t>(terminal_rows), -1);
    // The status rows on the terminal's last rows (on a terminal of one row, the last).
    int status = std::min({TERMINAL_STATUS_ROWS, terminal_rows, screen_rows - window_rows});
    for (int i = 0; i < status; ++i)
        map[static_cast<std::size_t>(terminal_rows - status + i)] = window_rows + TERMINAL_STATUS_ROWS - status + i;
    // The window's bottom rows above them, from the terminal's top.
    int shown = std::min(terminal_rows - status, window_rows);
    for (int row = 0; row < shown; ++row) map[static_cast<std::size_t>(row)] = window_rows - shown + row;
    return map;
}

std::vector<std::string> terminal_too_small_text(TerminalSize size)
{
    std::vector<std::string> lines = {
        "Terminal too small: " + std::to_string(size.columns) + " x " + std::to_string(size.rows) + ".",
        "The local screen needs " + std::to_string(TERMINAL_MIN_COLUMNS) + " x " + std::to_string(TERMINAL_MIN_ROWS) +
            " or more.",
        "Enlarge the terminal to see it.",
    };
    for (std::string& line : lines)
        if (static_cast<int>(line.size()) > size.columns)
            line.resize(static_cast<std::size_t>(std::max(size.columns, 0)));
    return lines;
}

std::string ScreenPainter::paint(const std::uint8_t* cells, int screen_rows, int window_rows, TerminalSize size,
                                 bool mono, int cursor_row, int cursor_column)
{
    std::string out;
    if (!size.fits()) {
        if (!(valid_ && message_ && size == size_)) paint_message(out, size);
        return out;
    }
    std::vector<int> map = terminal_row_map(size.rows, screen_rows, window_rows);
    bool all = !valid_ || message_ || size != size_ || map != map_;
    if (all) {
        out += "\x1b[0m\x1b[2J";
        shown_.assign(static_cast<std::size_t>(2 * SCREEN_COLUMNS * static_cast<int>(map.size())), 0);
        map_ = std::move(map);
        size_ = size;
        valid_ = true;
        message_ = false;
        attr_ = -1;
        shown_row_ = -1;
    }
    int cursor_at = -1;  // the terminal row that shows the screen's cursor row
    bool drew = paint_cells(out, cells, all, mono, cursor_row, cursor_at);
    place_cursor(out, drew, cursor_at, cursor_column);
    return out;
}

void ScreenPainter::paint_message(std::string& out, TerminalSize size)
{
    out += "\x1b[0m\x1b[2J";
    std::vector<std::string> lines = terminal_too_small_text(size);
    for (int row = 0; row < static_cast<int>(lines.size()) && row < size.rows; ++row) {
        append_move(out, row, 0);
        out += lines[static_cast<std::size_t>(row)];
    }
    if (cursor_visible_) out += "\x1b[?25l";
    valid_ = true;
    message_ = true;
    size_ = size;
    map_.clear();
    attr_ = -1;
    cursor_visible_ = false;
    shown_row_ = shown_column_ = -1;
}

bool ScreenPainter::paint_cells(std::string& out, const std::uint8_t* cells, bool all, bool mono, int cursor_row,
                                int& cursor_at)
{
    // Where the terminal's cursor is while we draw (-1: not known).
    int at_row = -1, at_column = -1;
    bool drew = false;
    int rows = static_cast<int>(map_.size());
    for (int row = 0; row < rows; ++row) {
        int from = map_[static_cast<std::size_t>(row)];
        if (from == cursor_row && from >= 0) cursor_at = row;
        for (int column = 0; column < SCREEN_COLUMNS; ++column) {
            std::uint8_t ch = ' ', attr = BLANK_ATTR;  // a row between the window and the status rows
            if (from >= 0) {
                ch = cells[2 * (from * SCREEN_COLUMNS + column)];
                attr = cells[2 * (from * SCREEN_COLUMNS + column) + 1];
            }
            std::size_t i = static_cast<std::size_t>(2 * (row * SCREEN_COLUMNS + column));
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
            at_column = column + 1 < SCREEN_COLUMNS ? column + 1 : -1;
            drew = true;
        }
    }
    return drew;
}

void ScreenPainter::place_cursor(std::string& out, bool drew, int cursor_at, int cursor_column)
{
    bool visible = cursor_at >= 0 && cursor_column >= 0 && cursor_column < SCREEN_COLUMNS;
    if (visible) {
        if (drew || cursor_at != shown_row_ || cursor_column != shown_column_)
            append_move(out, cursor_at, cursor_column);
        if (!cursor_visible_) out += "\x1b[?25h";
    } else if (cursor_visible_) {
        out += "\x1b[?25l";
    }
    cursor_visible_ = visible;
    shown_row_ = visible ? cursor_at : -1;
    shown_column_ = cursor_column;
}

// ---- The attached terminal ------------------------------------------------------------

namespace {

// Given back on release: colours, cursor, wrapping and the Alt keys to their defaults,
// the normal screen again.
constexpr char RESTORE_SEQUENCE[] = "\x1b[0m\x1b[?25h\x1b[?7h\x1b[?1036l\x1b[?1039l\x1b[?1049l";
// Taken on attach: the alternate screen (the sysop's own screen survives the run), no
// wrapping (the last column must not scroll), Alt (Meta) sent as an Esc prefix rather
// than as a character with bit 7 set, which cannot be told from a typed accented letter
// (modes 1036 and 1039; terminals that always send the prefix ignore them), cleared.
constexpr char TAKE_SEQUENCE[] = "\x1b[?1049h\x1b[?7l\x1b[?1036h\x1b[?1039h\x1b[0m\x1b[2J";
// Before the sysop's shell: the door's screen stays, the shell writes below its text.
constexpr char SHELL_SEQUENCE[] = "\x1b[0m\x1b[?25h\x1b[?7h";
// The guard's: a CAN first, as the door may have died in the middle of a sequence.
constexpr char GUARD_SEQUENCE[] = "\x18\x1b[0m\x1b[?25h\x1b[?7h\x1b[?1036l\x1b[?1039l\x1b[?1049l";
// Ends a sequence that a drawing cut short may have left open.
constexpr char CANCEL = 0x18;

// What the door tells its guard.
constexpr char GUARD_TAKEN = 'T';
constexpr char GUARD_GIVEN_BACK = 'R';

using Clock = std::chrono::steady_clock;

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
    bool guard_owes_release = false;  // the release could not be written: the guard writes it

    // Output. write_fd is a duplicate of out_fd: a descriptor of its own, so that the idle
    // call can wait for it to take bytes (POLLOUT) while the keyboard waits on in_fd,
    // which is often the same descriptor number as out_fd.
    int write_fd = -1;
    int found_flags = 0;    // the file status flags as found; O_NONBLOCK only while writing
    std::string unsent;     // bytes sent that the terminal has not taken yet
    bool watching = false;  // write_fd is among the idle call's descriptors

    TerminalSize size;
    int window_rows = 0;  // 0: every screen row but the status rows
    Clock::time_point size_read{};
};

Terminal term;

// Set by SIGWINCH; the next refresh reads the size again.
volatile sig_atomic_t resized = 0;

void on_resize(int) { resized = 1; }

// write() until all is out, waiting as long as the terminal needs. Only the guard and
// never the door waits so; only async-signal-safe calls.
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

// Adding it again is harmless (the idle call's list may have been reset meanwhile).
void watch_output(bool on)
{
    if (on) add_idle_fd(term.write_fd, POLLOUT);
    else if (term.watching) remove_idle_fd(term.write_fd);
    term.watching = on;
}

// Writes what the terminal has not taken yet, as much as it takes now: the descriptor
// is non-blocking for the write only (it is shared with the sysop's shell, which must
// find it as it was). What is left waits for the idle call to see the terminal writable.
// Answers whether everything is out. A write that fails otherwise means the terminal
// went away: nothing more is sent to it.
bool flush_unsent()
{
    if (term.unsent.empty()) return true;
    if (term.write_fd < 0 || term.output_gone) {
        term.unsent.clear();
        return true;
    }
    fcntl(term.write_fd, F_SETFL, term.found_flags | O_NONBLOCK);
    std::size_t done = 0;
    bool failed = false;
    while (done < term.unsent.size()) {
        ssize_t n = ::write(term.write_fd, term.unsent.data() + done, term.unsent.size() - done);
        if (n > 0) {
            done += static_cast<std::size_t>(n);
            continue;
        }
        if (n < 0 && errno == EINTR) continue;
        failed = !(n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK));
        break;
    }
    fcntl(term.write_fd, F_SETFL, term.found_flags);
    term.unsent.erase(0, done);
    if (failed) {
        term.output_gone = true;
        term.unsent.clear();
    }
    watch_output(!term.unsent.empty());
    return term.unsent.empty();
}

void send(std::string_view bytes)
{
    if (term.write_fd < 0 || term.output_gone || bytes.empty()) return;
    term.unsent.append(bytes);
    flush_unsent();
}

// The terminal's size: at once after a SIGWINCH or when `now`, otherwise at most once
// per TERMINAL_SIZE_CHECK_MS (a terminal that is not our controlling one sends no
// SIGWINCH). The painter redraws everything when it changed.
void read_size(bool now)
{
    Clock::time_point at = Clock::now();
    if (!now && !resized && at - term.size_read < std::chrono::milliseconds(TERMINAL_SIZE_CHECK_MS)) return;
    resized = 0;
    term.size_read = at;
    winsize ws{};
    if (ioctl(term.out_fd, TIOCGWINSZ, &ws) == 0) term.size = TerminalSize{ws.ws_row, ws.ws_col};
    else term.size = TerminalSize{};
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
// The door also leaves it taken when its release could not be written (a terminal that
// does not read): the guard, which may wait, writes it once the terminal reads again.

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
        // The door may have died while its descriptor was non-blocking: the flags as found.
        fcntl(term.out_fd, F_SETFL, term.found_flags & ~O_NONBLOCK);
        write_raw(term.out_fd, GUARD_SEQUENCE, sizeof GUARD_SEQUENCE - 1);
        fcntl(term.out_fd, F_SETFL, term.found_flags);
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
    // A guard that owes the release waits for the terminal: it is not waited for.
    if (term.guard_owes_release) waitpid(term.guard_pid, nullptr, WNOHANG);
    else
        while (waitpid(term.guard_pid, nullptr, 0) < 0 && errno == EINTR) {
        }
    term.guard_pid = -1;
    term.guard_owes_release = false;
}

void take_raw()
{
    set_modes(raw_modes(term.saved_in), raw_modes(term.saved_out));
    term.raw = true;
    term.guard_owes_release = false;
    tell_guard(GUARD_TAKEN);
    read_size(true);
    send(TAKE_SEQUENCE);
    term.painter.invalidate();
}

void shell_before()
{
    if (!term.raw) return;
    terminal_refresh();
    // The shell writes from now on: a drawing the terminal has not taken is dropped (the
    // screen is drawn whole afterwards), after a CAN that ends what it cut short.
    if (!term.unsent.empty()) term.unsent.assign(1, CANCEL);
    send(SHELL_SEQUENCE);
    term.unsent.clear();
    watch_output(false);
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
    watch_output(false);
    if (term.write_fd >= 0) ::close(term.write_fd);
    if (term.owned) {
        ::close(term.in_fd);
        if (term.out_fd != term.in_fd) ::close(term.out_fd);
    }
    term.in_fd = term.out_fd = term.write_fd = -1;
    term.owned = false;
    term.output_gone = false;
    term.unsent.clear();
    term.size = TerminalSize{};
}

bool same_device(int a, int b)
{
    struct stat sa {};
    struct stat sb {};
    if (fstat(a, &sa) != 0 || fstat(b, &sb) != 0) return false;
    return sa.st_rdev == sb.st_rdev;
}

void add_hooks()
{
    if (term.hooks_added) return;
    term.hooks_added = true;
    add_shell_hooks(shell_before, shell_after);
    std::atexit(release_at_exit);
    // A resize only notes itself; the next refresh reads the size and redraws.
    struct sigaction action {};
    action.sa_handler = on_resize;
    action.sa_flags = SA_RESTART;
    sigemptyset(&action.sa_mask);
    sigaction(SIGWINCH, &action, nullptr);
}

bool attach_fds(int in_fd, int out_fd, bool owned)
{
    termios in{}, out{};
    if (tcgetattr(in_fd, &in) != 0 || tcgetattr(out_fd, &out) != 0) return false;
    int flags = fcntl(out_fd, F_GETFL);
    int write_fd = fcntl(out_fd, F_DUPFD_CLOEXEC, 3);
    if (flags < 0 || write_fd < 0) {
        if (write_fd >= 0) ::close(write_fd);
        return false;
    }
    term.in_fd = in_fd;
    term.out_fd = out_fd;
    term.write_fd = write_fd;
    term.found_flags = flags;
    term.owned = owned;
    term.saved_in = in;
    term.saved_out = out;
    term.two_devices = !same_device(in_fd, out_fd);
    term.output_gone = false;
    term.unsent.clear();
    add_hooks();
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
    term.window_rows = 0;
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
    // A terminal that has not taken the last drawing gets no new one: once it has, the
    // next drawing sends every cell that changed meanwhile.
    if (!flush_unsent()) return;
    read_size(false);
    int row = 0, column = 0;
    video_get_cursor(row, column);
    int screen_rows = video_rows();
    int window_rows = term.window_rows > 0 ? term.window_rows : screen_rows - TERMINAL_STATUS_ROWS;
    send(term.painter.paint(video_memory(), screen_rows, window_rows, term.size, video_mode() == VIDEO_MODE_MONO, row,
                            column));
}

void terminal_set_window_rows(int rows) { term.window_rows = std::max(rows, 0); }

TerminalSize terminal_size() { return term.size; }

std::size_t terminal_unsent() { return term.unsent.size(); }

void terminal_bell()
{
    // A bell is a moment, not a state: one the terminal cannot take now is not kept.
    if (term.raw && flush_unsent()) send("\a");
}

void terminal_release()
{
    if (!term.raw) return;
    term.raw = false;
    set_modes(term.saved_in, term.saved_out);
    if (term.write_fd >= 0 && !term.output_gone) {
        // The rest of a drawing no longer matters: the alternate screen goes. A CAN ends
        // the sequence it may have cut short.
        bool cut = !term.unsent.empty();
        term.unsent.clear();
        if (cut) term.unsent.assign(1, CANCEL);
        send(RESTORE_SEQUENCE);
        if (!term.unsent.empty()) {
            // The terminal does not read: the door does not wait for it, the guard will.
            term.unsent.clear();
            watch_output(false);
            term.guard_owes_release = true;
            return;
        }
    }
    tell_guard(GUARD_GIVEN_BACK);
}

void terminal_reclaim()
{
    if (term.in_fd < 0 || term.raw) return;
    take_raw();
    terminal_refresh(true);
}

}  // namespace pc
