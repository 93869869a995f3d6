// The BBS's caller log (62-character lines) and the printer echo.
#pragma once

#include "kit/util/bounded_string.h"

// Sends the characters to the board's printer (none when its port is 0). A time-out stops
// the text there, sets PCBOARD.SYS's printer flag to " 0" and turns printer_echo off.
void print_text(const BoundedString<255>& text);
// Expands the text's macros, echoes it to the printer when PCBOARD.SYS's printer flag is on,
// and appends it to the caller log as exactly 62 characters (cut or blank-padded) and CR LF,
// opening and closing the log for this one line. No log path, or a log that cannot be
// opened or written whole (a full disk): the line is dropped, silently.
void log_line(const BoundedString<255>& text);
// When show, the text in white to caller and sysop (out_expand_line); always log_line of it
// indented by six blanks. The standard way to report an event.
void display_and_log(const BoundedString<128>& text, bool show);
