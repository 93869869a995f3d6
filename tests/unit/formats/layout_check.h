// For the layout tests: a file's bytes written out by hand from its document, and the value
// each field holds there. check_reads reads every field back from the hand-written image;
// check_writes writes every value into a blank image and expects the hand-written bytes;
// check_layout holds the table itself to its shape.
#pragma once

#include <gtest/gtest.h>

#include <initializer_list>
#include <span>
#include <string>

#include "formats/field.h"

namespace fixtures {

// Bytes given by their codes: bytes({0x2C, 0x01}).
inline std::string bytes(std::initializer_list<int> codes)
{
    std::string s;
    for (int c : codes) s += static_cast<char>(c);
    return s;
}

// What a field holds: its text (TEXT without its padding, ZTEXT) or its number (every other
// kind).
struct FieldValue {
    formats::Field field;
    std::string text;
    double number = 0;
};

inline double number_of(formats::ConstImage image, const formats::Field& f)
{
    using formats::Kind;
    switch (f.kind) {
    case Kind::UINT8: return formats::byte_at(image, f);
    case Kind::INT16: return formats::int16_at(image, f);
    case Kind::UINT16: return formats::uint16_at(image, f);
    case Kind::UINT32: return formats::uint32_at(image, f);
    case Kind::MBF_DOUBLE: return formats::mbf_double_at(image, f);
    default: return 0;
    }
}

inline void check_reads(const std::string& image, std::span<const FieldValue> values)
{
    for (const FieldValue& v : values) {
        SCOPED_TRACE(v.field.name);
        if (v.field.kind == formats::Kind::TEXT) EXPECT_EQ(formats::trimmed_text_at(image, v.field), v.text);
        else if (v.field.kind == formats::Kind::ZTEXT) EXPECT_EQ(formats::ztext_at(image, v.field), v.text);
        else EXPECT_EQ(number_of(image, v.field), v.number);
    }
}

// `blank` is the image before any field is written: what the unnamed bytes hold.
inline void check_writes(std::string blank, const std::string& expected, std::span<const FieldValue> values)
{
    using formats::Kind;
    for (const FieldValue& v : values) {
        const formats::Field& f = v.field;
        auto n = static_cast<std::int64_t>(v.number);
        switch (f.kind) {
        case Kind::TEXT: formats::put_text(blank, f, v.text); break;
        case Kind::ZTEXT: formats::put_ztext(blank, f, v.text); break;
        case Kind::UINT8: formats::put_byte(blank, f, static_cast<std::uint32_t>(n)); break;
        case Kind::INT16:
        case Kind::UINT16: formats::put_int16(blank, f, static_cast<std::int32_t>(n)); break;
        case Kind::UINT32: formats::put_uint32(blank, f, static_cast<std::uint32_t>(n)); break;
        case Kind::MBF_DOUBLE: formats::put_mbf_double(blank, f, v.number); break;
        }
    }
    ASSERT_EQ(blank.size(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i) EXPECT_EQ(blank[i], expected[i]) << "byte " << i;
}

// The bytes a field of each kind takes.
inline std::size_t kind_width(formats::Kind kind)
{
    using formats::Kind;
    switch (kind) {
    case Kind::UINT8: return 1;
    case Kind::INT16:
    case Kind::UINT16: return 2;
    case Kind::UINT32: return 4;
    case Kind::MBF_DOUBLE: return 8;
    default: return 0;  // texts take any width
    }
}

// The fields in the order of the file, none overlapping the one before, all inside `size`, each
// number as wide as its kind, and each among the values the test gives.
inline void check_layout(std::span<const formats::Field> fields, std::size_t size, std::span<const FieldValue> values)
{
    std::size_t end = 0;
    for (const formats::Field& f : fields) {
        SCOPED_TRACE(f.name);
        EXPECT_GE(f.offset, end) << "overlaps the field before it";
        EXPECT_LE(f.end(), size);
        EXPECT_GT(f.width, 0);
        if (kind_width(f.kind) != 0) {
            EXPECT_EQ(f.width, kind_width(f.kind));
        }
        end = f.end();
        bool given = false;
        for (const FieldValue& v : values) given = given || std::string(v.field.name) == f.name;
        EXPECT_TRUE(given) << "no value in the hand-written image's table";
    }
}

}  // namespace fixtures
