// mbf: the Microsoft Binary Format reals of the BBS's files, both ways.
//
// A value is 1.f x 2^(e - 129): an exponent byte e (0 means zero, whatever the rest holds)
// and a mantissa stored least significant byte first, whose leading 1 is implied; its place,
// the top bit of the most significant byte, holds the sign. A single is three mantissa bytes
// then the exponent, a double seven then the exponent. The kit's own 6-byte real keeps the
// same idea with the exponent first (kit/util/mbf.h), so real_value reads it too.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

namespace formats {

constexpr int MBF_EXPONENT_BIAS = 129;
constexpr std::size_t MBF_SINGLE_SIZE = 4;
constexpr std::size_t MBF_DOUBLE_SIZE = 8;

// The value of an exponent byte and `count` mantissa bytes (1 to 7), rounded to the nearest
// double only when the mantissa has more bits than a double holds (a double's seven).
double real_value(std::uint8_t exponent, const std::uint8_t* mantissa, std::size_t count);
// The value of 4 bytes of a single (exact) and of 8 bytes of a double.
double mbf_single_value(const std::uint8_t* single4);
double mbf_double_value(const std::uint8_t* double8);

// A value as a single (rounded to nearest) and as a double (exact for every double in its
// range). Zero and NaN are all zero bytes; a magnitude too small for the format is zero, one
// too large (an infinity too) the format's largest of the same sign.
std::array<std::uint8_t, MBF_SINGLE_SIZE> mbf_single(double value);
std::array<std::uint8_t, MBF_DOUBLE_SIZE> mbf_double(double value);

}  // namespace formats
