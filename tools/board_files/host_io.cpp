/*
 * Writes whole binary files and joins host paths with a forward slash.
 */
#include "board_files/host_io.h"

#include <fstream>

namespace board_files {

bool write_file(const std::string& path, std::string_view bytes)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    // Closing flushes the buffered bytes, so a late write error still reaches the check below.
    out.close();
    return !out.fail();
}

std::string host_path(const std::string& dir, std::string_view name)
{
    std::string p = dir;
    // An empty directory gets no slash, which leaves the bare name.
    if (!p.empty() && p.back() != '/') p += '/';
    p += name;
    return p;
}

}  // namespace board_files
