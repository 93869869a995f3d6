// Host files for the board builders: writing a whole file, joining a path.
#pragma once

#include <string>
#include <string_view>

namespace board_files {

// Writes the bytes as the whole file (created or truncated); false when it cannot.
bool write_file(const std::string& path, std::string_view bytes);
// dir + "/" + name.
std::string host_path(const std::string& dir, std::string_view name);

}  // namespace board_files
