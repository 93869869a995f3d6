// report_channel: the machine's plain-text line to the program that started it, for its
// record of the call. A launcher that keeps a log of every call opens a pipe and names its
// writing end in PC_REPORT=fd:N; the machine then writes one line for each thing worth
// the record, as it happens:
//
//   end carrier lost ............................ how the call ended, once, at the shutdown
//   fatal Error: [108] Can't open: C:\PCB\... ... the fatal path's message
//   diag  DOS error [ACCESS DENIED] on file ... . a diagnostic line of the program, while
//                                                 nobody sits at the console to read it
//   host  quizzel: PC_ROWS=24: the screen ... ... the machine's own messages (host_report.h),
//                                                 which then go nowhere else
//
// A line is the kind, one blank and the text in UTF-8 without control characters, then a
// line feed; each goes out in one write, so it arrives whole. Nothing the caller or the
// screens see changes, and the channel never holds the program up: its writes do not wait
// (a reader that stops reading loses lines, not time), a run sends at most
// REPORT_CHANNEL_LIMIT bytes, and a channel that fails is given up quietly. The descriptor
// is kept from the programs the machine starts (the sysop's DOS shell).
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace pc {

constexpr std::size_t REPORT_CHANNEL_LIMIT = 64 * 1024;
constexpr std::size_t REPORT_LINE_LIMIT = 1000;  // bytes of text in one line; more is cut

// Takes the channel PC_REPORT names, if any (boot calls it before it reports anything);
// forgets an earlier one. A setting that names no usable descriptor leaves none.
void open_report_channel();
// Whether a channel is open: the machine's messages then go there.
bool report_channel_open();
// One line of `kind` with `utf8_text` (control characters left out, cut to the limit).
// Does nothing without a channel.
void report_line(std::string_view kind, std::string_view utf8_text);
// The same for the program's own CP437 texts (colour sequences left out).
void report_call_end(std::string_view cp437_reason);
void report_fatal(std::string_view cp437_message);
// A diagnostic line, sent only while no host terminal shows the screen.
void report_diagnostic(std::string_view cp437_line);
// The problem with a PC_REPORT value ("" when it names an open descriptor for writing).
std::string report_setting_problem(std::string_view value);

}  // namespace pc
