// drop_text: lines, numbers and printable texts of the text drop files.
#include "drop_text.h"

#include <algorithm>
#include <cctype>

#include "pc/line_setting.h"

namespace launcher {

std::vector<TextLine> split_lines(std::string_view file)
{
    std::size_t eof = file.find('\x1a');
    if (eof != std::string_view::npos) file = file.substr(0, eof);
    std::vector<TextLine> lines;
    std::size_t at = 0;
    while (at < file.size()) {
        std::size_t end = file.find_first_of("\r\n", at);
        if (end == std::string_view::npos) {
            lines.push_back({std::string(file.substr(at)), ""});
            break;
        }
        std::size_t next = end + 1;
        if (file[end] == '\r' && next < file.size() && file[next] == '\n') ++next;
        lines.push_back({std::string(file.substr(at, end - at)), std::string(file.substr(end, next - end))});
        at = next;
    }
    return lines;
}

std::string join_lines(const std::vector<TextLine>& lines)
{
    std::string out;
    for (const TextLine& l : lines) out += l.text + l.ending;
    return out;
}

std::string with_lines(std::string_view file, const std::vector<std::pair<int, std::string>>& replace)
{
    std::vector<TextLine> lines = split_lines(file);
    // Added lines end as the last line that has an end (so that a lone CR before them is
    // never read together with them as one CR LF).
    std::string ending = "\r\n";
    for (auto it = lines.rbegin(); it != lines.rend(); ++it) {
        if (it->ending.empty()) continue;
        ending = it->ending;
        break;
    }
    for (const auto& [n, text] : replace) {
        if (n < 1) continue;
        if (!lines.empty() && lines.back().ending.empty() && static_cast<int>(lines.size()) < n)
            lines.back().ending = ending;
        while (static_cast<int>(lines.size()) < n) lines.push_back({"", ending});
        lines[static_cast<std::size_t>(n - 1)].text = text;
    }
    std::size_t eof = file.find('\x1a');
    return join_lines(lines) + (eof == std::string_view::npos ? std::string() : std::string(file.substr(eof)));
}

std::string trim(std::string_view text)
{
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.remove_suffix(1);
    return std::string(text);
}

std::string trimmed_right(std::string_view text)
{
    while (!text.empty() && static_cast<unsigned char>(text.back()) <= ' ') text.remove_suffix(1);
    return std::string(text);
}

std::string dos_name(std::string_view text, std::size_t keep)
{
    std::string name = trimmed_right(text.substr(0, std::min(text.size(), keep)));
    if (name.size() > DOS_NAME_CHARS) name.resize(DOS_NAME_CHARS);
    std::size_t nul = name.find('\0');
    if (nul != std::string::npos) name.resize(nul);
    return name;
}

bool parse_number(std::string_view text, long low, long high, long& value)
{
    std::string t = trim(text);
    std::size_t i = 0;
    bool negative = false;
    if (i < t.size() && (t[i] == '-' || t[i] == '+')) negative = t[i++] == '-';
    if (i == t.size()) return false;
    long v = 0;
    for (; i < t.size(); ++i) {
        if (t[i] < '0' || t[i] > '9') return false;
        v = v * 10 + (t[i] - '0');
        if (v > 1'000'000'000L) return false;
    }
    if (negative) v = -v;
    if (v < low || v > high) return false;
    value = v;
    return true;
}

std::string shown(std::string_view text) { return pc::printable(text); }

std::string upper(std::string text)
{
    for (char& c : text) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return text;
}

std::string lower(std::string text)
{
    for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

std::string line_error(int n, const std::string& what) { return "line " + std::to_string(n) + ": " + what; }

std::string number_error(int n, const std::string& field, std::string_view text, long low, long high)
{
    return line_error(n, field + " \"" + shown(text) + "\" is not a number from " + std::to_string(low) + " to " +
                             std::to_string(high));
}

}  // namespace launcher
