// Any bytes as MBF singles and doubles and as the kit's 6-byte real: every conversion is
// defined, and the text forms keep their capacities.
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

    int width = bytes[8];
    int decimals = static_cast<std::int8_t>(bytes[9]);
    if (real_str(wide, width, decimals).length() > 20) std::abort();
    return 0;
}
