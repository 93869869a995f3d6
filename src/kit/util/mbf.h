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

double real6_to_double(const Real6& r);
Real6 mbf_single_to_real(const std::uint8_t* single4);
std::int32_t mbf_single_to_long(const std::uint8_t* single4);
BoundedString<10> mbf_single_str(const std::uint8_t* single4);
Real6 mbf_double_to_real(const std::uint8_t* double8);
// Truncated towards zero; a value outside the int32 range is a runtime error.
std::int32_t mbf_double_to_long(const std::uint8_t* double8);
