// MBF reals both ways, against bytes worked out by hand from the format: an exponent byte with
// bias 129, the mantissa least significant byte first, the sign in its top bit.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <limits>

#include "formats/mbf.h"

namespace {

using Single = std::array<std::uint8_t, 4>;
using Double = std::array<std::uint8_t, 8>;

TEST(MbfCodec, SinglesBothWays)
{
    struct Case {
        Single bytes;
        double value;
    } cases[] = {
        {{0x00, 0x00, 0x00, 0x81}, 1.0},     {{0x00, 0x00, 0x80, 0x81}, -1.0},    {{0x00, 0x00, 0x00, 0x80}, 0.5},
        {{0x00, 0x00, 0x48, 0x87}, 100.0},  // 1.5625 x 2^6
        {{0x00, 0x50, 0x9A, 0x8B}, -1234.5}, {{0x80, 0x4F, 0x43, 0x91}, 99999.0}, {{0x00, 0x00, 0x00, 0x00}, 0.0},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(formats::mbf_single_value(c.bytes.data()), c.value);
        EXPECT_EQ(formats::mbf_single(c.value), c.bytes) << c.value;
    }
}

TEST(MbfCodec, DoublesBothWays)
{
    struct Case {
        Double bytes;
        double value;
    } cases[] = {
        {{0, 0, 0, 0, 0, 0, 0x40, 0x8B}, 1536.0},
        {{0, 0, 0, 0, 0, 0, 0x7A, 0x95}, 2048000.0},
        {{0x00, 0x00, 0x00, 0xA0, 0xA2, 0x79, 0x6B, 0x9B}, 123456789.0},
        // -3.7: a double's 52 fraction bits shifted up by 3 into the 55 of the format.
        {{0xD0, 0xCC, 0xCC, 0xCC, 0xCC, 0xCC, 0xEC, 0x82}, -3.7},
        {{0, 0, 0, 0, 0, 0, 0, 0}, 0.0},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(formats::mbf_double_value(c.bytes.data()), c.value);
        EXPECT_EQ(formats::mbf_double(c.value), c.bytes) << c.value;
    }
}

TEST(MbfCodec, DecodingTheEdges)
{
    // An exponent of 0 is zero, whatever the mantissa holds.
    Single zero_exponent = {0x12, 0x34, 0xD6, 0x00};
    EXPECT_EQ(formats::mbf_single_value(zero_exponent.data()), 0.0);
    // 1 + 2^-55 has more bits than a double: the nearest double is 1.
    Double finest = {0x01, 0, 0, 0, 0, 0, 0, 0x81};
    EXPECT_EQ(formats::mbf_double_value(finest.data()), 1.0);
    // The largest of each size.
    Single largest = {0xFF, 0xFF, 0x7F, 0xFF};
    EXPECT_EQ(formats::mbf_single_value(largest.data()), std::ldexp(2.0 - std::ldexp(1.0, -23), 126));
    // The kit's 6-byte real: exponent first, five mantissa bytes (1234.5).
    std::uint8_t mantissa5[5] = {0x00, 0x00, 0x00, 0x50, 0x1A};
    EXPECT_EQ(formats::real_value(0x8B, mantissa5, 5), 1234.5);
}

TEST(MbfCodec, EncodingRoundsAndClamps)
{
    const double inf = std::numeric_limits<double>::infinity();
    struct Case {
        const char* what;
        double value;
        Single bytes;
    } cases[] = {
        {"rounded to the nearest", 1.0 + 3 * std::ldexp(1.0, -25), {0x01, 0x00, 0x00, 0x81}},
        {"rounded up into the next power of two", 0.99999999, {0x00, 0x00, 0x00, 0x81}},
        {"too small: zero", std::ldexp(1.0, -140), {0, 0, 0, 0}},
        {"too large: the largest", 1e300, {0xFF, 0xFF, 0x7F, 0xFF}},
        {"minus infinity: the largest negative", -inf, {0xFF, 0xFF, 0xFF, 0xFF}},
        {"not a number: zero", std::nan(""), {0, 0, 0, 0}},
        {"minus zero: zero", -0.0, {0, 0, 0, 0}},
    };
    for (const Case& c : cases) EXPECT_EQ(formats::mbf_single(c.value), c.bytes) << c.what;
}

}  // namespace
