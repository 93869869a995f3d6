// mbf: Microsoft Binary Format reals decoded to doubles and encoded from them.
#include "formats/mbf.h"

#include <cmath>

namespace formats {

namespace {

constexpr int BITS_PER_BYTE = 8;

// value = m x 2^exp with 0.5 <= m < 1 is the form 1.f x 2^(E - 129) with E = exp + 128.
constexpr int FREXP_TO_MBF_EXPONENT = MBF_EXPONENT_BIAS - 1;
constexpr int LARGEST_EXPONENT = 255;

template <std::size_t Bytes>
std::array<std::uint8_t, Bytes> encode(double value)
{
    constexpr int mantissa_bits = static_cast<int>(Bytes - 1) * BITS_PER_BYTE;
    std::array<std::uint8_t, Bytes> out{};
    if (value == 0 || std::isnan(value)) return out;
    int exp = 0;
    double m = std::frexp(std::fabs(value), &exp);
    auto mantissa = static_cast<std::uint64_t>(std::llround(std::ldexp(m, mantissa_bits)));
    if (mantissa >> mantissa_bits) {  // rounded up to the next power of two
        mantissa >>= 1;
        ++exp;
    }
    int e = exp + FREXP_TO_MBF_EXPONENT;
    if (e < 1) return out;
    if (e > LARGEST_EXPONENT || std::isinf(value)) {
        e = LARGEST_EXPONENT;
        mantissa = (std::uint64_t{1} << mantissa_bits) - 1;
    }
    const std::uint64_t sign_bit = std::uint64_t{1} << (mantissa_bits - 1);
    mantissa &= ~sign_bit;  // the leading 1 is implied; its place holds the sign
    if (value < 0) mantissa |= sign_bit;
    for (std::size_t i = 0; i + 1 < Bytes; ++i) out[i] = static_cast<std::uint8_t>(mantissa >> (BITS_PER_BYTE * i));
    out[Bytes - 1] = static_cast<std::uint8_t>(e);
    return out;
}

}  // namespace

double real_value(std::uint8_t exponent, const std::uint8_t* mantissa, std::size_t count)
{
    if (exponent == 0 || count == 0) return 0.0;
    const int fraction_bits = static_cast<int>(count) * BITS_PER_BYTE - 1;
    const std::uint64_t sign_bit = std::uint64_t{1} << fraction_bits;
    std::uint64_t bits = 0;
    for (std::size_t i = count; i-- > 0;) bits = (bits << BITS_PER_BYTE) | mantissa[i];
    bool negative = (bits & sign_bit) != 0;
    // The implied leading 1 takes the sign bit's place; one conversion rounds, if any does.
    double value = std::ldexp(static_cast<double>(bits | sign_bit), exponent - MBF_EXPONENT_BIAS - fraction_bits);
    return negative ? -value : value;
}

double mbf_single_value(const std::uint8_t* single4)
{
    return real_value(single4[MBF_SINGLE_SIZE - 1], single4, MBF_SINGLE_SIZE - 1);
}

double mbf_double_value(const std::uint8_t* double8)
{
    return real_value(double8[MBF_DOUBLE_SIZE - 1], double8, MBF_DOUBLE_SIZE - 1);
}

std::array<std::uint8_t, MBF_SINGLE_SIZE> mbf_single(double value) { return encode<MBF_SINGLE_SIZE>(value); }

std::array<std::uint8_t, MBF_DOUBLE_SIZE> mbf_double(double value) { return encode<MBF_DOUBLE_SIZE>(value); }

}  // namespace formats
