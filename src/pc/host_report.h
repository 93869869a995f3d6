// host_report: what the machine itself tells the person who started it, on the host's
// standard error. What the program shows and logs is its own business; this is the host's
// side of it, in the host's terms (host paths, PC_* settings), written where a shell user
// or a BBS's log looks.
//
//   bad settings ..... report_bad_setting: one line, then the start is refused with
//                      EXIT_BAD_SETTING (process.h)
//   fatal ends ....... note_fatal_error, then after the exit chain one short paragraph:
//                      the error as shown, the host path of the error log, and for a DOS
//                      path that could not be opened, the host path tried and the drive
//                      setting behind it
//
// A fatal paragraph looks like this:
//
//   quizzel: fatal error (exit code 99):
//     Error: [108] Can't open: C:\PCB\PCBOARD.DAT
//     C:\PCB\PCBOARD.DAT was looked for as /PCB/PCBOARD.DAT: there is no directory
//     /PCB (C: is / because PC_DRIVE_C is not set).
//     The error log is /srv/bbs/node1/$door.err
//
// Host paths are for the sysop, not for a caller. Under a launcher that opened a report
// channel (report_channel.h) both kinds of message go there instead, and the launcher
// tells its sysop. When standard error is the caller's line (PC_COMn=stdio on the same
// terminal, say) the caller gets only CALLER_NOTICE there, and the whole message goes to
// the system log (best effort: a host without one loses it).
#pragma once

#include <string>
#include <string_view>

namespace pc {

// The name messages begin with: the last component of the host's argv[0] ("quizzel"
// before boot or without one).
void set_program_name(std::string_view argv0);
const std::string& program_name();

// What a caller is told instead of a message meant for the sysop.
constexpr const char* CALLER_NOTICE = "Quizzel is not available just now; the sysop has been told.";

// CALLER_NOTICE as one line for the caller on `fd`: ended by LF alone on a terminal that
// turns LF into CR LF itself (CR LF would reach the caller as CR CR LF), else by CR LF.
std::string caller_notice_line(int fd);

// Each line of `text` to the system log as an error of `program_name`. Best effort: with no
// system log nothing happens.
void system_log(std::string_view program_name, std::string_view text);

// A host setting the machine cannot use: "quizzel: NAME=value: problem" on standard error
// (or where the paragraph above says).
// At a real start (boot) the process then ends with EXIT_BAD_SETTING, the exit chain given
// back whatever was taken already; a test boot goes on without the setting.
void report_bad_setting(std::string_view name, std::string_view value, std::string_view problem);
void set_bad_settings_end_start(bool end);

// The program's fatal path says what it shows (CP437 text) and the DOS name of the error log
// it appends to ("" when it keeps none), before it ends. The failed open of the moment
// (files.h) and the host path of the log are taken now, as they stand. When the process
// then ends through terminate(), the paragraph follows the exit chain.
void note_fatal_error(std::string_view message, std::string_view error_log);
// The paragraph a fatal end with exit code `code` writes, "" before note_fatal_error.
// UTF-8, lines ending in '\n'.
std::string fatal_paragraph(int code);
// Installs the exit report (process.h) that writes the paragraph after a fatal end, and
// forgets any earlier note. Every boot calls it.
void install_host_report();

}  // namespace pc
