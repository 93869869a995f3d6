// The modem at the end of a call: the hang-up, and taking the modem off-hook. (The carrier
// watch, which ends a call when the modem drops the line, is the call's policy: key_wait.h.)
#pragma once

// Sends what is queued, waits 500 ms (5 s on a remote call whose connect speed differs from
// the port speed: a modem may still hold text), drops DTR and waits 500 ms more. DTR stays
// low until com_close puts the modem-control register back.
void hang_up();
// Nothing with no port or on a local call. Shows "Going Off-Hook ..." on the local screen,
// raises DTR, and each attempt sends CR, lets the modem fall silent for 5 seconds, sends the
// board's off-hook command and reads the reply past its echo, until the reply is "OK" or
// begins with "?" (as no reply reads), at most 6 attempts; each reply is shown on the local
// screen. input_line and work_line serve as scratch.
void modem_off_hook();
// One reply line from the modem into input_line (work_line collects it): printable characters
// up to a line feed, a line of one character ignored; "?" when none is complete within 5
// seconds (or the clock passes midnight). Drains output to the modem first (com_flush_modem).
void read_modem_reply();
