// Microsoft Binary Format reals as the BBS files hold them, and the kit's own 6-byte real.
// Any 4 or 8 bytes convert without undefined behaviour.
#pragma once

#include <cstdint>

#include "kit/util/bounded_string.h"

// The 6-byte real: exponent byte first (bias 129, 0 means zero), then five mantissa bytes,
// least significant first, the sign in the top bit of the last.
struct Real6 {
    std::uint8_t bytes[6] = {};
};

// The value of a 6-byte real, exactly (a double holds its 39 mantissa bits).
double real6_to_double(const Real6& r);
// r rounded to `decimals` places (halves away from zero), fixed point, right-justified with
// blanks to `width` (0: no blanks); a value that rounds to zero has no sign.
BoundedString<20> real_str(const Real6& r, int width, int decimals);
// A 4-byte MBF single (three mantissa bytes, least significant first, then the exponent)
// as a 6-byte real, exactly: the bytes only move.
Real6 mbf_single_to_real(const std::uint8_t* single4);
// The whole-number part of a single; 0 for a value below -2147483646 or above 2147483647.
std::int32_t mbf_single_to_long(const std::uint8_t* single4);
// The single as text, rounded to a whole number, no padding ("1234"), cut to 10 characters.
BoundedString<10> mbf_single_str(const std::uint8_t* single4);
// An 8-byte MBF double as a 6-byte real; its two least significant mantissa bytes are dropped.
Real6 mbf_double_to_real(const std::uint8_t* double8);
// The double (as a 6-byte real) truncated towards zero; a value outside the int32 range is
// runtime error 207 (the fatal path, no return).
std::int32_t mbf_double_to_long(const std::uint8_t* double8);
