// Numbers to text and text to numbers, in the kit's exact formats.
#pragma once

#include <cstdint>

#include "kit/util/bounded_string.h"
#include "kit/util/mbf.h"

BoundedString<8> int_str(std::int16_t n);
BoundedString<8> long_str(std::int32_t n);  // more than 8 characters: the first 8
BoundedString<8> word_str(std::uint16_t n);
BoundedString<2> two_digits(std::int32_t n);
BoundedString<8> hex_word(std::uint16_t n);  // exactly 4 upper-case digits
BoundedString<20> real_str(const Real6& r, int width, int decimals);
BoundedString<128> insert_commas(const BoundedString<128>& s);
std::int32_t digits_value(const BoundedString<128>& s);
std::int16_t digits_int(const BoundedString<128>& s);
std::uint16_t digits_word(const BoundedString<128>& s);
