// door32_sys_file: DOOR32.SYS, eleven lines: comm type (0 local, 1 serial, 2 telnet
// socket), comm handle, baud rate, BBS name, user number, real name, alias, security level,
// minutes left, emulation (0 ASCII, 1 ANSI, 2 Avatar, 3 RIP, 4 full graphics), node. The BBS
// reads nothing back from it.
#pragma once

#include <string>
#include <string_view>

#include "caller.h"

namespace launcher {

constexpr int DOOR32_SYS_LINES = 11;

// Fills the caller from the file's text. Answers "" or what is wrong ("7 lines, 11 expected",
// "line 1: comm type 5 is not 0, 1 or 2").
std::string parse_door32_sys(std::string_view file, Caller& caller);

}  // namespace launcher
