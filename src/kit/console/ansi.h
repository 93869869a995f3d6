// The ANSI interpreter under standard output: plain text to the console device, escape
// sequences to cursor moves, clears and colour changes. A sequence may span two writes.
#pragma once

#include <cstdint>
#include <string_view>

#include "kit/dos/text_file.h"

// Puts the interpreter in a text file's driver slots (standard output at start-up): its
// write and flush slots interpret, and reopening the file puts them back.
void ansi_install(TextFile& f);
// The open slot: installs the write, flush and close slots again; empties the buffer.
std::int16_t ansi_open(TextFile& f);
// The standard-output driver slot (write and flush): interprets the pending buffer.
std::int16_t ansi_flush(TextFile& f);
// Interprets text as if it had been written to standard output (tests, fuzzing).
void ansi_write(std::string_view text);
void ansi_execute(char letter);
void ansi_set_colour();

// The parser alone, without effects: a new sequence (all parameters 1, none stored yet),
// and one character of it; true when the character ended the sequence (a letter, which
// the caller then executes).
void ansi_begin_sequence();
bool ansi_parse_char(char ch);
