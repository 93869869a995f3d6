// record_fields: the fields of the BBS's binary records (PCBOARD.SYS, USERS.SYS, the USERS
// record): little-endian numbers, blank-padded texts, two-digit date parts.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace launcher {

unsigned byte_at(std::string_view record, std::size_t off);
unsigned word_at(std::string_view record, std::size_t off);
int int16_at(std::string_view record, std::size_t off);
long dword_at(std::string_view record, std::size_t off);

void put_byte(std::string& record, std::size_t off, int value);
void put_word(std::string& record, std::size_t off, int value);
// The text cut or padded with blanks to exactly `width` bytes.
void put_text(std::string& record, std::size_t off, std::string_view text, std::size_t width);

// 0-99 as two digits ("07").
std::string two_digits(int n);

}  // namespace launcher
