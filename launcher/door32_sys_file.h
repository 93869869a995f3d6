// door32_sys_file: DOOR32.SYS, eleven lines (their layout: formats/door32_sys.h). The BBS
// reads nothing back from it.
#pragma once

#include <string>
#include <string_view>

#include "caller.h"
#include "formats/door32_sys.h"

namespace launcher {

constexpr int DOOR32_SYS_LINES = formats::door32_sys::LINES;

// Fills the caller from the file's text. Answers "" or what is wrong ("7 lines, 11 expected",
// "line 1: comm type 5 is not 0, 1 or 2").
std::string parse_door32_sys(std::string_view file, Caller& caller);

}  // namespace launcher
