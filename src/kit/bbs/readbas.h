// READBAS: the reader of the BBS's line-oriented files. One file open at a time, read through
// an 8704-byte buffer from DOS memory. The end of the file reads as the single character 26.
#pragma once

#include <cstdint>

#include "kit/dos/text_file.h"
#include "kit/util/bounded_string.h"
#include "kit/util/heap_string.h"

constexpr char READBAS_EOF = 26;  // the end of the file reads as a line or token of just this
constexpr std::uint16_t READBAS_BUFFER_SIZE = 8704;

// The end-of-file line or token.
template <std::size_t N>
bool is_eof_line(const BoundedString<N>& s)
{
    return s.length() == 1 && s[0] == READBAS_EOF;
}

void openfile(const BoundedString<50>& name);
bool readbas_eof();
void closefile();
BoundedString<255> read_line(std::uint16_t n);
BoundedString<255> read_string_line(std::uint16_t n);
void strip_comment(BoundedString<255>& s);
std::int16_t read_int_line();
bool read_bool_line();
void read_text_line(HeapString& dest);
void skip_line();
void skip_lines(std::int16_t count);
BoundedString<255> read_token(std::uint16_t m);
BoundedString<65> read_path_token();
std::int16_t read_int_token();
void read_buffered_line(TextFile& f, BoundedString<255>& dest, std::uint16_t n);
