// door_sys_file: DOOR.SYS (its layout: formats/door_sys.h). The BBS reads back, among
// others, line 15, the security level: the one line the launcher ever rewrites.
#pragma once

#include <string>
#include <string_view>

#include "caller.h"
#include "formats/door_sys.h"

namespace launcher {

// Fewer lines than this cannot hold the fields the door needs.
constexpr int DOOR_SYS_MIN_LINES = formats::door_sys::SHORT_LINES;
constexpr int DOOR_SYS_LEVEL_LINE = formats::door_sys::SECURITY_LEVEL.number;

// Fills the caller from the file's text. Answers "" or what is wrong ("20 lines, at least 31
// expected", "line 15: security level \"x\" is not a number ...").
std::string parse_door_sys(std::string_view file, Caller& caller);
// The file with line 15 holding `level` and every other byte as it was.
std::string door_sys_with_level(std::string_view file, int level);
// The level on line 15; false when the line is missing or not a number.
bool door_sys_level(std::string_view file, int& level);

}  // namespace launcher
