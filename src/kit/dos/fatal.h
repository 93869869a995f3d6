// The single way out after an error: tell the caller and the sysop, append to "$door.err",
// release the serial port, exit with 99. Also the hooks that route runtime errors here.
//
//   hooks ........... install_error_hooks, FatalHooks
//   the way out ..... fatal_exit, fatal_error, fatal_open_error, fatal_runtime_error
//   the pause ....... delay_prompt, fatal_wait_over
//
// The way out never writes the user record or PCBOARD.SYS back: the BBS finds both as they
// were when the door started.
#pragma once

#include <cstdint>

#include "kit/util/bounded_string.h"

// What the way out needs of the layers above the DOS layer: the macros, the caller's output,
// the caller log, the serial port and the local keyboard. The kit's start-up points each at
// its function (install_kit_hooks); an entry left null is skipped (and no key is waiting).
struct FatalHooks {
    void (*expand_macros)(BoundedString<255>& text) = nullptr;
    void (*out_newline)() = nullptr;
    void (*out_line)(const BoundedString<255>& text) = nullptr;
    void (*display_and_log)(const BoundedString<128>& text, bool show) = nullptr;
    void (*com_close)() = nullptr;
    void (*close_file_out)() = nullptr;
    bool (*local_key_waiting)() = nullptr;
};
extern FatalHooks fatal_hooks;

// Called at the start of init_door: Ctrl-C and Ctrl-Break do nothing from now on, and the kit's
// exit handler and run-time error hook are installed, so an escaped exception, a fault or a
// runtime_error ends on the fatal path as "Runtime error: <code> PC=ssss:oooo".
void install_error_hooks();
// Expands the message's macros; appends the "@SYSDATE@ @SYSTIME@ ($NODE$) @USER@ in <door>
// <version>" header and the message (one blank before it) to "$door.err" (skipped, both
// lines, when it cannot be opened or written whole); shows the header on the local console
// and the message to caller and sysop and in the caller log; tells a remote caller "Fatal Error!  Returning to
// system..."; closes the serial port and the file-out copy; runs delay_prompt; exits with code 99. A second fatal error
// on the way out exits with 99 at once.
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
// A runtime error raised by the kit itself (an I/O error in a text file, heap exhaustion, an
// MBF value out of range): "Runtime error: <code> PC=0000:0000" on the fatal path. The kit's
// start-up makes it the hook behind runtime_error (util/reporting.h).
[[noreturn]] void fatal_runtime_error(std::uint16_t code);
