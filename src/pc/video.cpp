// video: the BIOS text screen, its cell buffer, and the PC_SCREEN dump.
//
//   set-up ........... ensure (settings, terminal, idle hook, exit procedure)
//   BIOS services .... cursor, scrolling, cells, teletype, bell
//   refresh .......... on_idle (terminal and dump), refresh_if_due (while writing)
//   PC_SCREEN ........ screen_dump, dump_screen_now
#include "pc/video.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>

#include "pc/cp437.h"
#include "pc/cpu.h"
#include "pc/env.h"
#include "pc/idle.h"
#include "pc/process.h"
#include "pc/terminal.h"

namespace pc {

namespace {

// What an EGA with 256K reports at 40:87: memory bits set, "not active" (bit 3) clear.
constexpr std::uint8_t EGA_INFO_ACTIVE = 0x60;
// While a program writes without going idle, the terminal still follows this often (on
// the machine's coarse clock, cpu.h: the check comes with every cursor move).
constexpr long long REFRESH_INTERVAL_NS = 40'000'000;
// Cursor moves between two reads of the host's clock when the machine's own (cpu.h, read at
// each service round) shows no refresh due: the move is cheaper than the read.
constexpr int MOVES_PER_CLOCK_READ = 16;

struct Screen {
    int rows = 25;
    bool mono = false;
    std::uint8_t ega_info = EGA_INFO_ACTIVE;
    std::uint8_t cells[2 * SCREEN_COLUMNS * MAX_SCREEN_ROWS] = {};
    int cursor_row = 0;
    int cursor_column = 0;
    int bells = 0;
    std::string dump_path;
    std::string last_dump;  // cells and rows of the last dump, to see whether anything changed
    bool dumped = false;
    long long last_refresh_ns = 0;
    int moves_unclocked = 0;  // cursor moves since the host's clock was last read for them
};

Screen screen;

}  // namespace

namespace detail {

bool video_ready = false;
int video_row_count = 25;
std::uint8_t* const video_cells = screen.cells;

}  // namespace detail

namespace {

int cell_count() { return screen.rows * SCREEN_COLUMNS; }

std::uint8_t* cell(int row, int column) { return screen.cells + 2 * (row * SCREEN_COLUMNS + column); }

bool on_screen(int row, int column) { return row >= 0 && row < screen.rows && column >= 0 && column < SCREEN_COLUMNS; }

// Fills `count` cells from `at` with the character in `attr`, a row of cells at a time.
void fill_cells(std::uint8_t* at, int count, std::uint8_t ch, std::uint8_t attr)
{
    const std::uint8_t pair[2] = {ch, attr};
    std::uint16_t one = 0;
    std::memcpy(&one, pair, sizeof one);  // the cell's two bytes in memory order
    std::uint16_t row[SCREEN_COLUMNS];
    std::fill_n(row, SCREEN_COLUMNS, one);
    for (int done = 0; done < count; done += SCREEN_COLUMNS)
        std::memcpy(at + 2 * done, row,
                    sizeof row[0] * static_cast<std::size_t>(std::min(count - done, SCREEN_COLUMNS)));
}

void blank_screen() { fill_cells(screen.cells, MAX_SCREEN_ROWS * SCREEN_COLUMNS, ' ', BLANK_ATTR); }

void configure(int rows, bool mono)
{
    screen.rows = (rows == 43 || rows == 50) ? rows : 25;
    detail::video_row_count = screen.rows;
    screen.mono = mono;
    screen.ega_info = EGA_INFO_ACTIVE;
    screen.cursor_row = 0;
    screen.cursor_column = 0;
    screen.bells = 0;
    screen.dumped = false;
    blank_screen();
}

void read_settings()
{
    std::string rows_text = getenv("PC_ROWS");
    int rows = rows_text == "43" ? 43 : rows_text == "50" ? 50 : 25;
    configure(rows, !getenv("PC_MONO").empty());
    screen.dump_path = getenv("PC_SCREEN");
}

void on_idle()
{
    terminal_refresh();
    screen.last_refresh_ns = read_machine_clock();
    dump_screen_now();
}

// The last thing the machine does: the final screen for PC_SCREEN, the terminal back.
void on_exit()
{
    dump_screen_now(true);
    terminal_release();
}

void ensure()
{
    if (detail::video_ready) return;
    detail::video_ready = true;
    read_settings();
    terminal_start();
    add_idle_hook(on_idle);
    add_exit_proc(on_exit);
}

// A program that writes for a long time without waiting still shows on the terminal. The
// machine's clock of the latest service round tells at once when a refresh is due; while it
// does not, the host's clock is read every MOVES_PER_CLOCK_READ-th move (a program that
// reaches no delivery point has no service rounds).
void refresh_if_due()
{
    long long now = machine_ns();
    if (now - screen.last_refresh_ns < REFRESH_INTERVAL_NS) {
        if (++screen.moves_unclocked < MOVES_PER_CLOCK_READ) return;
        now = read_machine_clock();
        if (now - screen.last_refresh_ns < REFRESH_INTERVAL_NS) {
            screen.moves_unclocked = 0;
            return;
        }
    }
    screen.moves_unclocked = 0;
    screen.last_refresh_ns = now;
    terminal_refresh();
}

// Moves the rows of a window; `up` scrolls the text up (function 06h). A window as wide as
// the screen (the console's, the teletype's) is one block of rows: it moves in one go.
void scroll(bool up, int lines, std::uint8_t attr, int top, int left, int bottom, int right)
{
    ensure();
    top = std::max(top, 0);
    left = std::max(left, 0);
    bottom = std::min(bottom, screen.rows - 1);
    right = std::min(right, SCREEN_COLUMNS - 1);
    if (bottom < top || right < left) return;
    int height = bottom - top + 1;
    if (lines <= 0 || lines > height) lines = height;
    int width = right - left + 1;
    std::size_t width_bytes = static_cast<std::size_t>(2 * width);
    int kept = height - lines;
    if (width == SCREEN_COLUMNS) {
        if (kept > 0) {
            std::size_t bytes = width_bytes * static_cast<std::size_t>(kept);
            if (up) std::memmove(cell(top, 0), cell(top + lines, 0), bytes);
            else std::memmove(cell(top + lines, 0), cell(top, 0), bytes);
        }
    } else if (up) {
        for (int row = top; row + lines <= bottom; ++row)
            std::memmove(cell(row, left), cell(row + lines, left), width_bytes);
    } else {
        for (int row = bottom; row - lines >= top; --row)
            std::memmove(cell(row, left), cell(row - lines, left), width_bytes);
    }
    int first_free = up ? bottom - lines + 1 : top;
    for (int row = first_free; row < first_free + lines; ++row) fill_cells(cell(row, left), width, ' ', attr);
}

std::string current_cells() { return std::string(reinterpret_cast<const char*>(screen.cells), 2 * cell_count()); }

bool write_all(int fd, const std::string& data)
{
    std::size_t done = 0;
    while (done < data.size()) {
        ssize_t n = ::write(fd, data.data() + done, data.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        done += static_cast<std::size_t>(n);
    }
    return true;
}

}  // namespace

namespace detail {

void video_set_up() { ensure(); }

}  // namespace detail

std::uint8_t video_mode()
{
    ensure();
    return screen.mono ? VIDEO_MODE_MONO : VIDEO_MODE_COLOUR;
}

std::uint8_t video_font_rows()
{
    ensure();
    return static_cast<std::uint8_t>(screen.rows - 1);
}

std::uint8_t ega_info_byte()
{
    ensure();
    return screen.ega_info;
}

void video_set_cursor(int row, int column)
{
    ensure();
    screen.cursor_row = row;
    screen.cursor_column = column;
    refresh_if_due();
}

void video_get_cursor(int& row, int& column)
{
    ensure();
    row = screen.cursor_row;
    column = screen.cursor_column;
}

void video_scroll_up(int lines, std::uint8_t attr, int top, int left, int bottom, int right)
{
    scroll(true, lines, attr, top, left, bottom, right);
}

void video_scroll_down(int lines, std::uint8_t attr, int top, int left, int bottom, int right)
{
    scroll(false, lines, attr, top, left, bottom, right);
}

std::uint16_t video_read_cell()
{
    ensure();
    if (!on_screen(screen.cursor_row, screen.cursor_column)) return 0;
    const std::uint8_t* c = cell(screen.cursor_row, screen.cursor_column);
    return static_cast<std::uint16_t>(c[0] | (c[1] << 8));
}

void video_write_cell(std::uint8_t ch, std::uint8_t attr, int count)
{
    ensure();
    if (!on_screen(screen.cursor_row, screen.cursor_column)) return;
    int at = screen.cursor_row * SCREEN_COLUMNS + screen.cursor_column;
    int end = std::min(at + std::max(count, 0), cell_count());
    if (end > at) fill_cells(screen.cells + 2 * at, end - at, ch, attr);
}

void video_teletype(std::uint8_t ch)
{
    ensure();
    int& row = screen.cursor_row;
    int& column = screen.cursor_column;
    switch (ch) {
    case 7: video_bell(); return;
    case 8:
        if (column > 0) --column;
        return;
    case 13: column = 0; return;
    case 10: ++row; break;
    default:
        if (on_screen(row, column)) cell(row, column)[0] = ch;
        if (++column >= SCREEN_COLUMNS) {
            column = 0;
            ++row;
        }
        break;
    }
    if (row >= screen.rows) {
        // The new bottom line takes the attribute of the cell the cursor was on.
        std::uint8_t attr = on_screen(screen.rows - 1, column) ? cell(screen.rows - 1, column)[1] : BLANK_ATTR;
        scroll(true, 1, attr, 0, 0, screen.rows - 1, SCREEN_COLUMNS - 1);
        row = screen.rows - 1;
    }
}

void video_bell()
{
    ensure();
    ++screen.bells;
    terminal_bell();
}

std::string screen_dump()
{
    ensure();
    std::string out;
    out.reserve(static_cast<std::size_t>(screen.rows) * (3 * SCREEN_COLUMNS + 2 * SCREEN_COLUMNS + 2) + 3);
    for (int row = 0; row < screen.rows; ++row) {
        for (int column = 0; column < SCREEN_COLUMNS; ++column) append_cp437_utf8(out, cell(row, column)[0]);
        out += '\n';
    }
    out += "--\n";
    static const char HEX[] = "0123456789ABCDEF";
    for (int row = 0; row < screen.rows; ++row) {
        for (int column = 0; column < SCREEN_COLUMNS; ++column) {
            std::uint8_t attr = cell(row, column)[1];
            out += HEX[attr >> 4];
            out += HEX[attr & 15];
        }
        out += '\n';
    }
    return out;
}

bool dump_screen_now(bool force)
{
    ensure();
    if (screen.dump_path.empty()) return true;
    std::string now = current_cells();
    if (!force && screen.dumped && now == screen.last_dump) return true;
    // A new file renamed over the old one: a reader sees the old screen or the new one. The new
    // file is made afresh, never through a link someone planted under its name: whatever is
    // there (a stray of an earlier run of this process number, or such a link) goes first.
    std::string temp = screen.dump_path + ".new." + std::to_string(getpid());
    constexpr int NEW_FILE = O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC;
    int fd = ::open(temp.c_str(), NEW_FILE, 0644);
    if (fd < 0 && errno == EEXIST && ::unlink(temp.c_str()) == 0) fd = ::open(temp.c_str(), NEW_FILE, 0644);
    if (fd < 0) return false;
    bool ok = write_all(fd, screen_dump());
    ok = (::close(fd) == 0) && ok;
    if (ok) ok = std::rename(temp.c_str(), screen.dump_path.c_str()) == 0;
    if (!ok) {
        ::unlink(temp.c_str());
        return false;
    }
    screen.last_dump = std::move(now);
    screen.dumped = true;
    return true;
}

std::string screen_text(int row)
{
    ensure();
    if (row < 1 || row > screen.rows) return {};
    std::string text;
    for (int column = 0; column < SCREEN_COLUMNS; ++column) text += static_cast<char>(cell(row - 1, column)[0]);
    std::size_t end = text.find_last_not_of(std::string(" \0", 2));
    text.resize(end == std::string::npos ? 0 : end + 1);
    return text;
}

std::uint8_t screen_char(int column, int row)
{
    ensure();
    return on_screen(row - 1, column - 1) ? cell(row - 1, column - 1)[0] : 0;
}

std::uint8_t screen_attr(int column, int row)
{
    ensure();
    return on_screen(row - 1, column - 1) ? cell(row - 1, column - 1)[1] : 0;
}

void screen_cursor(int& column, int& row)
{
    ensure();
    column = screen.cursor_column + 1;
    row = screen.cursor_row + 1;
}

int bell_count()
{
    ensure();
    return screen.bells;
}

void configure_video(int rows, bool mono)
{
    ensure();
    configure(rows, mono);
    terminal_refresh(true);
}

void set_ega_info_byte(std::uint8_t value)
{
    ensure();
    screen.ega_info = value;
}

void reset_video()
{
    // The terminal is taken once, by the restart below: not first by ensure() and again.
    if (!detail::video_ready) {
        detail::video_ready = true;
        add_exit_proc(on_exit);
    }
    read_settings();
    add_idle_hook(on_idle);  // the idle hooks may have been reset too
    terminal_restart();
    terminal_refresh(true);
}

}  // namespace pc
