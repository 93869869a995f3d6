// cp437_text: the answers file's CP437 bytes as the sysop's tools want them: UTF-8 text (each
// byte the glyph the caller saw, so line drawing and accents come out as typed, and a control
// code shows as its glyph instead of acting on the sysop's terminal), and names compared
// without regard to case.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace answers {

// Appends the UTF-8 form of CP437 text.
void append_utf8(std::string& out, std::string_view cp437);
// The length of the text's first run of printable ASCII (blank to '~'), the codes that are
// the same in CP437 and UTF-8: text that is nothing else needs no converting.
std::size_t plain_run(std::string_view cp437);
// The same run, ended also by either of two plain characters a format must mark (a quote, a
// comma, a backslash): text that is nothing else goes out as it stands.
std::size_t plain_run_except(std::string_view cp437, char a, char b);
std::string to_utf8(std::string_view cp437);

// The CP437 form of UTF-8 text typed on the sysop's command line. False when the text is not
// well-formed UTF-8, or holds a control character or one that CP437 has no code for (a caller
// cannot have typed it).
bool from_utf8(std::string_view utf8, std::string& cp437);

// CP437 text with every letter in its small form: A-Z and the accented capitals CP437 has
// (Ç É Ä Å Æ Ö Ü Ñ) become a-z, ç é ä å æ ö ü ñ.
std::string folded(std::string_view cp437);
// True when `needle`, already folded, occurs in `text` without regard to case.
bool contains_folded(std::string_view text, std::string_view needle);

// The text without blanks at either end.
std::string_view trim_blanks(std::string_view text);
// True when the text is empty or nothing but blanks.
bool blank_text(std::string_view text);

}  // namespace answers
