// Numbers to text and back, in the exact shapes the BBS files and the caller's screen expect.
#include "kit/util/numbers.h"

#include <limits>
#include <string>

BoundedString<8> int_str(std::int16_t n) { return BoundedString<8>(std::to_string(n)); }

// Cut to 8 characters like every string[8] result: 123456789 keeps 12345678.
BoundedString<8> long_str(std::int32_t n) { return BoundedString<8>(std::to_string(n)); }

BoundedString<8> word_str(std::uint16_t n) { return BoundedString<8>(std::to_string(n)); }

// Each digit is written as '0' plus its value, with no sign handling: a negative n gives
// characters below '0' rather than a sign (the dates and times it serves are never negative).
BoundedString<2> two_digits(std::int32_t n)
{
    BoundedString<2> r;
    r += static_cast<char>('0' + (n / 10) % 10);
    r += static_cast<char>('0' + n % 10);
    return r;
}

BoundedString<8> hex_word(std::uint16_t n)
{
    static const char DIGITS[] = "0123456789ABCDEF";
    BoundedString<8> r;
    for (int shift = 12; shift >= 0; shift -= 4) r += DIGITS[(n >> shift) & 0xF];
    return r;
}

// 1234567 -> 1,234,567; a trailing lower-case k (kilobytes) stays outside the groups.
BoundedString<128> insert_commas(const BoundedString<128>& s)
{
    BoundedString<128> r(s);
    std::size_t n = r.length();
    if (n > 0 && r.back() == 'k') --n;
    while (n > 3) {
        n -= 3;
        r.insert(n, ",");
    }
    return r;
}

std::int32_t digits_value(const BoundedString<128>& s)
{
    std::int64_t value = 0;
    bool any = false;
    for (std::size_t i = 0; i < s.length(); ++i) {
        char c = s[i];
        if (c < '0' || c > '9') continue;
        any = true;
        value = value * 10 + (c - '0');
        if (value > std::numeric_limits<std::int32_t>::max()) return 0;
    }
    return any ? static_cast<std::int32_t>(value) : 0;
}

std::int16_t digits_int(const BoundedString<128>& s)
{
    return static_cast<std::int16_t>(static_cast<std::uint16_t>(digits_value(s) & 0xFFFF));
}

std::uint16_t digits_word(const BoundedString<128>& s) { return static_cast<std::uint16_t>(digits_value(s) & 0xFFFF); }

bool decimal_number(std::string_view word, std::int32_t& value)
{
    std::size_t i = !word.empty() && (word[0] == '+' || word[0] == '-') ? 1 : 0;
    if (i == word.size()) return false;
    std::int64_t v = 0;
    for (; i < word.size(); ++i) {
        if (word[i] < '0' || word[i] > '9') return false;
        v = v * 10 + (word[i] - '0');
        if (v > 2147483648LL) return false;
    }
    if (word[0] == '-') v = -v;
    if (v > std::numeric_limits<std::int32_t>::max()) return false;
    value = static_cast<std::int32_t>(v);
    return true;
}

std::int32_t clean_number(std::string_view s)
{
    std::size_t i = 0;
    while (i < s.size() && s[i] == ' ') ++i;
    bool negative = false;
    if (i < s.size() && (s[i] == '-' || s[i] == '+')) negative = s[i++] == '-';
    if (i == s.size()) return 0;
    std::int64_t value = 0;
    for (; i < s.size(); ++i) {
        if (s[i] < '0' || s[i] > '9') return 0;
        value = value * 10 + (s[i] - '0');
        if (value > std::numeric_limits<std::int32_t>::max()) return 0;
    }
    return static_cast<std::int32_t>(negative ? -value : value);
}
