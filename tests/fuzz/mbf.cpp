// Any bytes as MBF singles and doubles and as the kit's 6-byte real: every conversion is
// defined, the text forms keep their capacities, and the codec gives back the bytes of every
// value it reads exactly (every single, and a double whose lowest three bits are zero).
#include "formats/mbf.h"

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "kit/util/mbf.h"
#include "kit/util/numbers.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    std::uint8_t bytes[10] = {};
    std::memcpy(bytes, data, size < sizeof bytes ? size : sizeof bytes);

    Real6 single = mbf_single_to_real(bytes);
    double value = real6_to_double(single);
    if (!std::isfinite(value)) std::abort();
    std::int32_t whole = mbf_single_to_long(bytes);
    if (whole != 0 && static_cast<double>(whole) != std::trunc(value)) std::abort();
    if (mbf_single_str(bytes).length() > 10) std::abort();

    Real6 wide = mbf_double_to_real(bytes);
    double wide_value = std::trunc(real6_to_double(wide));
    // Outside the long range the conversion is a runtime error, which ends the run.
    if (wide_value >= -2147483648.0 && wide_value <= 2147483647.0) {
        if (mbf_double_to_long(bytes) != static_cast<std::int32_t>(wide_value)) std::abort();
    }

    // An exponent of 0 is zero whatever the mantissa, and goes back as zero bytes.
    constexpr std::uint8_t LOW_BITS_A_DOUBLE_LACKS = 0x07;
    if (bytes[3] != 0 && std::memcmp(formats::mbf_single(formats::mbf_single_value(bytes)).data(), bytes, 4) != 0)
        std::abort();
    if (bytes[7] != 0 && (bytes[0] & LOW_BITS_A_DOUBLE_LACKS) == 0 &&
        std::memcmp(formats::mbf_double(formats::mbf_double_value(bytes)).data(), bytes, 8) != 0)
        std::abort();

    int width = bytes[8];
    int decimals = static_cast<std::int8_t>(bytes[9]);
    if (real_str(wide, width, decimals).length() > 20) std::abort();
    return 0;
}
