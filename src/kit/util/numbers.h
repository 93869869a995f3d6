// Numbers to text and text to numbers, in the kit's exact formats. None of them fails: text
// results are cut to their capacity, and text that holds no number, or too large a one,
// gives 0.
//
//   to text ..... int_str, long_str, word_str, two_digits, hex_word, insert_commas
//   from text ... digits_value, digits_int, digits_word, decimal_number, clean_number
#pragma once

#include <cstdint>
#include <string_view>

#include "kit/util/bounded_string.h"

// Decimal, no leading blanks, a minus sign for negative values.
BoundedString<8> int_str(std::int16_t n);
BoundedString<8> long_str(std::int32_t n);  // more than 8 characters: the first 8
BoundedString<8> word_str(std::uint16_t n);
// The tens digit (n / 10 % 10) and the units digit of n; each is '0' plus its value, so a
// negative n gives characters below '0', never a sign.
BoundedString<2> two_digits(std::int32_t n);
BoundedString<8> hex_word(std::uint16_t n);  // exactly 4 upper-case digits
// Commas every three digits from the right: 1234567 gives 1,234,567; a trailing lower-case
// k stays outside the groups (12345k gives 12,345k).
BoundedString<128> insert_commas(const BoundedString<128>& s);
// Only the characters '0'-'9' of s, in order, as a number ("-12a3" gives 123); 0 when there
// are none or their value exceeds 2147483647.
std::int32_t digits_value(const BoundedString<128>& s);
// The low 16 bits of digits_value, signed and unsigned.
std::int16_t digits_int(const BoundedString<128>& s);
std::uint16_t digits_word(const BoundedString<128>& s);
// A whole word as a signed decimal number, as a number is read from a text file
// (text_read_int): an optional sign, then nothing but digits, within 32 bits. False for
// anything else, an empty word or a lone sign included; value is then left alone.
bool decimal_number(std::string_view word, std::int32_t& value);
// A line of a BBS file as a number, as read_int_line takes its first 9 characters: blanks
// skipped, then an optional sign and digits to the end. Anything else, a trailing blank
// included, makes it 0, and so does a value beyond 32 bits.
std::int32_t clean_number(std::string_view s);
