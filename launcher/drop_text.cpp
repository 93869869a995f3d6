// drop_text: lines, numbers and printable texts of the text drop files.
#include "drop_text.h"

#include <algorithm>
#include <cctype>

#include "pc/line_setting.h"

namespace launcher {

namespace {

// The file up to its Ctrl-Z, the DOS end of file.
std::string_view before_eof(std::string_view file)
{
    std::size_t eof = file.find('\x1a');
    return eof == std::string_view::npos ? file : file.substr(0, eof);
}

// The line that starts at `at` (before the end of the file): its text and its ending; `at`
// moves past it.
void next_line(std::string_view file, std::size_t& at, std::string_view& text, std::string_view& ending)
{
    std::size_t end = file.find_first_of("\r\n", at);
    if (end == std::string_view::npos) end = file.size();
    std::size_t next = end == file.size() ? end : end + 1;
    if (end < file.size() && file[end] == '\r' && next < file.size() && file[next] == '\n') ++next;
    text = file.substr(at, end - at);
    ending = file.substr(end, next - end);
    at = next;
}

}  // namespace

std::vector<TextLine> split_lines(std::string_view file)
{
    file = before_eof(file);
    std::vector<TextLine> lines;
    std::size_t at = 0;
    std::string_view text, ending;
    while (at < file.size()) {
        next_line(file, at, text, ending);
        lines.push_back({std::string(text), std::string(ending)});
    }
    return lines;
}

std::string line_of(std::string_view file, std::size_t n)
{
    file = before_eof(file);
    std::size_t at = 0;
    std::string_view text, ending;
    for (std::size_t i = 1; at < file.size(); ++i) {
        next_line(file, at, text, ending);
        if (i == n) return std::string(text);
    }
    return {};
}

// Joining the untouched result of split_lines gives back the same bytes up to the Ctrl-Z, which
// with_lines builds on.
std::string join_lines(const std::vector<TextLine>& lines)
{
    std::string out;
    for (const TextLine& l : lines) out += l.text + l.ending;
    return out;
}

namespace {

// Room for the lines a node's copy of PCBOARD.DAT fills in or adds.
constexpr std::size_t DAT_GROWTH = 64;

// The text of the last entry for line n (from 1); null when none replaces it.
const std::string* replacement_of(const std::vector<std::pair<int, std::string>>& replace, int n)
{
    const std::string* text = nullptr;
    for (const auto& [line, with] : replace)
        if (line == n) text = &with;
    return text;
}

}  // namespace

// One pass over the file that copies the stretches between the lines it replaces whole, so
// that a PCBOARD.DAT of a few hundred lines costs a few copies, not a string for each line.
std::string with_lines(std::string_view file, const std::vector<std::pair<int, std::string>>& replace)
{
    std::size_t eof = file.find('\x1a');
    std::string_view text = file.substr(0, eof);
    int wanted = 0;
    for (const auto& entry : replace) wanted = std::max(wanted, entry.first);
    std::string out;
    out.reserve(file.size() + DAT_GROWTH);
    // Added lines end as the last line that has an end (so that a lone CR before them is
    // never read together with them as one CR LF).
    std::string_view ending = "\r\n";
    std::size_t copied = 0;  // text before this is in `out`
    int n = 0;
    for (std::size_t at = 0; at < text.size();) {
        ++n;
        std::size_t end = at;
        while (end < text.size() && text[end] != '\r' && text[end] != '\n') ++end;
        std::size_t next = end == text.size() ? end : end + 1;
        if (next < text.size() && text[end] == '\r' && text[next] == '\n') ++next;
        if (next > end) ending = text.substr(end, next - end);
        if (const std::string* with = replacement_of(replace, n)) {
            out.append(text.substr(copied, at - copied)).append(*with);
            copied = end;
        }
        at = next;
    }
    out.append(text.substr(copied));
    // A last line without an end gets one when lines follow it.
    if (n > 0 && n < wanted && text.back() != '\r' && text.back() != '\n') out.append(ending);
    for (++n; n <= wanted; ++n) {
        if (const std::string* with = replacement_of(replace, n)) out += *with;
        out += ending;
    }
    if (eof != std::string_view::npos) out += file.substr(eof);
    return out;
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

// `value` is written only on success, so a caller's default survives a refused text.
bool parse_number(std::string_view text, long low, long high, long& value)
{
    std::string t = trim(text);
    std::size_t i = 0;
    bool negative = false;
    if (i < t.size() && (t[i] == '-' || t[i] == '+')) negative = t[i++] == '-';
    // This refuses an empty text and a lone sign, which would otherwise pass as 0.
    if (i == t.size()) return false;
    long v = 0;
    for (; i < t.size(); ++i) {
        if (t[i] < '0' || t[i] > '9') return false;
        v = v * 10 + (t[i] - '0');
        // Checking after each digit stops a long run of digits before it can overflow. It also
        // means that a number beyond a billion is refused whatever `high` allows.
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
    // The cast to unsigned char is needed because toupper is undefined for negative values, which
    // bytes above 127 are where char is signed.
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
