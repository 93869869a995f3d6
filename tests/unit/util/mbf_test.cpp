// MBF reals from the BBS files: the byte moves to the 6-byte real, the integer conversions and
// the real as text.
#include <gtest/gtest.h>

#include <string>

#include "fixtures/door_test.h"
#include "kit/door_state.h"
#include "kit/lifecycle/startup.h"
#include "kit/util/mbf.h"
#include "pc/boot.h"
#include "pc/clock.h"

namespace {

// Feeds raw MBF bytes to the converters and compares the 6-byte real, the whole number and the
// text that come out. In both MBF sizes the exponent is the last byte and the sign is the top bit
// of the byte before it; the 6-byte real has its exponent first. The conversions treat fractions
// and range limits differently, so the tables put values on both sides of each limit.
struct Single {
    std::uint8_t b[4];
};
struct Double {
    std::uint8_t b[8];
};

// An exponent byte of 81h stands for 2^0 and the leading 1 of the mantissa is implied. In 00 00 48
// 87 the exponent gives 2^6 = 64 and 48h adds 72/128, so the value is 1.5625 * 64 = 100.
TEST(Mbf, SinglesConvert)
{
    struct Case {
        Single s;
        double value;
        // Cut towards zero, so 0.5 gives 0 and -1234.5 gives -1234.
        std::int32_t whole;
        // Rounded with halves away from zero, so 0.5 gives 1 and -1234.5 gives -1235.
        const char* text;
    } cases[] = {
        {{{0x00, 0x00, 0x00, 0x81}}, 1.0, 1, "1"},
        {{{0x00, 0x00, 0x80, 0x81}}, -1.0, -1, "-1"},
        {{{0x00, 0x00, 0x00, 0x80}}, 0.5, 0, "1"},
        {{{0x00, 0x00, 0x48, 0x87}}, 100.0, 100, "100"},
        {{{0x00, 0x50, 0x9A, 0x8B}}, -1234.5, -1234, "-1235"},
        {{{0x80, 0x4F, 0x43, 0x91}}, 99999.0, 99999, "99999"},
        {{{0x12, 0x34, 0x56, 0x00}}, 0.0, 0, "0"},  // exponent 0 is zero, whatever the mantissa
        {{{0xCD, 0xCC, 0xCC, 0x7F}}, -0.4000000059604645, 0, "0"},
        {{{0xFF, 0xFF, 0x7F, 0x9F}}, 2147483520.0, 2147483520, "2147483520"},
        {{{0x00, 0x00, 0x00, 0xA0}}, 2147483648.0, 0, "2147483648"},             // above the range: 0
        {{{0xFF, 0xFF, 0xFF, 0x9F}}, -2147483520.0, -2147483520, "-214748352"},  // cut to 10
        {{{0x00, 0x00, 0x80, 0xA0}}, -2147483648.0, 0, "-214748364"},            // below the range: 0
    };
    for (const Case& c : cases) {
        Real6 r = mbf_single_to_real(c.s.b);
        EXPECT_EQ(r.bytes[0], c.s.b[3]);
        // A single has three mantissa bytes and the real has five, so the two lowest are filled
        // with zero.
        EXPECT_EQ(r.bytes[1], 0);
        EXPECT_EQ(r.bytes[2], 0);
        EXPECT_DOUBLE_EQ(real6_to_double(r), c.value) << c.value;
        EXPECT_EQ(mbf_single_to_long(c.s.b), c.whole) << c.value;
        EXPECT_EQ(mbf_single_str(c.s.b), c.text) << c.value;
    }
}

TEST(Mbf, DoublesLoseTheirTwoLowestMantissaBytes)
{
    Double tiny_fraction = {{0x20, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x81}};  // 1 + 2^-50
    Real6 r = mbf_double_to_real(tiny_fraction.b);
    EXPECT_EQ(real6_to_double(r), 1.0);
    Double b = {{0x11, 0x22, 0x33, 0x44, 0x55, 0x66, 0x77, 0x88}};
    r = mbf_double_to_real(b.b);
    EXPECT_EQ(r.bytes[0], 0x88);
    // The lowest byte kept is the third of the double; 11h and 22h are gone.
    EXPECT_EQ(r.bytes[1], 0x33);
    EXPECT_EQ(r.bytes[5], 0x77);

    struct Case {
        Double d;
        // -2^31 is accepted here, while the conversion from a single answers 0 for it. It is
        // written as -2147483647 - 1 because 2147483648 does not fit an int.
        std::int32_t whole;
    } cases[] = {
        {{{0x00, 0x00, 0x00, 0xA0, 0xA2, 0x79, 0x6B, 0x9B}}, 123456789},
        {{{0xD0, 0xCC, 0xCC, 0xCC, 0xCC, 0xCC, 0xEC, 0x82}}, -3},  // -3.7 towards zero
        {{{0x00, 0x00, 0x00, 0xFE, 0xFF, 0xFF, 0x7F, 0x9F}}, 2147483647},
        {{{0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x80, 0xA0}}, -2147483647 - 1},
        {{{0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00}}, 0},
    };
    for (const Case& c : cases) EXPECT_EQ(mbf_double_to_long(c.d.b), c.whole);
}

TEST(Mbf, RealStrRoundsAndRightJustifies)
{
    Real6 r;
    // 1234.5: exponent 10 + 129 and the mantissa bytes of the single 00 50 1A 8B.
    r.bytes[0] = 0x8B;
    r.bytes[4] = 0x50;
    r.bytes[5] = 0x1A;
    EXPECT_EQ(real_str(r, 0, 0), "1235");
    // The text 1234.50 has seven characters, so one blank goes in front to fill the width of 8.
    EXPECT_EQ(real_str(r, 8, 2), " 1234.50");
    r.bytes[5] |= 0x80;
    EXPECT_EQ(real_str(r, 0, 0), "-1235");
    EXPECT_EQ(real_str(Real6{}, 3, 0), "  0");
}

TEST(Mbf, DoubleOutsideTheLongRangeIsARuntimeError)
{
    fixtures::TempDrive drive("kit_mbf");
    fixtures::boot_door(drive.dir());
    install_kit_hooks();
    pc::set_clock_step(100);
    door.life.local_call = true;
    // Exponent A0h is 31 above 81h, so this is +2^31, one more than the largest long.
    Double two_to_31 = {{0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0xA0}};
    fixtures::expect_fatal(
        drive, [&] { mbf_double_to_long(two_to_31.b); }, " Runtime error: 207 PC=0000:0000\r\n");
}

}  // namespace
