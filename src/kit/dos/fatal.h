// The single way out after an error: tell the caller and the sysop, append to "$door.err",
// release the serial port, exit with 99. Also the hooks that route runtime errors here.
//
//   hooks ........... install_error_hooks
//   the way out ..... fatal_exit, fatal_error, fatal_open_error, runtime_error
//   the pause ....... delay_prompt
//   input errors .... count_input_error
//
// The way out never writes the user record or PCBOARD.SYS back: the BBS finds both as they
// were when the door started.
#pragma once

#include <cstdint>

#include "kit/util/bounded_string.h"

// Called at the start of init_door: Ctrl-C and Ctrl-Break do nothing from now on, and the kit's
// exit handler and run-time error hook are installed, so an escaped exception, a fault or a
// runtime_error ends on the fatal path as "Runtime error: <code> PC=ssss:oooo".
void install_error_hooks();
// Expands the message's macros; appends the "@SYSDATE@ @SYSTIME@ ($NODE$) @USER@ in <door>
// <version>" header and the message (one blank before it) to "$door.err" (skipped, both
// lines, when it cannot be opened or written whole); shows the header on the local console
// and the message to caller and sysop and in the caller log; tells a remote caller "Fatal Error!  Returning to system...";
// closes the serial port and the file-out copy; runs delay_prompt; exits with code 99. A
// second fatal error on the way out exits with 99 at once.
[[noreturn]] void fatal_exit(const BoundedString<255>& message);
// Two bells on the local console, then fatal_exit of "Error: " + message.
[[noreturn]] void fatal_error(const BoundedString<255>& message);
// fatal_error of "[$5W$] Can't open: $3$": the code and the current DOS file name.
[[noreturn]] void fatal_open_error(std::uint16_t code);
// The same, naming `name` instead of the latest DOS file name.
[[noreturn]] void fatal_open_error(std::uint16_t code, const BoundedString<128>& name);
// "(15 second delay) Press (Enter): " and two bells on the local console, then a wait of up
// to 15 seconds that a local key ends early (the key is left unread). On the fatal path the
// 15 seconds count from its start: its waits (output still going to the caller, then this
// pause) all end within them.
void delay_prompt();
// True on the fatal path once its 15 seconds are (all but) used up: output still waiting for
// the line is then given up.
bool fatal_wait_over();
// Counts one invalid input against limit; when the count reaches it, shows and logs "Excessive
// Input Errors!" and sets forced_logoff (the count is not reset then). A limit below 1 resets
// the count and does nothing else.
void count_input_error(std::int16_t limit);
// A runtime error raised by the kit itself (an I/O error in a text file, heap exhaustion, an
// MBF value out of range): "Runtime error: <code> PC=0000:0000" on the fatal path.
[[noreturn]] void runtime_error(std::uint16_t code);
