// The ANSI interpreter under standard output: plain text to the console device, escape
// sequences to cursor moves, clears and colour changes. A sequence may span two writes. The
// character after ESC is skipped unseen, numbers keep 8 bits, parameters past the tenth are
// dropped, any letter ends a sequence, and nothing is ever reported.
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
// Carries out one command letter with the parameters parsed: A-D move the cursor by the first,
// H and f to (second, first), s saves and u restores the position (these set cursor_moved);
// J clears the window whatever its parameter, K to the end of the line, m sets the colour.
// Any other letter does nothing.
void ansi_execute(char letter);
// An m command: each stored parameter in turn, 0 light grey on black, 1 bright, 5 blink,
// 30-37 foreground, 40-47 background; on a monochrome screen a background clears the
// foreground. Without parameters the attribute stays as it is.
void ansi_set_colour();

// The parser alone, without effects: a new sequence (all parameters 1, none stored yet),
// and one character of it; true when the character ended the sequence (a letter, which
// the caller then executes).
void ansi_begin_sequence();
bool ansi_parse_char(char ch);
