// line_setting: a PC_COMn setting taken apart. The host line comes first, then options
// after commas, each putting a layer between that line and the UART:
//
//   stdio,utf8 ............ the caller types UTF-8: it is decoded into CP437 (utf8_line.h)
//   stdio,utf8out ......... the door's CP437 output leaves as UTF-8 (utf8_line.h)
//   fd:5,telnet ........... the descriptor is a raw telnet connection (telnet_line.h)
//
// Options may come in any order and combine ("fd:5,telnet,utf8,utf8out"); the layers
// always stack the same way: UART, UTF-8, telnet, host line. A host line cannot hold a
// comma itself. The parser is the one check of a setting, shared by open_host_line and
// by the start-up checks of the host settings and the launcher's configuration.
#pragma once

#include <string>
#include <string_view>

namespace pc {

struct LineSetting {
    std::string host;       // "stdio", "fd:5", "/dev/ttyS0", "none", ...
    int fd = -1;            // the N of "fd:N", else -1
    bool utf8_in = false;   // "utf8"
    bool utf8_out = false;  // "utf8out"
    bool telnet = false;    // "telnet"
};

// Takes `setting` apart into `out`. Answers "" when it is sound, else a reason in a few
// words, without a line end, such as "unknown option utf9" (the options are utf8, utf8out
// and telnet). Whether the line can be opened is line_setting_problem's business (line.h).
std::string parse_line_setting(std::string_view setting, LineSetting& out);

// A text from outside as it may stand inside such a one-line message: control characters
// become '?', and a long text is cut.
std::string printable(std::string_view text);

}  // namespace pc
