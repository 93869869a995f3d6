// Colour codes: colour numbers and @X codes turned into ANSI SGR sequences for callers with
// graphics; nothing for callers without.
#pragma once

#include <cstdint>

#include "kit/util/bounded_string.h"

BoundedString<30> sgr(const BoundedString<30>& params);
BoundedString<20> colour_seq(std::uint8_t n);
BoundedString<20> red_seq();
BoundedString<20> green_seq();
BoundedString<20> yellow_seq();
BoundedString<20> blue_seq();
BoundedString<20> magenta_seq();
BoundedString<20> cyan_seq();
BoundedString<20> white_seq();
BoundedString<20> gray_seq();
void default_colour();
void clear_eol();
BoundedString<30> pcb_colour(const BoundedString<20>& token);
