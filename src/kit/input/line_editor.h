// The line editor: reads one typed line, with echo, editing keys, the filter and prompt repaint.
#pragma once

#include <cstdint>

#include "kit/util/bounded_string.h"

// Edits buffer (its text is shown first and may be edited) at its end, up to max_length,
// taking keys from wait_key, until Enter or forced_logoff; a chat request from another node
// is looked for once, the disconnect warning on every key. Echo off shows one "." per
// character. Keys: Backspace and Delete erase one, Escape the whole line, Tab blanks to the
// next multiple of 4, Ctrl-K aborts output; a filtered character is dropped silently, one
// past max_length rings, another control key sends the reject sequence. Repaints the prompt
// (current_line on entry) and the buffer after output broke in (line_count 2000 or more, or
// above 3000 on entry), and sets line_count to 1. On return current_line is the prompt and
// what was typed (dots with echo off); a lost call instead leaves buffer holding the one
// character 227 and returns at once.
void line_input(BoundedString<255>& buffer, std::uint8_t max_length, bool echo);
// Empties buffer, then line_input with echo.
void get_line(BoundedString<255>& buffer, std::uint8_t max_length);
// False when the filter drops c: control codes other than 8, 9, 13, 27-29 and 31, and
// 128-168, 224-246 and 251-255 (the line-drawing characters pass). With the board's
// allow-all-characters switch nothing is dropped.
bool filter_char(std::uint8_t c);
