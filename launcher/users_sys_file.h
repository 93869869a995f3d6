// users_sys_file: USERS.SYS, the door user file a BBS writes beside PCBOARD.SYS (its layout:
// formats/users_sys.h). The BBS reads it back when its "updated" byte is 1: then it takes the
// security level (and the expiry date).
#pragma once

#include <string>
#include <string_view>

#include "caller.h"

namespace launcher {

// Checks the file's bytes and fills the caller's record fields from it. Answers "" or what
// is wrong ("300 bytes, 258 expected").
std::string parse_users_sys(std::string_view file, Caller& caller);
// The level in the file.
int users_sys_level(std::string_view file);
// The file with the level raised to `level` and marked as updated; nothing else changes.
std::string users_sys_with_level(std::string_view file, int level);

// A date given as days since 1900-01-01 as YYMMDD ("" for day 0).
std::string yymmdd_from_days(int days);

}  // namespace launcher
