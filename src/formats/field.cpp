// field: little-endian numbers, padded texts and MBF reals at a field of a byte image.
#include "formats/field.h"

#include <algorithm>

#include "formats/mbf.h"

namespace formats {

namespace {

// Moves single values between a byte image and C++ types, given a field's offset. Integer readers
// and writers all pass through number_at and put_number, which take their byte count from the
// calling function; text ones rest on text_at and put_padded, which use the field's width. The
// field's kind is not consulted, so the caller must pick the function that matches it. Nothing is
// kept between calls.
constexpr int BYTE_BITS = 8;
constexpr char PAD = ' ';
constexpr char NUL = '\0';

// The field's value as an unsigned little-endian number of `bytes` bytes; 0 beyond the end.
std::uint32_t number_at(ConstImage image, const Field& f, std::size_t bytes)
{
    // The sum is made in size_t, so a 16-bit offset near its top cannot wrap past this test.
    if (f.offset + bytes > image.size()) return 0;
    std::uint32_t v = 0;
    // From the highest byte down: bytes 34 12 give 0x12, then 0x1234.
    for (std::size_t i = bytes; i-- > 0;) v = (v << BYTE_BITS) | image.data()[f.offset + i];
    return v;
}

void put_number(Image image, const Field& f, std::uint32_t value, std::size_t bytes)
{
    if (f.offset + bytes > image.size()) return;
    for (std::size_t i = 0; i < bytes; ++i)
        image.data()[f.offset + i] = static_cast<std::uint8_t>(value >> (BYTE_BITS * i));
}

// At most `room` characters come from the text; the rest of the width is `pad`.
void put_padded(Image image, const Field& f, std::string_view text, std::size_t room, char pad)
{
    // All or nothing, unlike text_at, which returns the part that fits.
    if (!image.holds(f)) return;
    for (std::size_t i = 0; i < f.width; ++i)
        image.data()[f.offset + i] = static_cast<std::uint8_t>(i < room && i < text.size() ? text[i] : pad);
}

// Trailing blanks and control characters, codes 0 to 32, removed.
std::string_view trim_right(std::string_view s)
{
    while (!s.empty() && static_cast<unsigned char>(s.back()) <= PAD) s.remove_suffix(1);
    return s;
}

}  // namespace

std::uint8_t byte_at(ConstImage image, const Field& f) { return static_cast<std::uint8_t>(number_at(image, f, 1)); }

char char_at(ConstImage image, const Field& f) { return static_cast<char>(byte_at(image, f)); }

// The cast restores the sign: bytes FF FF read as 65535, then -1.
std::int16_t int16_at(ConstImage image, const Field& f) { return static_cast<std::int16_t>(uint16_at(image, f)); }

std::uint16_t uint16_at(ConstImage image, const Field& f) { return static_cast<std::uint16_t>(number_at(image, f, 2)); }

std::uint32_t uint32_at(ConstImage image, const Field& f) { return number_at(image, f, 4); }

std::string_view text_at(ConstImage image, const Field& f)
{
    // Must come first: the subtraction below would wrap for an offset past the end.
    if (f.offset >= image.size()) return {};
    std::size_t n = std::min<std::size_t>(f.width, image.size() - f.offset);
    // A view into the image, not a copy: it lasts only as long as those bytes and shows later
    // writes to them.
    return {reinterpret_cast<const char*>(image.data() + f.offset), n};
}

std::string_view trimmed_text_at(ConstImage image, const Field& f) { return trim_right(text_at(image, f)); }

std::string_view ztext_at(ConstImage image, const Field& f)
{
    std::string_view s = text_at(image, f);
    // Without a NUL, find gives npos and substr keeps the whole field.
    s = s.substr(0, s.find(NUL));
    while (!s.empty() && s.back() == PAD) s.remove_suffix(1);
    return s;
}

double mbf_double_at(ConstImage image, const Field& f)
{
    if (f.offset + MBF_DOUBLE_SIZE > image.size()) return 0.0;
    return mbf_double_value(image.data() + f.offset);
}

void put_byte(Image image, const Field& f, std::uint32_t value) { put_number(image, f, value, 1); }

void put_int16(Image image, const Field& f, std::int32_t value)
{
    put_number(image, f, static_cast<std::uint32_t>(value), 2);
}

void put_uint32(Image image, const Field& f, std::uint32_t value) { put_number(image, f, value, 4); }

void put_text(Image image, const Field& f, std::string_view text) { put_padded(image, f, text, f.width, PAD); }

void put_ztext(Image image, const Field& f, std::string_view text)
{
    // One byte stays for the NUL: width 26 takes 25 characters.
    put_padded(image, f, text, f.width == 0 ? 0 : f.width - 1u, NUL);
}

void put_mbf_double(Image image, const Field& f, double value)
{
    if (f.offset + MBF_DOUBLE_SIZE > image.size()) return;
    auto bytes = mbf_double(value);
    for (std::size_t i = 0; i < bytes.size(); ++i) image.data()[f.offset + i] = bytes[i];
}

}  // namespace formats
