// cp437_text: CP437 to UTF-8 through the virtual PC's one table, and a case fold over it.
#include "answers/cp437_text.h"

#include <algorithm>
#include <bit>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "pc/cp437.h"
#include "pc/utf8_line.h"

namespace answers {

namespace {

constexpr unsigned char FIRST_PLAIN = 0x20;  // blank: the first code that is its own glyph in UTF-8
constexpr unsigned char LAST_PLAIN = 0x7E;   // '~': 7Fh is a house glyph, not DEL
constexpr char32_t CASE_DISTANCE = 0x20;     // from a capital to its small letter, in ASCII and Latin-1
constexpr char32_t LATIN1_CAPITALS_FIRST = 0x00C0;
constexpr char32_t LATIN1_CAPITALS_LAST = 0x00DE;
constexpr char32_t LATIN1_TIMES_SIGN = 0x00D7;  // among the capitals, but no letter

bool plain(unsigned char c) { return c >= FIRST_PLAIN && c <= LAST_PLAIN; }

#if defined(__SSE2__)
constexpr int ALL_LANES = 0xFFFF;
#endif

char32_t small_letter(char32_t u)
{
    if (u >= 'A' && u <= 'Z') return u + CASE_DISTANCE;
    if (u >= LATIN1_CAPITALS_FIRST && u <= LATIN1_CAPITALS_LAST && u != LATIN1_TIMES_SIGN) return u + CASE_DISTANCE;
    return u;
}

// Each CP437 code's small form, when CP437 has one.
std::array<unsigned char, 256> make_fold_table()
{
    std::array<unsigned char, 256> table{};
    for (int c = 0; c < 256; ++c) {
        auto code = static_cast<std::uint8_t>(c);
        char32_t u = pc::cp437_to_unicode(code);
        char32_t s = small_letter(u);
        int small = s == u ? -1 : pc::unicode_to_cp437(s);
        table[code] = static_cast<unsigned char>(small >= 0 ? small : c);
    }
    return table;
}

const std::array<unsigned char, 256>& fold_table()
{
    static const std::array<unsigned char, 256> table = make_fold_table();
    return table;
}

}  // namespace

std::size_t plain_run(std::string_view cp437)
{
    std::size_t i = 0;
#if defined(__SSE2__)
    // 16 at a time: as signed bytes, the plain codes are those above 1Fh and below 7Fh (80h
    // and up are below zero).
    constexpr std::size_t LANES = 16;
    const __m128i below = _mm_set1_epi8(static_cast<char>(FIRST_PLAIN - 1));
    const __m128i above = _mm_set1_epi8(static_cast<char>(LAST_PLAIN + 1));
    for (; i + LANES <= cp437.size(); i += LANES) {
        __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(cp437.data() + i));
        int lanes = _mm_movemask_epi8(_mm_and_si128(_mm_cmpgt_epi8(v, below), _mm_cmplt_epi8(v, above)));
        if (lanes != ALL_LANES) return i + static_cast<std::size_t>(std::countr_one(static_cast<unsigned>(lanes)));
    }
#endif
    while (i < cp437.size() && plain(static_cast<unsigned char>(cp437[i]))) ++i;
    return i;
}

std::size_t plain_run_except(std::string_view cp437, char a, char b)
{
    std::size_t i = 0;
#if defined(__SSE2__)
    constexpr std::size_t LANES = 16;
    const __m128i below = _mm_set1_epi8(static_cast<char>(FIRST_PLAIN - 1));
    const __m128i above = _mm_set1_epi8(static_cast<char>(LAST_PLAIN + 1));
    const __m128i first = _mm_set1_epi8(a), second = _mm_set1_epi8(b);
    for (; i + LANES <= cp437.size(); i += LANES) {
        __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(cp437.data() + i));
        __m128i plain = _mm_and_si128(_mm_cmpgt_epi8(v, below), _mm_cmplt_epi8(v, above));
        __m128i marked = _mm_or_si128(_mm_cmpeq_epi8(v, first), _mm_cmpeq_epi8(v, second));
        int lanes = _mm_movemask_epi8(_mm_andnot_si128(marked, plain));
        if (lanes != ALL_LANES) return i + static_cast<std::size_t>(std::countr_one(static_cast<unsigned>(lanes)));
    }
#endif
    for (; i < cp437.size(); ++i) {
        char c = cp437[i];
        if (!plain(static_cast<unsigned char>(c)) || c == a || c == b) break;
    }
    return i;
}

// Runs of plain ASCII, most of any answers file, are copied whole.
void append_utf8(std::string& out, std::string_view cp437)
{
    std::size_t i = 0;
    while (i < cp437.size()) {
        std::size_t run = plain_run(cp437.substr(i));
        out.append(cp437.data() + i, run);
        i += run;
        if (i < cp437.size()) pc::append_cp437_utf8(out, static_cast<std::uint8_t>(cp437[i++]));
    }
}

std::string to_utf8(std::string_view cp437)
{
    std::string out;
    out.reserve(cp437.size());
    append_utf8(out, cp437);
    return out;
}

bool from_utf8(std::string_view utf8, std::string& cp437)
{
    cp437.clear();
    pc::Utf8Decoder decoder;
    decoder.decode(reinterpret_cast<const std::uint8_t*>(utf8.data()), utf8.size(), cp437);
    // The decoder drops what it cannot take: only text that comes back as it went in was
    // taken whole.
    return !decoder.pending() && to_utf8(cp437) == utf8;
}

std::string folded(std::string_view cp437)
{
    std::string out(cp437);
    const auto& table = fold_table();
    for (char& c : out) c = static_cast<char>(table[static_cast<unsigned char>(c)]);
    return out;
}

bool contains_folded(std::string_view text, std::string_view needle)
{
    if (needle.empty()) return true;
    const auto& table = fold_table();
    auto same = [&table](char a, char b) {
        return table[static_cast<unsigned char>(a)] == static_cast<unsigned char>(b);
    };
    return std::search(text.begin(), text.end(), needle.begin(), needle.end(), same) != text.end();
}

std::string_view trim_blanks(std::string_view text)
{
    std::size_t first = text.find_first_not_of(' ');
    if (first == std::string_view::npos) return {};
    return text.substr(first, text.find_last_not_of(' ') - first + 1);
}

bool blank_text(std::string_view text)
{
    for (char c : text)
        if (c != ' ') return false;
    return true;
}

}  // namespace answers
