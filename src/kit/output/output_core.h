// Caller output: one primitive, out_raw, feeds the caller (serial port), the file-out copy, the
// printer and the sysop's local screen, keeps current_line and line_count, and polls the local
// keyboard once per call so that the sysop's keys work during long output.
//
//   the primitive .... out_raw
//   thin layers ...... out_char, out_text, out_line, out_expand, out_expand_line, out_newline,
//                      out_bell, out_spaces, out_space, erase_line
//   file-out copy .... open_file_out, close_file_out, check_file_out
//
// Text with macros or colour tokens ($RED$, @USER@, @X1F) must go through out_expand or
// out_expand_line; the others send it literally. Arguments are cut to 255 characters. The I/O
// results of the file-out copy and the local screen are checked, a non-zero one being a
// runtime error (the fatal path); a failed disk write of the copy (reported on diag_out,
// text_file.h) closes the copy first. After a lost carrier the calls go on working, into the
// void; callers look at forced_logoff.
#pragma once

#include <cstdint>

#include "kit/util/bounded_string.h"

// In this order: when line_count is above 8000 (an abort pending) sets it to 2000 and first
// shows "^K" on a line of its own; polls the local keyboard once (an extended key goes to the
// sysop keys while sysop_keys_enabled; Ctrl-K is cancel_output: rings, type_ahead and
// input_line emptied, line_count 9000; 227 is ignored; any other key joins type_ahead, or is
// dropped when that is full). Then, unless s is empty: sends s to the caller (not on a local
// call), the file-out copy and the printer echo; drops a leading bell when the BBS's alarm
// flag is off (the caller has heard it); keeps current_line (emptied by a text that begins
// with CR, else s appended); shows s on the local screen when the BBS's display flag is on.
void out_raw(const BoundedString<255>& s);
void out_char(char c);                              // out_raw of the one character
void out_text(const BoundedString<255>& s);         // out_raw, no macro substitution
void out_line(const BoundedString<255>& s);         // out_text, then out_newline
void out_expand(const BoundedString<255>& s);       // expand_macros on a copy, then out_raw
void out_expand_line(const BoundedString<255>& s);  // out_expand, then out_newline
// Waits until the UART driver's transmit ring holds at most 2400 bytes, runs the carrier
// check (which may set forced_logoff and show "Carrier Lost ..."), sends CR LF and counts the
// line in line_count (line_count_after_newline: never into another of its meanings).
void out_newline();
void out_bell();                  // out_char of BEL
void out_spaces(std::uint8_t n);  // n blanks in one out_raw; nothing for 0
void out_space();
// Wipes the cursor's line and leaves the cursor at its start: CR ESC [K with ANSI graphics,
// otherwise CR, extra + length of current_line blanks (modulo 256) and CR; then the default
// colour. A line feed goes to the printer echo first.
void erase_line(std::int16_t extra);
// One key from the local keyboard, if one is waiting, taken as out_raw takes it (above): also
// while output waits for the caller's line.
void poll_local_keyboard();
// Opens the file-out copy (file_out_name) for appending, creating it when missing. Success
// turns file_out_open and debug_trace on and points diag_out at the copy; a failed open leaves
// both off and diag_out on standard output, with no message.
void open_file_out();
// Closes the copy when it is open: file_out_open and debug_trace off, diag_out back on
// standard output. A failing close is a runtime error. Nothing when the copy is closed.
void close_file_out();
// Tests the I/O result of a write to the file-out copy: a copy that cannot be written is
// closed first, so the runtime error that follows finds it off and the fatal path can still
// tell the caller and the sysop.
void check_file_out(std::int16_t result);
