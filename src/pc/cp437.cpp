// cp437: the table of the PC character set and its UTF-8 forms.
#include "pc/cp437.h"

#include <array>
#include <cctype>

namespace pc {

namespace {

// Code 00h-1Fh and 7Fh-FFh; 20h-7Eh are ASCII. 00h is the blank glyph.
// clang-format off
constexpr char32_t LOW[32] = {
    0x0020, 0x263A, 0x263B, 0x2665, 0x2666, 0x2663, 0x2660, 0x2022,
    0x25D8, 0x25CB, 0x25D9, 0x2642, 0x2640, 0x266A, 0x266B, 0x263C,
    0x25BA, 0x25C4, 0x2195, 0x203C, 0x00B6, 0x00A7, 0x25AC, 0x21A8,
    0x2191, 0x2193, 0x2192, 0x2190, 0x221F, 0x2194, 0x25B2, 0x25BC,
};
// Indexed by code less 80h, so 80h is entry 0 and FFh entry 127. unicode_to_cp437 searches the
// same table backwards, so an edit here changes both directions.
constexpr char32_t HIGH[128] = {
    0x00C7, 0x00FC, 0x00E9, 0x00E2, 0x00E4, 0x00E0, 0x00E5, 0x00E7,
    0x00EA, 0x00EB, 0x00E8, 0x00EF, 0x00EE, 0x00EC, 0x00C4, 0x00C5,
    0x00C9, 0x00E6, 0x00C6, 0x00F4, 0x00F6, 0x00F2, 0x00FB, 0x00F9,
    0x00FF, 0x00D6, 0x00DC, 0x00A2, 0x00A3, 0x00A5, 0x20A7, 0x0192,
    0x00E1, 0x00ED, 0x00F3, 0x00FA, 0x00F1, 0x00D1, 0x00AA, 0x00BA,
    0x00BF, 0x2310, 0x00AC, 0x00BD, 0x00BC, 0x00A1, 0x00AB, 0x00BB,
    0x2591, 0x2592, 0x2593, 0x2502, 0x2524, 0x2561, 0x2562, 0x2556,
    0x2555, 0x2563, 0x2551, 0x2557, 0x255D, 0x255C, 0x255B, 0x2510,
    0x2514, 0x2534, 0x252C, 0x251C, 0x2500, 0x253C, 0x255E, 0x255F,
    0x255A, 0x2554, 0x2569, 0x2566, 0x2560, 0x2550, 0x256C, 0x2567,
    0x2568, 0x2564, 0x2565, 0x2559, 0x2558, 0x2552, 0x2553, 0x256B,
    0x256A, 0x2518, 0x250C, 0x2588, 0x2584, 0x258C, 0x2590, 0x2580,
    0x03B1, 0x00DF, 0x0393, 0x03C0, 0x03A3, 0x03C3, 0x00B5, 0x03C4,
    0x03A6, 0x0398, 0x03A9, 0x03B4, 0x221E, 0x03C6, 0x03B5, 0x2229,
    0x2261, 0x00B1, 0x2265, 0x2264, 0x2320, 0x2321, 0x00F7, 0x2248,
    0x00B0, 0x2219, 0x00B7, 0x221A, 0x207F, 0x00B2, 0x25A0, 0x00A0,
};
// clang-format on

struct Utf8 {
    // How many of the bytes count; the array is not a terminated string, so readers must go by
    // this length.
    std::uint8_t len = 0;
    char bytes[4] = {};
};

// The painter appends a glyph per changed cell, so the UTF-8 forms are made once.
std::array<Utf8, 256> make_utf8_table()
{
    std::array<Utf8, 256> table{};
    for (int c = 0; c < 256; ++c) {
        char32_t u = cp437_to_unicode(static_cast<std::uint8_t>(c));
        Utf8& e = table[static_cast<std::size_t>(c)];
        // No table entry lies above FFFFh, so three bytes are enough and there is no four-byte
        // case.
        if (u < 0x80) {
            e.bytes[0] = static_cast<char>(u);
            e.len = 1;
        } else if (u < 0x800) {
            // Code 82h is U+00E9: its top bits give C3h, its low six bits A9h.
            e.bytes[0] = static_cast<char>(0xC0 | (u >> 6));
            e.bytes[1] = static_cast<char>(0x80 | (u & 0x3F));
            e.len = 2;
        } else {
            // Code DBh is U+2588, split 4, 6 and 6 bits: E2h, 96h, 88h.
            e.bytes[0] = static_cast<char>(0xE0 | (u >> 12));
            e.bytes[1] = static_cast<char>(0x80 | ((u >> 6) & 0x3F));
            e.bytes[2] = static_cast<char>(0x80 | (u & 0x3F));
            e.len = 3;
        }
    }
    return table;
}

const std::array<Utf8, 256>& utf8_table()
{
    // Built on the first call and kept, so a caller running during static initialisation finds it
    // complete too.
    static const std::array<Utf8, 256> table = make_utf8_table();
    return table;
}

}  // namespace

char32_t cp437_to_unicode(std::uint8_t c)
{
    if (c < 0x20) return LOW[c];
    if (c < 0x7F) return c;
    // 7Fh lies in neither table and must be caught before the subtraction below, which would give
    // index -1.
    if (c == 0x7F) return 0x2302;
    return HIGH[c - 0x80];
}

void append_cp437_utf8(std::string& out, std::uint8_t c)
{
    const Utf8& e = utf8_table()[c];
    out.append(e.bytes, e.len);
}

int unicode_to_cp437(char32_t ch)
{
    // Control codes pass as themselves, and the glyphs of LOW are not searched: U+263A answers -1,
    // not 01h.
    if (ch < 0x80) return static_cast<int>(ch);
    for (int i = 0; i < 128; ++i)
        if (HIGH[i] == ch) return 0x80 + i;
    return -1;
}

std::string cp437_plain_text(std::string_view cp437)
{
    constexpr char ESC = 0x1B;
    std::string out;
    for (std::size_t i = 0; i < cp437.size(); ++i) {
        // Unsigned, since a plain char may be negative and upper-half codes would then pass for
        // control codes.
        auto c = static_cast<unsigned char>(cp437[i]);
        if (c == ESC) {
            if (i + 1 < cp437.size() && cp437[i + 1] == '[') {
                // Steps past the bracket and stops on the letter, which the for loop's own
                // increment then skips: ESC [1;31mHi leaves Hi. A sequence cut off before its
                // letter takes the rest of the text with it.
                i += 2;
                while (i < cp437.size() && !std::isalpha(static_cast<unsigned char>(cp437[i]))) ++i;
            }
            // An ESC without a bracket drops only itself; the character after it is kept.
            continue;
        }
        // Line feeds, carriage returns and tabs go as well, so lines run together.
        if (c < 0x20 || c == 0x7F) continue;
        if (c < 0x80) out += static_cast<char>(c);
        else append_cp437_utf8(out, c);
    }
    return out;
}

}  // namespace pc
