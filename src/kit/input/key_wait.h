// The single place where the door waits for a key, and the watches that end the call while it
// waits: the carrier, the keyboard limit, and the call's limits while output waits.
#pragma once

#include <cstdint>

// The next key. Keys already queued come first and at once: the sysop's type-ahead, then the
// input file (closed at its end). Otherwise flushes output (keys the sysop typed meanwhile
// come first then), lets the caller's Ctrl-S through
// as a key, and waits; each pass runs the call's time check, then looks at the local keyboard
// (an extended key goes to the sysop keys and, like a local 227, gives KEY_NONE), the output
// abort (Ctrl-K, 11, once line_count is 2000 or more) and, on a remote call, the carrier and
// the caller's line. Each new second: the status line now and then, a bell in the last 90
// seconds before the inactivity limit, keyboard_time_expired at it (chat keeps it off).
// KEY_CALL_LOST once forced_logoff is set or the carrier is gone. remote_key is false after a
// key from the local keyboard, the type-ahead or the input file; the activity code is put
// back on return.
std::uint8_t wait_key();
// Stores the status line's activity code and redraws the status line when it changes.
void set_activity_code(char code);
// Nothing on a local call. When the carrier is gone: unless forced_logoff is already set or the
// exit report has run, waits a second and, if it is still gone and the mode letter is '-' or
// 'N', shows "Carrier Lost ..." on a new line and logs it; then sets forced_logoff in any case
// (a carrier that came back within the second does not save the call). Never re-enters itself.
void check_carrier();
// Shows and logs "Keyboard Time Expired!" on a new line and sets forced_logoff.
void keyboard_time_expired();
// One look at the call while output waits for a line that has taken nothing for `stalled`
// seconds: from the first such second on, the call's time limit, the sysop's keys and the
// keyboard limit (a line that takes nothing for that long is a caller who is not there) act
// as they do in a key wait. False once the call is over.
bool output_wait_check(std::int32_t stalled);
