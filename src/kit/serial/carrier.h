// Carrier watch and hang-up.
#pragma once

// Nothing on a local call. When the carrier is gone: unless forced_logoff is already set or the
// exit report has run, waits a second and, if it is still gone and the mode letter is '-' or
// 'N', shows "Carrier Lost ..." on a new line and logs it; then sets forced_logoff in any case
// (a carrier that came back within the second does not save the call). Never re-enters itself.
void check_carrier();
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
