// The sysop's local screen and keyboard: a text window with cursor, attribute, clearing and
// scrolling over the BIOS video of the virtual PC, and the BIOS keyboard.
#pragma once

#include <cstdint>
#include <string_view>

void local_init();  // module initialisation (process start)
void full_window();
void text_window(std::uint8_t n);
void goto_xy(std::int16_t column, std::int16_t row);
void set_cursor(std::uint8_t column, std::uint8_t row);
void hide_cursor();
std::uint8_t cursor_column();
std::uint8_t cursor_row();
void clear_window();
void clear_to_eol();
void status_normal();
void status_reverse();
void status_blink();
void save_text_attr();
void restore_text_attr();
std::uint8_t text_attr();
void set_text_attr(std::uint8_t attr);
bool local_key_waiting();
std::uint8_t local_read_key();
// The console device: plain text into the current window (CR, LF, BS and BEL acted on; every
// other byte written at the cursor). No ANSI interpretation here.
void console_write(std::string_view text);
