// String helpers on BoundedStrings. Arguments are copied into locals of the stated capacity
// first, so longer arguments are cut there; results are cut to their stated capacity.
#pragma once

#include <cstdint>

#include "kit/util/bounded_string.h"

// a-z become A-Z in place; every other character stays.
template <std::size_t N>
void upcase_str(BoundedString<N>& s)
{
    for (std::size_t i = 0; i < s.length(); ++i)
        if (s[i] >= 'a' && s[i] <= 'z') s[i] = static_cast<char>(s[i] - 32);
}
// Removes trailing / leading characters with codes up to 32.
template <std::size_t N>
void trim_right(BoundedString<N>& s)
{
    std::size_t n = s.length();
    while (n > 0 && s.byte(n - 1) <= 32) --n;
    s.set_length(n);
}
template <std::size_t N>
void trim_left(BoundedString<N>& s)
{
    std::size_t i = 0;
    while (i < s.length() && s.byte(i) <= 32) ++i;
    s.erase(0, i);
}
// s left-justified in exactly w characters (w limited to 0-80): blanks appended, then cut.
BoundedString<80> pad_to(const BoundedString<80>& s, int w);
// Fills n bytes with blanks, then copies the first min(n, length) characters of s.
void fill_field(char* dest, const BoundedString<128>& s, std::size_t n);
// Position (from 1) of the first c in s, 0 when absent.
std::int16_t char_pos(char c, std::string_view s);
// Up to 10 times: replace the first occurrence of old_text (searched from the start each time,
// so text brought in by new_text is searched too), cut to 255. An empty old_text does nothing.
void replace_all(BoundedString<255>& s, const BoundedString<128>& old_text, const BoundedString<128>& new_text);
// Trims line at both ends, then removes its first word and the one separator after it and
// gives the word, cut to 128 (word and line may be the same string). Separators are the
// characters up to code 32, ';' and ','.
void split_token(BoundedString<255>& word, BoundedString<255>& line);
// True when the low 8 bits of a AND b are not all zero.
bool bit_set(std::int32_t a, std::int32_t b);
// The environment variable's value, cut to 20 and upper-cased, equals "ON".
bool env_on(const BoundedString<20>& name);
