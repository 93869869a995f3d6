// String helpers: fixed-width fields, searching and replacing, the environment switch test.
#include "kit/util/strings.h"

#include <algorithm>
#include <cstring>

#include "pc/env.h"

namespace {

constexpr std::size_t MAX_WORD = 128;

bool is_separator(std::uint8_t c) { return c <= 32 || c == ';' || c == ','; }

// Offset (from 0) of the first separator in line, or its length when there is none.
std::size_t first_separator(const BoundedString<255>& line)
{
    std::size_t i = 0;
    while (i < line.length() && !is_separator(line.byte(i))) ++i;
    return i;
}

}  // namespace

BoundedString<80> pad_to(const BoundedString<80>& s, int w)
{
    std::size_t width = static_cast<std::size_t>(std::clamp(w, 0, 80));
    BoundedString<80> r(s);
    while (r.length() < width) r.append(' ');
    r.set_length(width);
    return r;
}

void fill_field(char* dest, const BoundedString<128>& s, std::size_t n)
{
    std::memset(dest, ' ', n);
    std::memcpy(dest, s.data(), std::min(n, s.length()));
}

std::int16_t char_pos(char c, std::string_view s)
{
    std::size_t at = s.find(c);
    // The kit's strings hold at most 255 characters; a longer view answers as if cut there.
    if (at == std::string_view::npos || at >= 255) return 0;
    return static_cast<std::int16_t>(at + 1);
}

// The search starts again at the beginning after every replacement, so text brought in by
// new_text is searched too; the limit of ten ends the chains that would never stop.
void replace_all(BoundedString<255>& s, const BoundedString<128>& old_text, const BoundedString<128>& new_text)
{
    constexpr int MAX_REPLACEMENTS = 10;
    if (old_text.empty()) return;  // an empty text is never found
    for (int i = 0; i < MAX_REPLACEMENTS; ++i) {
        std::size_t at = s.find(old_text.view());
        if (at == std::string_view::npos) return;
        BoundedString<255> r(s.substr(0, at));
        r += new_text;
        r += s.substr(at + old_text.length());
        s = r;
    }
}

void split_token(BoundedString<255>& word, BoundedString<255>& line)
{
    trim_left(line);
    trim_right(line);
    std::size_t end = first_separator(line);
    // Built in a local first so that word and line may be the same string.
    BoundedString<255> taken(line.substr(0, std::min(end, MAX_WORD)));
    // The whole word goes, even past 128 characters: its tail is not a word of its own.
    line.erase(0, end + 1);
    // By its characters: the bytes beyond the word keep whatever the caller cleared them to.
    word.assign(taken.view());
}

bool bit_set(std::int32_t a, std::int32_t b) { return ((a & b) & 0xFF) != 0; }

bool env_on(const BoundedString<20>& name)
{
    BoundedString<20> value(pc::getenv(name.view()));
    upcase_str(value);
    return value == "ON";
}
