// The line editor: reads one typed line, with echo, editing keys, the filter and prompt repaint.
#pragma once

#include <cstdint>

#include "kit/util/bounded_string.h"

void line_input(BoundedString<255>& buffer, std::uint8_t max_length, bool echo);
void get_line(BoundedString<255>& buffer, std::uint8_t max_length);
// The character, or false when the filter drops it.
bool filter_char(std::uint8_t c);
