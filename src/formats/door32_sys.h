// door32_sys: DOOR32.SYS, eleven lines. A BBS reads nothing back from it.
#pragma once

#include <cstddef>

#include "formats/drop_lines.h"

namespace formats::door32_sys {

constexpr std::size_t LINES = 11;

// 0 local (or standard I/O), 1 serial, 2 telnet (a socket).
constexpr Line COMM_TYPE{"comm_type", 1, LineKind::NUMBER};
// The inherited descriptor of the socket or the serial line; meaningless for type 0.
constexpr Line COMM_HANDLE{"comm_handle", 2, LineKind::NUMBER};
constexpr Line BAUD_RATE{"baud_rate", 3, LineKind::NUMBER};      // 0 or the line speed
constexpr Line BBS_NAME{"bbs_name", 4, LineKind::TEXT};          // software name and version
constexpr Line USER_NUMBER{"user_number", 5, LineKind::NUMBER};  // the BBS's own
constexpr Line REAL_NAME{"real_name", 6, LineKind::TEXT};
constexpr Line ALIAS{"alias", 7, LineKind::TEXT};  // the handle
constexpr Line SECURITY_LEVEL{"security_level", 8, LineKind::NUMBER};
constexpr Line MINUTES_LEFT{"minutes_left", 9, LineKind::NUMBER};
// 0 ASCII, 1 ANSI, 2 Avatar, 3 RIP, 4 max graphics.
constexpr Line EMULATION{"emulation", 10, LineKind::NUMBER};
constexpr Line NODE{"node", 11, LineKind::NUMBER};

constexpr int COMM_LOCAL = 0;
constexpr int COMM_SERIAL = 1;
constexpr int COMM_TELNET = 2;
constexpr int EMULATION_ASCII = 0;
constexpr int EMULATION_ANSI = 1;
constexpr int EMULATION_MAX = 4;

// Every line above, in the order of the file.
constexpr Line ALL[] = {
    COMM_TYPE, COMM_HANDLE,    BAUD_RATE,    BBS_NAME,  USER_NUMBER, REAL_NAME,
    ALIAS,     SECURITY_LEVEL, MINUTES_LEFT, EMULATION, NODE,
};

}  // namespace formats::door32_sys
