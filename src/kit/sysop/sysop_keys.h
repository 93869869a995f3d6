// The sysop's function keys.
#pragma once

#include <cstdint>

// Reads the scan code that follows a local 0 and runs sysop_key with it.
void read_sysop_key();
// Resets the input-error count, acts on the key, then redraws the status line (page 1 for
// Home, 2 PgUp, 3 PgDn, 0 for any other). F2 lock_out; F3, F4, F7, F9 toggle PCBOARD.SYS's
// printer, page-bell, alarm and display switches; F5 dos_shell; F8 logs "Automatic Disconnect
// Completed!", shows DURDUMP and sets forced_logoff; F10 chat; cursor up and down give or take
// 5 minutes (1 when fewer than 5 are left); Alt-B a memory report on the local screen; Alt-F
// the file-out copy on or off; Alt-I input_from_file; Alt-M the node list; Alt-N and Alt-X
// the sysop flag; Alt-P the printer echo (turning it on drops ANSI graphics); Shift-F1 ..
// Shift-F10 put the board's macro text and CR into type_ahead. After chat, the node list and
// the shell, type_ahead is emptied and line_count set to 2000 so the input repaints.
void sysop_key(std::uint8_t scan_code);
// F5: clears the screen, tells the caller "Sysop exited to DOS at <time>" (shown and logged),
// runs COMSPEC with the port left open, returns to the start directory and tells "Sysop back
// from DOS at <time>".
void dos_shell();
// F2, not on a local call: the stored security level (user record byte 107) becomes 0, shows
// and logs "Automatic Lock-Out completed!" and sets forced_logoff.
void lock_out();
// Alt-I: closes an input file that is open; otherwise asks "Input from what file:" and opens
// the file named, when it exists, as keys for wait_key (input_file_open tells whether it
// opened). input_line is emptied.
void input_from_file();
