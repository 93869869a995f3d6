// READBAS's line splitter on bytes in memory.
#include "kit/util/line_split.h"

#include "kit/util/control_chars.h"

namespace {

constexpr std::size_t MAX_LINE_CHARS = 255;

}  // namespace

LineStep split_line_step(const std::uint8_t* bytes, std::size_t size, std::size_t room, BoundedString<255>& line)
{
    for (std::size_t i = 0; i < size; ++i) {
        char c = static_cast<char>(bytes[i]);
        if (c == LF) return {i + 1, true, false};
        if (c == CR) continue;
        if (c == CTRL_Z) return {i + 1, true, true};
        // Full: the rest of the line comes with the next read. A line end right here still
        // counts as this line's end (above), so a line of exactly the room does not leave an
        // empty line behind it.
        if (line.length() >= room) return {i, true, false};
        line += c;
    }
    return {size, false, false};
}

std::vector<std::string> readbas_lines(std::string_view file, std::size_t count)
{
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(file.data());
    std::vector<std::string> lines;
    std::size_t at = 0;
    while (lines.size() < count && at < file.size() && file[at] != CTRL_Z) {
        BoundedString<255> line;
        LineStep step = split_line_step(bytes + at, file.size() - at, MAX_LINE_CHARS, line);
        at += step.taken;
        // Nothing before a Ctrl-Z or before the end of the bytes: the end of the file.
        if (line.empty() && (step.at_mark || !step.ended)) break;
        lines.emplace_back(line.view());
    }
    return lines;
}
