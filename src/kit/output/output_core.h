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
void open_file_out();
void close_file_out();
// Tests the I/O result of a write to the file-out copy: a copy that cannot be written is
// closed first, so the runtime error that follows finds it off and the fatal path can still
// tell the caller and the sysop.
void check_file_out(std::int16_t result);
