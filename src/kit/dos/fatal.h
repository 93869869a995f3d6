// The single way out after an error: tell the caller and the sysop, append to "$door.err",
// release the serial port, exit with 99. Also the hooks that route runtime errors here.
#pragma once

#include <cstdint>

#include "kit/util/bounded_string.h"

void install_error_hooks();
[[noreturn]] void fatal_exit(const BoundedString<255>& message);
[[noreturn]] void fatal_error(const BoundedString<255>& message);
[[noreturn]] void fatal_open_error(std::uint16_t code);
// The same, naming `name` instead of the latest DOS file name.
[[noreturn]] void fatal_open_error(std::uint16_t code, const BoundedString<128>& name);
void delay_prompt();
void count_input_error(std::int16_t limit);
// A runtime error raised by the kit itself (an I/O error in a text file, heap exhaustion, an
// MBF value out of range): "Runtime error: <code> PC=ssss:oooo" on the fatal path.
[[noreturn]] void runtime_error(std::uint16_t code);
