// Caller output: one primitive, out_raw, feeds the caller (serial port), the file-out copy, the
// printer and the sysop's local screen, keeps current_line and line_count, and polls the local
// keyboard once per call so that the sysop's keys work during long output.
#pragma once

#include <cstdint>

#include "kit/util/bounded_string.h"

void out_raw(const BoundedString<255>& s);
void out_char(char c);
void out_text(const BoundedString<255>& s);
void out_line(const BoundedString<255>& s);
void out_expand(const BoundedString<255>& s);
void out_expand_line(const BoundedString<255>& s);
void out_newline();
void out_bell();
void out_spaces(std::uint8_t n);
void out_space();
void erase_line(std::int16_t extra);
// One key from the local keyboard, if one is waiting, taken as output takes it: a sysop
// function key runs, Ctrl-K cancels the output, any other key goes to type_ahead.
void poll_local_keyboard();
void open_file_out();
void close_file_out();
