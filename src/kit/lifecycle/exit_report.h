// The end-of-call bookkeeping after a forced logoff.
#pragma once

#include <cstdint>

// Called by close_door on a remote call after a forced logoff: brings the user record's last
// date and time on and minutes today up to date, shows the board's exit display file (not
// after an answer beginning with Q), logs the end of the call, moves EVENT.SYS to EVENT.BAT
// when the event's time has come (event_ran), creates ENDPCB when the sysop flag is 'X', marks
// the flag 'X' for next time when the board asks for it, and sets call_phase to -77 (no more
// "Carrier Lost ..."). line_count is set so that nothing pauses.
void exit_report();
// Shows and logs "Minutes Used: <minutes>", then logs "<date> (<time>) [(<node>)] <name> Off
// Abnormally" ("Automatically" for mode letter 'G') and the line of 62 asterisks.
void log_call_end(std::int16_t minutes);
