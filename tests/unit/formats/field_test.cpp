// The field readers and writers at the edges: numbers out of their range, texts too long or
// too short, NUL-terminated texts, and images too short for the field.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "formats/field.h"

namespace {

using formats::Field;
using formats::Kind;

constexpr Field WORD{"word", 1, 2, Kind::INT16};
constexpr Field LONG{"long", 3, 4, Kind::UINT32};
constexpr Field NAME{"name", 1, 5, Kind::TEXT};
constexpr Field ZNAME{"zname", 1, 5, Kind::ZTEXT};

TEST(Fields, NumbersAreLittleEndianAndCutToTheirWidth)
{
    std::string image(8, '.');
    formats::put_int16(image, WORD, 70000);  // 0x11170: the low 16 bits
    EXPECT_EQ(image.substr(1, 2), "\x70\x11");
    formats::put_int16(image, WORD, -2);
    EXPECT_EQ(formats::int16_at(image, WORD), -2);
    EXPECT_EQ(formats::uint16_at(image, WORD), 65534);
    formats::put_uint32(image, LONG, 0xA1B2C3D4);
    EXPECT_EQ(image.substr(3, 4), "\xD4\xC3\xB2\xA1");
    EXPECT_EQ(formats::uint32_at(image, LONG), 0xA1B2C3D4u);
    formats::put_byte(image, LONG, 0x1FF);
    EXPECT_EQ(formats::byte_at(image, LONG), 0xFF);

    std::uint8_t fixed[8] = {};  // the kit's images are arrays of bytes
    formats::put_int16(fixed, WORD, 0x1234);
    EXPECT_EQ(fixed[1], 0x34);
    EXPECT_EQ(fixed[2], 0x12);
}

TEST(Fields, TextsArePaddedOrCut)
{
    std::string image(8, '.');
    formats::put_text(image, NAME, "AB");
    EXPECT_EQ(image, ".AB   ..");
    EXPECT_EQ(formats::text_at(image, NAME), "AB   ");
    formats::put_text(image, NAME, "ABCDEFG");
    EXPECT_EQ(image, ".ABCDE..");
    image[4] = '\t';
    image[5] = ' ';
    EXPECT_EQ(formats::trimmed_text_at(image, NAME), "ABC");  // control characters go too

    formats::put_ztext(image, ZNAME, "ABCDEFG");  // room for the NUL
    EXPECT_EQ(image, std::string(".ABCD\0..", 8));
    EXPECT_EQ(formats::ztext_at(image, ZNAME), "ABCD");
    formats::put_ztext(image, ZNAME, "A ");
    EXPECT_EQ(formats::ztext_at(image, ZNAME), "A");
    image.replace(1, 5, "WXYZ ");  // full, with no NUL: the whole field, its blanks trimmed
    EXPECT_EQ(formats::ztext_at(image, ZNAME), "WXYZ");
}

TEST(Fields, AShortImageReadsAsZeroAndIsNotWrittenPast)
{
    std::string image = "..AB";
    EXPECT_EQ(formats::int16_at(image, Field{"end", 3, 2, Kind::INT16}), 0);  // one byte of two
    EXPECT_EQ(formats::uint32_at(image, LONG), 0u);
    EXPECT_EQ(formats::text_at(image, NAME), ".AB");
    EXPECT_EQ(formats::text_at(image, Field{"past", 9, 3, Kind::TEXT}), "");
    EXPECT_EQ(formats::mbf_double_at(image, Field{"real", 0, 8, Kind::MBF_DOUBLE}), 0.0);

    formats::put_int16(image, Field{"end", 3, 2, Kind::INT16}, 0x4141);
    formats::put_text(image, NAME, "XXXXX");
    formats::put_ztext(image, ZNAME, "X");
    formats::put_mbf_double(image, Field{"real", 0, 8, Kind::MBF_DOUBLE}, 1.0);
    EXPECT_EQ(image, "..AB");
}

}  // namespace
