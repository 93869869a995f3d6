// The sysop's local screen and keyboard: a text window with cursor, attribute, clearing and
// scrolling over the BIOS video of the virtual PC, and the BIOS keyboard.
//
//   start-up ......... local_init
//   window ........... full_window, text_window, goto_xy, cursor_column, cursor_row,
//                      clear_window, clear_to_eol
//   hardware cursor .. set_cursor, hide_cursor
//   attribute ........ status_normal, status_reverse, status_blink, save_text_attr,
//                      restore_text_attr, text_attr, set_text_attr
//   keyboard ......... local_key_waiting, local_read_key
//   console device ... console_write
//
// Window positions count from 1 within the current window; the cursor is the BIOS's.
#pragma once

#include <cstdint>
#include <string_view>

// Direct video unless PCB holds "/BIO" or OVCRT is set; the attribute and the ANSI colours
// from the cell under the cursor; text_rows the screen's rows less the two status rows on an
// active EGA or VGA with direct video (23 otherwise), and the host terminal told that the
// status rows follow them; the full window. The kit's start-up then puts the ANSI interpreter
// under standard output (ansi_install), so the console device below it calls nothing above.
void local_init();  // module initialisation (process start)
// The window: every row, the status rows included / rows 1 to n. A window that does not fit
// the screen is refused (the old one stays).
void full_window();
void text_window(std::uint8_t n);
// Moves the cursor within the window: a value below 1 becomes 1, only the low 8 bits count,
// and a position outside the window leaves the cursor where it is.
void goto_xy(std::int16_t column, std::int16_t row);
// Places the hardware cursor on the screen (from 1), ignoring the window; hide_cursor parks
// it one row below the status rows.
void set_cursor(std::uint8_t column, std::uint8_t row);
void hide_cursor();
// The cursor's position within the window (from 1).
std::uint8_t cursor_column();
std::uint8_t cursor_row();
void clear_window();  // blanks in the current attribute, cursor home
void clear_to_eol();  // blanks from the cursor to the window's right edge
// The attribute of what is written next: 0x0F, 0x70, 0xF0 (the status line's three).
void status_normal();
void status_reverse();
void status_blink();
void save_text_attr();  // one saved attribute, put back by restore_text_attr
void restore_text_attr();
// The attribute of what is written next (@X00 remembers it).
std::uint8_t text_attr();
void set_text_attr(std::uint8_t attr);
bool local_key_waiting();  // a key (or the second half of an extended key) is waiting
// One key, waiting (in idle calls) when none is there; an extended key gives 0 and then, at
// the next read, its scan code.
std::uint8_t local_read_key();
// The console device: plain text into the current window (CR, LF, BS and BEL acted on; every
// other byte written at the cursor, wrapping at the right edge, scrolling at the bottom). No
// ANSI interpretation here.
void console_write(std::string_view text);
