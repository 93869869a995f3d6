// Colour codes: colour numbers and @X codes turned into ANSI SGR sequences for callers with
// graphics; nothing for callers without.
//
//   sequences ...... sgr, colour_seq, red_seq .. gray_seq, pcb_colour
//   output ......... default_colour, clear_eol
//
// Every sequence comes from sgr, so last_colour always holds the latest one (empty while the
// caller has no ANSI graphics), for the More prompt to send again.
#pragma once

#include <cstdint>

#include "kit/util/bounded_string.h"

// ESC [ params m when the caller has ANSI graphics, otherwise empty; either way the result
// becomes last_colour.
BoundedString<30> sgr(const BoundedString<30>& params);
// sgr of colour_table[n]: 0 the BBS's default colour (set from PCBOARD.DAT at start-up), 1-7
// bright red, green, yellow, blue, magenta, cyan, white, 8 gray. Empty, and last_colour left
// alone, for n above 8.
BoundedString<20> colour_seq(std::uint8_t n);
// colour_seq of 1 to 8, one per colour token of the macro table.
BoundedString<20> red_seq();
BoundedString<20> green_seq();
BoundedString<20> yellow_seq();
BoundedString<20> blue_seq();
BoundedString<20> magenta_seq();
BoundedString<20> cyan_seq();
BoundedString<20> white_seq();
BoundedString<20> gray_seq();
void default_colour();  // out_raw of colour_seq(0)
void clear_eol();       // out_raw of ESC [K, sent even to a caller without ANSI graphics
// The sequence of an @X code: characters 3 and 4 of token are the background and foreground
// digits, upper-case hexadecimal (a lower-case letter gives nothing; characters between '9'
// and 'A' count as 3 to 9). The caller has checked the "@X". @X00 sends nothing and remembers
// the local screen's attribute; @XFF gives back the attribute @X00 remembered (0 before any).
// @X1F gives ESC [0;1;44m.
BoundedString<30> pcb_colour(const BoundedString<20>& token);
