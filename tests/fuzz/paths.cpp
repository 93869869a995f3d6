// Any bytes as DOS names and wildcard patterns: the path helpers keep their capacities and the
// matcher always ends.
#include "kit/util/paths.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    std::string_view all(reinterpret_cast<const char*>(data), size);
    // The first byte splits the input into a pattern and a name.
    std::size_t cut = size ? data[0] % 16 : 0;
    std::string_view rest = all.substr(size ? 1 : 0);
    std::string_view pattern = rest.substr(0, cut);
    std::string_view name = rest.substr(cut < rest.size() ? cut : rest.size());

    BoundedString<255> n(name);
    wildcard_match(BoundedString<13>(pattern), n);
    if (!wildcard_match("*.*", n)) std::abort();
    if (strip_path(n).length() > 50) std::abort();
    if (dir_part(n).length() > 50) std::abort();
    path_join(BoundedString<255>(pattern), n);
    concat_path(BoundedString<255>(pattern), n, BoundedString<255>(all));
    return 0;
}
