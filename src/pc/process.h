// process: how the program ends and what surrounds it. The exit procedure chain, the
// run-time error hook for exceptions and faults, Ctrl-C and Ctrl-Break, termination
// signals, and the command interpreter for the sysop's DOS shell.
//
//   exit chain ....... add_exit_proc, terminate, exit_code, set_exit_report
//   run-time errors .. set_runtime_error_handler, RUNTIME_* codes
//   signals .......... ignore_break (SIGINT), SIGTERM/SIGHUP (at the delivery point),
//                      set_hang_up_handler (a signal while a caller is on is a hang-up)
//   shell ............ add_shell_hooks, run_command_interpreter
//
// Run-time error codes, as the language runtime of a DOS program numbers them:
//   200 division by zero ............ SIGFPE (integer or floating division)
//   203 heap overflow ............... std::bad_alloc escaped
//   201 range check ................. std::out_of_range or std::length_error escaped
//   204 invalid pointer operation ... any other escaped exception; SIGABRT (the C
//                                     library's heap checks abort on a bad pointer)
//   205 / 206 / 207 ................. SIGFPE floating overflow / underflow / invalid
//   215 arithmetic overflow ......... SIGFPE integer overflow
//   216 general protection fault .... SIGSEGV, SIGBUS, SIGILL
// The error address segment:offset is the faulting instruction's offset inside the
// program file (or shared library) that holds it: segment = bits 16-31, offset = bits
// 0-15. So "PC=0012:3456" is offset 0x123456, the same on every run whatever the load
// address, and `addr2line -e quizzel 0x123456` names the line. Escaped exceptions have
// no fault address and report 0000:0000.
//
// Faults run the handler on an alternate signal stack, so the kit's fatal path works
// even after a stack overflow; if the handler returns, the process ends with code 99.
// A fault inside the handler ends the process with code 99 at once.
//
// Host signals. A BBS ends a native door's call with SIGHUP (then SIGTERM, then SIGKILL),
// and may use SIGINT the same way; a Ctrl-C typed at a terminal in cooked mode (the
// console during the sysop's DOS shell, a BBS's pty before the door takes it raw) comes
// as a SIGINT from the kernel and is a key, never a hang-up. The handlers only note a
// signal; the next delivery point (cpu.h) acts on it:
//   - while a caller is on (the hang-up handler, which the serial ports register, finds
//     a line the door is using), the signal hangs that line up (Line::hang_up_by_host):
//     the door's own carrier watch then ends the call the orderly way, with its log
//     lines, exit report and write-back. Every later signal is noted and does nothing,
//     so a BBS that repeats the hang-up does not cut that short;
//   - otherwise SIGTERM and SIGHUP run the exit chain and end the process by the same
//     signal, so the terminals are given back as they were found; SIGINT is ignored
//     once ignore_break has been called.
// Every wait of the door reaches a delivery point within an idle timeout. SIGPIPE is
// ignored from boot on: a line that went away shows up as a failed write, as a dropped
// carrier does on a modem.
#pragma once

#include <cstdint>
#include <string_view>

namespace pc {

// The process's exit codes, each named here once. The program's: EXIT_ORDERLY after an
// orderly end, EXIT_FATAL after a fatal error, which is also how the machine ends when a
// fault leaves nobody to report it. The machine's own: EXIT_BAD_SETTING when it refuses to
// start for a wrong host setting, before the program has run at all (EX_CONFIG of
// sysexits.h); as a shell reports them, EXIT_NOT_STARTED from a child whose program could
// not be started and EXIT_SIGNAL_BASE + n after signal n.
constexpr int EXIT_ORDERLY = 0;
constexpr int EXIT_BAD_SETTING = 78;
constexpr int EXIT_FATAL = 99;
constexpr int EXIT_NOT_STARTED = 127;
constexpr int EXIT_SIGNAL_BASE = 128;

constexpr int RUNTIME_DIVISION_BY_ZERO = 200;
constexpr int RUNTIME_RANGE_CHECK = 201;
constexpr int RUNTIME_HEAP_OVERFLOW = 203;
constexpr int RUNTIME_INVALID_POINTER = 204;
constexpr int RUNTIME_FLOAT_OVERFLOW = 205;
constexpr int RUNTIME_FLOAT_UNDERFLOW = 206;
constexpr int RUNTIME_INVALID_FLOAT = 207;
constexpr int RUNTIME_ARITHMETIC_OVERFLOW = 215;
constexpr int RUNTIME_GENERAL_PROTECTION = 216;

// The exit chain: procedures run in reverse order of adding by terminate(), and also
// when main returns. Each is taken off the chain before it runs, so an exit procedure
// that ends the process itself (the kit's fatal path) lets the rest of the chain run
// once, not twice.
using ExitProc = void (*)();
void add_exit_proc(ExitProc proc);

// Ends the process with `code` after running the exit chain; never returns.
[[noreturn]] void terminate(int code);
// The machine's own last word to the host: terminate() calls it with the exit code after
// the exit chain has run (the terminals are given back by then), just before the process
// ends. host_report.h installs the one that explains a fatal end.
using ExitReport = void (*)(int code);
void set_exit_report(ExitReport report);
// The code terminate() was called with (0 before).
int exit_code();

// The run-time error hook: called once with the code and the error address when a C++
// exception or a fault escapes. Installing it installs the fault handlers.
using RuntimeErrorHandler = void (*)(int code, std::uint16_t segment, std::uint16_t offset);
void set_runtime_error_handler(RuntimeErrorHandler handler);

// Ctrl-C and Ctrl-Break do nothing from now on: a SIGINT from the terminal is ignored; one
// sent by another process is a host signal as above.
void ignore_break();

// The hang-up handler: hangs up the lines a caller is on and answers true, or answers
// false when there is none. nullptr: never a caller.
using HangUpHandler = bool (*)();
void set_hang_up_handler(HangUpHandler handler);

// The sysop's DOS shell. `before` runs just before the shell starts (the terminal owner
// gives the console back in cooked mode), `after` once it has ended (raw mode again).
// Several pairs may be added; befores run in order added, afters in reverse.
using ShellHook = void (*)();
void add_shell_hooks(ShellHook before, ShellHook after);

// Runs the command interpreter `comspec` with an empty command tail and waits for it.
// comspec is a DOS path (a host path of the same spelling is tried when that finds
// nothing); empty means /bin/sh. The shell starts in the host directory of the current
// DOS directory, with the DOS environment, Ctrl-C working and none of the door's files.
// A POSIX shell (sh, dash, ksh, bash) also takes EXIT and Exit for exit, since the door
// asks the sysop to type EXIT; it still reads the sysop's own start-up file (ENV, or
// ~/.bashrc). Answers 0, or a DOS error: 2 when the program is not found, 8 when no
// process could be started.
int run_command_interpreter(std::string_view comspec);

// Machine start-up (boot() calls it): SIGTERM and SIGHUP noted, SIGPIPE ignored, the
// exit chain run when main returns.
void install_signal_handlers();
// Acts on a noted host signal as above. Called at every delivery point (cpu.h); does
// nothing otherwise.
void check_termination();

}  // namespace pc
