// The ANSI interpreter under standard output: plain text to the console device, escape
// sequences to cursor moves, clears and colour changes. A sequence may span two writes.
#pragma once

#include <cstdint>

#include "kit/dos/text_file.h"

// The standard-output driver slot (write and flush): interprets the pending buffer.
std::int16_t ansi_flush(TextFile& f);
// Interprets text as if it had been written to standard output (tests, fuzzing).
void ansi_write(std::string_view text);
void ansi_execute(char letter);
void ansi_set_colour();
