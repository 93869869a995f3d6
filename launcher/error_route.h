// error_route: where quizzel-door's messages for the sysop go. A BBS that runs a native door
// on a pty (or a socket) gives it the caller's line as standard input and output, and often
// as standard error too, relaying to the caller whatever the door writes there: a message
// with the sysop's paths in it must not reach the caller that way. So when standard error is
// the caller's line (the same terminal or socket as standard input, or as the line the drop
// file names), the caller gets one neutral line (pc::CALLER_NOTICE, once a run) and the whole
// message goes to the system log; otherwise it goes to standard error as it is. The log of
// calls (call_log.h) gets it in both cases.
#pragma once

#include <string>

namespace launcher {

// What the launch learnt of the caller's line: a LOCAL run has no caller (standard error is
// the sysop's, even on the terminal of standard input); `fd` is the line besides standard
// input when the drop file names one (an inherited socket), else -1.
void set_caller_line(bool local, int fd);
// Whether standard error reaches the caller.
bool stderr_is_callers_line();

enum class Audience {
    CALLER_WAITS,  // the call could not go on: a caller on standard error gets the notice
    SYSOP_ONLY,    // the call went on or is over: a caller on standard error gets nothing
};

// `text` (one or more lines, each ending in '\n' or not) for the sysop, as above. The
// system log is best effort (a host without one has only the log of calls).
void tell_sysop(const std::string& text, Audience audience);

}  // namespace launcher
