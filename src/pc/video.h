// video: the BIOS text screen of the machine (interrupt 10h and its memory).
//
//   geometry ......... video_rows, video_mode, video_font_rows, ega_info_byte
//   memory ........... video_memory (the cells a program writes directly)
//   BIOS services .... video_set_cursor, video_get_cursor, video_scroll_up/down,
//                      video_read_cell, video_write_cell, video_teletype, video_bell
//   PC_SCREEN ........ screen_dump, dump_screen_now
//   tests ............ screen_text, screen_char, screen_attr, screen_cursor, bell_count,
//                      configure_video, set_ega_info_byte, reset_video
//
// The screen is PC_ROWS rows (25, 43 or 50; anything else is 25) of 80 cells, each a
// character (CP437) and an attribute (bits 0-3 foreground, 4-6 background, 7 blink).
// PC_MONO (any non-empty value) makes it a monochrome adapter, video mode 7; otherwise
// it is a colour adapter in mode 3. Either way it is an EGA-class adapter that is the
// active display, so bit 3 of the byte at 40:87 is clear and service 11h/30h answers
// the number of rows minus 1 in DL, as a program probing for 43 or 50 lines expects.
//
// The machine starts with a blank screen (blanks in attribute 07h), the cursor at the
// top left. Whatever a program writes, by the BIOS or straight into video memory, is
// drawn on the host terminal of PC_CONSOLE (terminal.h) when the program next goes
// idle, and meanwhile at most every few tens of milliseconds while it keeps writing;
// only cells that changed are redrawn.
//
// PC_SCREEN names a host file that receives the screen: at exit, and in every idle
// call (idle.h) after the screen changed. It is rewritten atomically (a new file, then
// renamed over the old one), so a reader never sees half a screen. Its format:
//   one line per row: the 80 characters, CP437 shown as UTF-8 (cell 00h as a blank);
//   a line "--";
//   one line per row: 160 upper-case hexadecimal digits, the 80 attributes in order.
// Every line ends with a line feed.
//
// Rows and columns of the BIOS services count from 0, as interrupt 10h does; the test
// helpers count from 1, as the kit does.
#pragma once

#include <cstdint>
#include <string>

namespace pc {

constexpr int SCREEN_COLUMNS = 80;
constexpr int MAX_SCREEN_ROWS = 50;
constexpr std::uint8_t VIDEO_MODE_COLOUR = 3;  // 80x25 colour text
constexpr std::uint8_t VIDEO_MODE_MONO = 7;    // 80x25 monochrome text
constexpr std::uint8_t BLANK_ATTR = 0x07;      // light grey on black
// Byte 40:87, EGA information: bit 3 set means the EGA is not the active display.
constexpr std::uint8_t EGA_INFO_INACTIVE = 0x08;

namespace detail {
// What the two accessors a program calls for every character it puts on the screen read,
// kept by video.cpp: whether the screen is set up, its rows, its cells.
extern bool video_ready;
extern int video_row_count;
extern std::uint8_t* const video_cells;
void video_set_up();
}  // namespace detail

// ---- Geometry ----------------------------------------------------------------------

inline int video_rows()
{
    if (!detail::video_ready) detail::video_set_up();
    return detail::video_row_count;
}
// Function 0Fh: the current video mode (3, or 7 on a monochrome adapter).
std::uint8_t video_mode();
// Function 11h, subfunction 30h: the character generator information; the answer in DL
// is the number of screen rows minus 1.
std::uint8_t video_font_rows();
// The BIOS data byte at 40:87.
std::uint8_t ega_info_byte();

// ---- Video memory ------------------------------------------------------------------

// The text buffer at B800:0000 (B000:0000 in mode 7): video_rows() * 80 cells, each the
// character byte followed by the attribute byte, row by row. A program may write here
// directly; the screen shows it at the next refresh.
inline std::uint8_t* video_memory()
{
    if (!detail::video_ready) detail::video_set_up();
    return detail::video_cells;
}

// ---- BIOS services (interrupt 10h) -------------------------------------------------

// Function 02h (page 0). Any position is accepted; one outside the screen hides the
// cursor, which is how programs park it.
void video_set_cursor(int row, int column);
// Function 03h (page 0).
void video_get_cursor(int& row, int& column);
// Functions 06h and 07h: scroll the window rows top..bottom, columns left..right up or
// down by `lines`, filling the rows that come free with blanks in `attr`; lines 0 (or
// at least the window's height) clears the window. Coordinates are clipped to the
// screen; a window with bottom < top or right < left is left alone.
void video_scroll_up(int lines, std::uint8_t attr, int top, int left, int bottom, int right);
void video_scroll_down(int lines, std::uint8_t attr, int top, int left, int bottom, int right);
// Function 08h: the cell at the cursor, character in the low byte, attribute in the
// high byte (0 when the cursor is off the screen).
std::uint16_t video_read_cell();
// Function 09h: writes the character and attribute `count` times from the cursor on,
// along the row and on into the next rows, up to the end of the screen. The cursor
// does not move.
void video_write_cell(std::uint8_t ch, std::uint8_t attr, int count);
// Function 0Eh: teletype output. The character at the cursor in the cell's present
// attribute, the cursor moving on and the screen scrolling at the bottom; CR, LF and
// BS move the cursor and BEL sounds the bell.
void video_teletype(std::uint8_t ch);
// The bell: the host terminal's bell when there is one.
void video_bell();

// ---- PC_SCREEN ---------------------------------------------------------------------

// The screen in the PC_SCREEN format (above).
std::string screen_dump();
// Writes PC_SCREEN now if it is set (and the screen changed since the last dump, unless
// `force`). False when the file could not be written.
bool dump_screen_now(bool force = false);

// ---- Test support ------------------------------------------------------------------

// Row `row` (from 1) as CP437 bytes, trailing blanks (and 00h cells) cut; empty for a
// row outside the screen.
std::string screen_text(int row);
// The character and the attribute of the cell at column `column`, row `row` (from 1);
// 0 outside the screen.
std::uint8_t screen_char(int column, int row);
std::uint8_t screen_attr(int column, int row);
// The BIOS cursor, counting from 1.
void screen_cursor(int& column, int& row);
// Bells sounded since the start (or the last reset_video).
int bell_count();
// A fresh screen of `rows` (25, 43 or 50) on a colour or monochrome adapter.
void configure_video(int rows, bool mono);
// Overrides the byte at 40:87 (to model an adapter that is not the active display).
void set_ega_info_byte(std::uint8_t value);
// Back to the power-on screen, from the PC_ROWS and PC_MONO settings as they are now.
void reset_video();

}  // namespace pc
