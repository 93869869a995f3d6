// Microsoft Binary Format reals and the kit's 6-byte real.
//
// All three share one layout idea: an exponent byte with bias 129 for a value 1.f x 2^(e-129)
// (0 meaning zero), a mantissa stored least significant byte first, and the sign in the top bit
// of the most significant mantissa byte (formats/mbf.h reads them all). The conversions to the
// 6-byte real only move bytes; a double (52 fraction bits) holds every 6-byte real (39 fraction
// bits) exactly.
#include "kit/util/mbf.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>

#include "formats/mbf.h"
#include "kit/util/reporting.h"
#include "pc/process.h"

namespace {

// The 6-byte real's exponent byte comes first, its five mantissa bytes after it.
constexpr std::size_t REAL6_MANTISSA_FIRST = 1;
constexpr std::size_t REAL6_MANTISSA_BYTES = 5;

// Drops the fraction, as the conversions to integers do.
double whole_part(const Real6& r) { return std::trunc(real6_to_double(r)); }

}  // namespace

double real6_to_double(const Real6& r)
{
    return formats::real_value(r.bytes[0], r.bytes + REAL6_MANTISSA_FIRST, REAL6_MANTISSA_BYTES);
}

BoundedString<20> real_str(const Real6& r, int width, int decimals)
{
    // A 6-byte real holds 11 or 12 significant digits; more decimals only show zeros.
    decimals = std::clamp(decimals, 0, 20);
    width = std::clamp(width, 0, 255);
    // Halves round away from zero, as the DOS runtime's real-to-text conversion does.
    double scale = std::pow(10.0, decimals);
    double value = std::round(real6_to_double(r) * scale) / scale;
    char text[80];
    std::snprintf(text, sizeof text, "%.*f", decimals, value);
    std::string s(text);
    // The nearest value with these decimals: a value that rounds to zero has no sign.
    if (s.front() == '-' && s.find_first_not_of("-0.") == std::string::npos) s.erase(0, 1);
    if (s.size() < static_cast<std::size_t>(width)) s.insert(0, static_cast<std::size_t>(width) - s.size(), ' ');
    return BoundedString<20>(s);
}

Real6 mbf_single_to_real(const std::uint8_t* single4)
{
    Real6 r;
    r.bytes[0] = single4[3];
    r.bytes[1] = 0;
    r.bytes[2] = 0;
    r.bytes[3] = single4[0];
    r.bytes[4] = single4[1];
    r.bytes[5] = single4[2];
    return r;
}

std::int32_t mbf_single_to_long(const std::uint8_t* single4)
{
    double value = whole_part(mbf_single_to_real(single4));
    if (value < -2147483646.0 || value > 2147483647.0) return 0;
    return static_cast<std::int32_t>(value);
}

BoundedString<10> mbf_single_str(const std::uint8_t* single4)
{
    return BoundedString<10>(real_str(mbf_single_to_real(single4), 0, 0).view());
}

// The two least significant mantissa bytes of the double do not fit the 6-byte real.
Real6 mbf_double_to_real(const std::uint8_t* double8)
{
    Real6 r;
    r.bytes[0] = double8[7];
    for (int i = 1; i <= 5; ++i) r.bytes[i] = double8[i + 1];
    return r;
}

std::int32_t mbf_double_to_long(const std::uint8_t* double8)
{
    double value = whole_part(mbf_double_to_real(double8));
    if (value < -2147483648.0 || value > 2147483647.0) runtime_error(pc::RUNTIME_INVALID_FLOAT);
    return static_cast<std::int32_t>(value);
}
