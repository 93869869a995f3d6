// drop_lines: one line of a text drop file's layout (its name, number and kind), and the
// writer of such files. The layouts: door_sys.h (DOOR.SYS) and door32_sys.h (DOOR32.SYS).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace formats {

// What a line holds.
enum class LineKind : std::uint8_t {
    NUMBER,    // a decimal number
    TEXT,      // any text
    YES_NO,    // "Y" or "N"
    DATE,      // MM/DD/YY
    TIME,      // HH:MM
    COM_PORT,  // "COMn:", COM0: when the caller is local
    GRAPHICS,  // "GR" ANSI, "NG" none, "7E" 7-bit
};

struct Line {
    const char* name;
    std::uint8_t number;  // counting from 1, as the layouts' documents do
    LineKind kind;

    constexpr std::size_t index() const { return number - 1u; }  // in a vector of lines
};

// Sets the text of `line` in `lines`, adding empty lines before it where there are fewer.
void put_line(std::vector<std::string>& lines, const Line& line, std::string_view text);
// The lines as a file, each ended with CR LF.
std::string crlf_lines(const std::vector<std::string>& lines);

}  // namespace formats
