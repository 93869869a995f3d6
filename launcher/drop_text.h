// drop_text: the text drop files (DOOR32.SYS, DOOR.SYS) in lines, and the numbers and
// yes/no fields in them.
#pragma once

#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace launcher {

struct TextLine {
    std::string text;    // without its line end
    std::string ending;  // "\r\n", "\n", "\r" or "" for a last line without one
};

// The lines of a file as written: CR LF, LF or a lone CR each end one. A Ctrl-Z (the DOS
// end of file) and everything after it is left out.
std::vector<TextLine> split_lines(std::string_view file);
// The text of line n (from 1) of split_lines(file), without splitting the rest; "" when the
// file has fewer lines.
std::string line_of(std::string_view file, std::size_t n);
// The lines joined again, each with its own ending.
std::string join_lines(const std::vector<TextLine>& lines);
// The file with line n (from 1) replaced by text, for each entry; missing lines are added
// with the file's own line end (that of its last ended line), and everything else, a Ctrl-Z and what follows it
// included, stays byte for byte.
std::string with_lines(std::string_view file, const std::vector<std::pair<int, std::string>>& replace);

// The text with blanks and tabs at both ends removed.
std::string trim(std::string_view text);
// The text without its trailing blanks and control characters.
std::string trimmed_right(std::string_view text);

// The characters of a name the door's DOS calls take (a text file's name too).
constexpr std::size_t DOS_NAME_CHARS = 64;
// A name as the door's DOS calls take it from a line of its files: cut to the `keep`
// characters the door keeps of it, its trailing blanks and control characters removed, cut to
// DOS_NAME_CHARS and at a 0 byte.
std::string dos_name(std::string_view text, std::size_t keep);
// A whole decimal number (an optional sign, then digits; blanks around it allowed) within
// [low, high]. False for anything else.
bool parse_number(std::string_view text, long low, long high, long& value);
// The text as it may stand inside a one-line message (control characters as '?', cut).
std::string shown(std::string_view text);
std::string upper(std::string text);
std::string lower(std::string text);

// What is wrong with line n of a drop file: "line 8: " + what.
std::string line_error(int n, const std::string& what);
// ... when it is not a number in range: `line 8: security level "ten" is not a number from
// -32768 to 32767`.
std::string number_error(int n, const std::string& field, std::string_view text, long low, long high);

}  // namespace launcher
