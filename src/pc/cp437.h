// cp437: the PC character set, as the screen shows it and the keyboard types it.
//
// Every byte of video memory is a glyph, control codes included (01h is a smiling face,
// 1Ah an arrow), so the screen shows all 256 as their Unicode counterparts; 00h shows as
// a blank. The keyboard goes the other way for characters that a host terminal sends
// in UTF-8.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace pc {

// The character that a screen cell of code c shows.
char32_t cp437_to_unicode(std::uint8_t c);
// Appends the UTF-8 form of that character.
void append_cp437_utf8(std::string& out, std::uint8_t c);
// The CP437 code of a character typed at a terminal: itself for ASCII, the code from
// 80h up for the characters of the upper half; -1 for one the PC cannot type.
int unicode_to_cp437(char32_t ch);
// A program's CP437 text as a terminal shows it in UTF-8, for a message on the host: the
// upper half as its characters, colour sequences (ESC [ ... letter) and other control codes
// left out.
std::string cp437_plain_text(std::string_view cp437);

}  // namespace pc
