// drop_lines: text drop files written line by line.
#include "formats/drop_lines.h"

namespace formats {

void put_line(std::vector<std::string>& lines, const Line& line, std::string_view text)
{
    if (line.number == 0) return;
    if (lines.size() < line.number) lines.resize(line.number);
    lines[line.index()] = text;
}

std::string crlf_lines(const std::vector<std::string>& lines)
{
    std::string out;
    for (const std::string& l : lines) {
        out += l;
        out += "\r\n";
    }
    return out;
}

}  // namespace formats
