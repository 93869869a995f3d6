// READBAS: the reader of the BBS's line-oriented files. One file open at a time, read through
// an 8704-byte buffer from DOS memory. The end of the file reads as the single character 26.
//
//   opening and closing .. openfile, readbas_eof, closefile
//   lines ................ read_line, read_string_line, strip_comment, read_int_line,
//                          read_bool_line, read_text_line, skip_line, skip_lines
//   tokens ............... read_token, read_path_token, read_int_token
//   the splitter ......... read_buffered_line
//
// Call openfile, test ok_flag, read, closefile. Reading past the end never fails: every read
// then gives the end-of-file line or token, numbers 0 and yes/no false. Sizes n count a length
// byte, as the kit's strings do: a size of n keeps n - 1 characters.
#pragma once

#include <cstdint>

#include "kit/dos/dos_state.h"
#include "kit/util/bounded_string.h"
#include "kit/util/control_chars.h"
#include "kit/util/heap_string.h"

constexpr char READBAS_EOF = CTRL_Z;  // the end of the file reads as a line or token of just this
constexpr std::uint16_t READBAS_BUFFER_SIZE = 8704;

// The end-of-file line or token.
template <std::size_t N>
bool is_eof_line(const BoundedString<N>& s)
{
    return s.length() == 1 && s[0] == READBAS_EOF;
}

// Opens the file for reading (shared, with the DOS layer's retries and reports) and sets
// ok_flag to whether it opened; an empty name only clears ok_flag. A file still open is closed
// first, after "?READBAS: openfile <name> during <old name>!" is shown and logged. The buffer
// comes from dos_getmem, which ends the run when DOS has none.
void openfile(const BoundedString<50>& name);
// True at the end of the file or at a Ctrl-Z (refilling the buffer when it is used up).
bool readbas_eof();
// Closes the file (a failed close is a runtime error) and gives the buffer back.
void closefile();
// The first n - 1 characters of the next line, untrimmed; the end-of-file line at the end. A
// line longer than 255 characters gives the rest at the next read.
BoundedString<255> read_line(std::uint16_t n);
// read_line, then strip_comment unless it is the end-of-file line.
BoundedString<255> read_string_line(std::uint16_t n);
// Removes leading characters up to code 32 and, when comment_char occurs, cuts the text there
// and removes the trailing blanks before it (without a comment, trailing blanks stay).
void strip_comment(BoundedString<255>& s);
// The first 9 characters of the next line as a signed number after leading blanks; 0 when
// anything else follows, a trailing blank included ("30 " reads as 0).
std::int16_t read_int_line();
// True when the next line begins with '-' (as in "-1") or 'Y' (a lower-case y is false).
bool read_bool_line();
// The first 254 characters of the next line, stored into dest with savestr (the old string
// is released).
void read_text_line(HeapString& dest);
// Reads the next line as read_string_line(255) into work_line, where some callers look at it.
void skip_line();
void skip_lines(std::int16_t count);  // count times skip_line; nothing for 0 or less
// The next comma-separated token of at most m characters: leading blanks skipped, and a
// comment_char where a token would begin skips the rest of its line. It ends at a comma, a CR
// (its LF is taken too) or the end; a lone LF does not end it. Characters beyond m replace
// the token's last one; blanks and tabs inside or after it stay.
BoundedString<255> read_token(std::uint16_t m);
// read_token(65), upper-cased, one trailing backslash removed.
BoundedString<65> read_path_token();
// The digits of read_token(10) as a number (digits_int: other characters ignored).
std::int16_t read_int_token();
// The line splitter, on any input stream's buffer: the next line, at most n - 1 characters,
// up to a LF (taken), CRs dropped; a Ctrl-Z ends the line; the end-of-file line when nothing
// is left. A longer line gives the rest at the next call.
void read_buffered_line(TextFile& f, BoundedString<255>& dest, std::uint16_t n);
