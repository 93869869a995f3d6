// door_sys_file: DOOR.SYS, 52 lines (some BBSes write the first 31 and leave the rest
// empty). The BBS reads back, among others, line 15, the security level: the one line the
// launcher ever rewrites.
#pragma once

#include <string>
#include <string_view>

#include "caller.h"

namespace launcher {

// Fewer lines than this cannot hold the fields the door needs.
constexpr int DOOR_SYS_MIN_LINES = 31;
constexpr int DOOR_SYS_LEVEL_LINE = 15;

// Fills the caller from the file's text. Answers "" or what is wrong ("20 lines, at least 31
// expected", "line 15: security level \"x\" is not a number ...").
std::string parse_door_sys(std::string_view file, Caller& caller);
// The file with line 15 holding `level` and every other byte as it was.
std::string door_sys_with_level(std::string_view file, int level);
// The level on line 15; false when the line is missing or not a number.
bool door_sys_level(std::string_view file, int& level);

}  // namespace launcher
