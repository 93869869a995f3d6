// field: one field of a BBS file's fixed layout (its name, offset, width and kind), and the
// readers and writers of such fields in a byte image. Every layout of formats/ is a list of
// these: pcboard_sys.h, users_record.h, users_sys.h. Numbers are little-endian.
//
// The readers and writers never reach outside the image they are given: a field that lies
// beyond its end (a short file) reads as zero or as the part of its text that is there, and
// writing one leaves the image as it is, so a short image keeps its length.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace formats {

// How a field's bytes hold its value.
enum class Kind : std::uint8_t {
    TEXT,        // characters, blank-padded to the width, no length byte
    ZTEXT,       // characters ended by a NUL inside the width, NULs after it
    UINT8,       // one unsigned byte
    INT16,       // 16-bit signed
    UINT16,      // 16-bit unsigned
    UINT32,      // 32-bit unsigned
    MBF_DOUBLE,  // an 8-byte Microsoft Binary Format real (mbf.h)
};

struct Field {
    const char* name;
    std::uint16_t offset;  // from the start of the image, counting from 0
    std::uint16_t width;   // in bytes
    Kind kind;

    constexpr std::size_t end() const { return std::size_t{offset} + width; }
};

// The bytes a reader looks at: a fixed array of the kit, or a file's bytes in a string.
class ConstImage {
public:
    constexpr ConstImage(const std::uint8_t* data, std::size_t size) : data_(data), size_(size) {}
    template <std::size_t N>
    constexpr ConstImage(const std::uint8_t (&bytes)[N]) : data_(bytes), size_(N)
    {}
    ConstImage(std::string_view bytes) : data_(reinterpret_cast<const std::uint8_t*>(bytes.data())), size_(bytes.size())
    {}
    ConstImage(const std::string& bytes) : ConstImage(std::string_view(bytes)) {}

    const std::uint8_t* data() const { return data_; }
    std::size_t size() const { return size_; }
    bool holds(const Field& f) const { return f.end() <= size_; }

private:
    const std::uint8_t* data_;
    std::size_t size_;
};

// The bytes a writer changes in place.
class Image {
public:
    constexpr Image(std::uint8_t* data, std::size_t size) : data_(data), size_(size) {}
    template <std::size_t N>
    constexpr Image(std::uint8_t (&bytes)[N]) : data_(bytes), size_(N)
    {}
    Image(std::string& bytes) : data_(reinterpret_cast<std::uint8_t*>(bytes.data())), size_(bytes.size()) {}

    std::uint8_t* data() const { return data_; }
    std::size_t size() const { return size_; }
    bool holds(const Field& f) const { return f.end() <= size_; }
    operator ConstImage() const { return {data_, size_}; }

private:
    std::uint8_t* data_;
    std::size_t size_;
};

// Readers. A number beyond the image's end is 0; a text is cut where the image ends.
std::uint8_t byte_at(ConstImage image, const Field& f);  // the field's first byte
char char_at(ConstImage image, const Field& f);          // the same, as a character
std::int16_t int16_at(ConstImage image, const Field& f);
std::uint16_t uint16_at(ConstImage image, const Field& f);
std::uint32_t uint32_at(ConstImage image, const Field& f);
// The field's bytes as they stand, all `width` of them.
std::string_view text_at(ConstImage image, const Field& f);
// The same without trailing blanks and control characters (codes 0 to 32).
std::string_view trimmed_text_at(ConstImage image, const Field& f);
// A NUL-terminated text: up to its NUL (a full field has none), trailing blanks removed.
std::string_view ztext_at(ConstImage image, const Field& f);
// An 8-byte MBF real's value (mbf_double_value, mbf.h); 0 beyond the end.
double mbf_double_at(ConstImage image, const Field& f);

// Writers. A field beyond the image's end is left out.
void put_byte(Image image, const Field& f, std::uint32_t value);  // the low 8 bits
void put_int16(Image image, const Field& f, std::int32_t value);  // the low 16 bits
void put_uint32(Image image, const Field& f, std::uint32_t value);
// The text cut or padded with blanks to exactly the field's width.
void put_text(Image image, const Field& f, std::string_view text);
// The text cut to leave room for its NUL, the rest of the field NULs.
void put_ztext(Image image, const Field& f, std::string_view text);
// The value as an 8-byte MBF real (mbf_double, mbf.h).
void put_mbf_double(Image image, const Field& f, double value);

}  // namespace formats
