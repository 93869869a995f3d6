// The sysop's local screen: a CRT-style text window over the BIOS video of the machine,
// and the local keyboard.
//
//   start-up ......... local_init
//   window ........... full_window, text_window, goto_xy, cursor_column, cursor_row,
//                      clear_window, clear_to_eol
//   hardware cursor .. set_cursor, hide_cursor
//   attribute ........ status_normal, status_reverse, status_blink, save/restore, text_attr
//   console device ... console_write
//   keyboard ......... local_key_waiting, local_read_key
//
// The cursor lives in the BIOS, with no copy of our own: the window functions read it back
// with the video service and count within the window from 1.
#include "kit/console/local_screen.h"

#include <algorithm>
#include <array>
#include <string>

#include "kit/door_state.h"
#include "kit/util/control_chars.h"
#include "pc/env.h"
#include "pc/keyboard.h"
#include "pc/terminal.h"
#include "pc/video.h"

namespace {

constexpr std::uint8_t ATTR_STATUS_NORMAL = 0x0F;   // white on black
constexpr std::uint8_t ATTR_STATUS_REVERSE = 0x70;  // black on light grey
constexpr std::uint8_t ATTR_STATUS_BLINK = 0xF0;    // blinking black on light grey
constexpr std::uint8_t SCREEN_WIDTH = 80;

ConsoleState& con() { return door.console; }

// The window in BIOS terms (from 0).
int win_top0() { return con().win_top - 1; }
int win_left0() { return con().win_left - 1; }
int win_bottom0() { return con().win_bottom - 1; }
int win_right0() { return con().win_right - 1; }

// A window that does not fit the screen is refused; the old one stays.
void set_window(std::uint8_t left, std::uint8_t top, std::uint8_t right, std::uint8_t bottom)
{
    if (left < 1 || top < 1 || left > right || top > bottom) return;
    if (right > SCREEN_WIDTH || bottom > pc::video_rows()) return;
    con().win_left = left;
    con().win_top = top;
    con().win_right = right;
    con().win_bottom = bottom;
}

void scroll_window_up()
{
    pc::video_scroll_up(1, con().text_attr, win_top0(), win_left0(), win_bottom0(), win_right0());
}

// One character at an absolute BIOS position: into video memory directly, or through
// the BIOS when direct video is off. Off the screen nothing is written.
void put_char(int row, int column, std::uint8_t ch)
{
    if (row < 0 || row >= pc::video_rows() || column < 0 || column >= pc::SCREEN_COLUMNS) return;
    if (con().direct_video) {
        std::uint8_t* cell = pc::video_memory() + 2 * (row * pc::SCREEN_COLUMNS + column);
        cell[0] = ch;
        cell[1] = con().text_attr;
    } else {
        pc::video_set_cursor(row, column);
        pc::video_write_cell(ch, con().text_attr, 1);
    }
}

// The characters console_write acts on instead of showing, by byte value.
constexpr std::array<bool, 256> CONSOLE_CONTROLS = [] {
    std::array<bool, 256> controls{};
    for (char ch : {CR, LF, BS, BEL}) controls[static_cast<std::uint8_t>(ch)] = true;
    return controls;
}();
bool is_console_control(char ch) { return CONSOLE_CONTROLS[static_cast<std::uint8_t>(ch)]; }

}  // namespace

void local_init()
{
    ConsoleState& c = con();
    std::string pcb = pc::getenv("PCB");
    c.direct_video = pcb.find("/BIO") == std::string::npos && pc::getenv("OVCRT").empty();

    // The text attribute starts as the one under the cursor, so the door writes on in the
    // colour already on the screen.
    if (std::uint16_t under_cursor = pc::video_read_cell()) c.text_attr = static_cast<std::uint8_t>(under_cursor >> 8);
    c.ansi_fg = c.text_attr & 0x07;
    c.ansi_bg = (c.text_attr >> 4) & 0x07;

    // An EGA or VGA in 43 or 50 lines: the text window takes every row above the status rows.
    if (c.direct_video && !(pc::ega_info_byte() & pc::EGA_INFO_INACTIVE))
        c.text_rows = static_cast<std::uint8_t>(pc::video_font_rows() - 1);
    // The host terminal keeps the status rows below the text window on its own last rows.
    pc::terminal_set_window_rows(c.text_rows);

    full_window();
}

void full_window() { set_window(1, 1, SCREEN_WIDTH, static_cast<std::uint8_t>(con().text_rows + 2)); }

void text_window(std::uint8_t n) { set_window(1, 1, SCREEN_WIDTH, n); }

void goto_xy(std::int16_t column, std::int16_t row)
{
    // Below 1 becomes 1; then only the low byte counts: positions are bytes, so 300 is 44.
    int x = (column < 1 ? 1 : column) & 0xFF;
    int y = (row < 1 ? 1 : row) & 0xFF;
    if (x < 1 || y < 1) return;
    if (x > con().win_right - con().win_left + 1 || y > con().win_bottom - con().win_top + 1) return;
    pc::video_set_cursor(win_top0() + y - 1, win_left0() + x - 1);
}

void set_cursor(std::uint8_t column, std::uint8_t row) { pc::video_set_cursor(row - 1, column - 1); }

void hide_cursor() { set_cursor(1, static_cast<std::uint8_t>(con().text_rows + 3)); }

std::uint8_t cursor_column()
{
    int row = 0, column = 0;
    pc::video_get_cursor(row, column);
    return static_cast<std::uint8_t>(column - win_left0() + 1);
}

std::uint8_t cursor_row()
{
    int row = 0, column = 0;
    pc::video_get_cursor(row, column);
    return static_cast<std::uint8_t>(row - win_top0() + 1);
}

void clear_window()
{
    pc::video_scroll_up(0, con().text_attr, win_top0(), win_left0(), win_bottom0(), win_right0());
    pc::video_set_cursor(win_top0(), win_left0());
}

void clear_to_eol()
{
    int row = 0, column = 0;
    pc::video_get_cursor(row, column);
    if (column > win_right0()) return;
    pc::video_scroll_up(0, con().text_attr, row, column, row, win_right0());
}

void status_normal() { con().text_attr = ATTR_STATUS_NORMAL; }
void status_reverse() { con().text_attr = ATTR_STATUS_REVERSE; }
void status_blink() { con().text_attr = ATTR_STATUS_BLINK; }
void save_text_attr() { con().saved_attr = con().text_attr; }
void restore_text_attr() { con().text_attr = con().saved_attr; }
std::uint8_t text_attr() { return con().text_attr; }
void set_text_attr(std::uint8_t attr) { con().text_attr = attr; }

void console_write(std::string_view text)
{
    if (text.empty()) return;
    int row = 0, column = 0;
    pc::video_get_cursor(row, column);
    auto next_line = [&row] {
        if (++row > win_bottom0()) {
            scroll_window_up();
            row = win_bottom0();
        }
    };
    for (std::size_t i = 0; i < text.size(); ++i) {
        char ch = text[i];
        // A run of ordinary characters on one row of the window goes into video memory in
        // one pass: the same cells and the same wrap as one character at a time.
        if (con().direct_video && !is_console_control(ch) && row >= 0 && row < pc::video_rows() && column >= 0 &&
            column <= win_right0() && win_right0() < pc::SCREEN_COLUMNS) {
            std::size_t limit = std::min(text.size(), i + static_cast<std::size_t>(win_right0() - column + 1));
            std::uint8_t* cell = pc::video_memory() + 2 * (row * pc::SCREEN_COLUMNS + column);
            const std::uint8_t attr = con().text_attr;
            std::size_t end = i;
            do {
                *cell++ = static_cast<std::uint8_t>(text[end]);
                *cell++ = attr;
            } while (++end < limit && !is_console_control(text[end]));
            std::size_t n = end - i;
            i = end - 1;
            column += static_cast<int>(n);
            if (column > win_right0()) {
                column = win_left0();
                next_line();
            }
            continue;
        }
        switch (ch) {
        case CR: column = win_left0(); break;
        case LF: next_line(); break;
        case BS:
            if (column > win_left0()) --column;
            break;
        case BEL: pc::video_bell(); break;
        default:
            put_char(row, column, static_cast<std::uint8_t>(ch));
            if (++column > win_right0()) {
                column = win_left0();
                next_line();
            }
            break;
        }
    }
    pc::video_set_cursor(row, column);
}

bool local_key_waiting() { return con().scan_pending || pc::keyboard_key_available(); }

std::uint8_t local_read_key()
{
    if (con().scan_pending) {
        con().scan_pending = false;
        return con().pending_scan;
    }
    std::uint16_t key = pc::keyboard_read_key();
    std::uint8_t ch = static_cast<std::uint8_t>(key & 0xFF);
    if (ch == 0) {
        // An extended key: 0 now, its scan code at the next read.
        con().scan_pending = true;
        con().pending_scan = static_cast<std::uint8_t>(key >> 8);
    }
    return ch;
}
