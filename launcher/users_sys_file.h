// users_sys_file: USERS.SYS, the door user file a BBS writes beside PCBOARD.SYS: 258 bytes,
// a 40-byte header, then the caller's fixed record (218 bytes; strings NUL-terminated,
// numbers little-endian). The BBS reads it back when its "updated" byte is 1: then it takes
// the security level (and the expiry date).
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "caller.h"

namespace launcher {

constexpr std::size_t USERS_SYS_SIZE = 258;
constexpr std::size_t USERS_SYS_FIXED_RECORD_SIZE = 218;

// Offsets, from the start of the file.
namespace users_sys {
constexpr std::size_t RECORD_SIZE_FIELD = 6;  // 16-bit: the size of the fixed record
constexpr std::size_t UPDATED = 39;           // 1: the door changed the record
constexpr std::size_t NAME = 40;              // 26
constexpr std::size_t CITY = 66;              // 25
constexpr std::size_t PASSWORD = 91;          // 13
constexpr std::size_t DATA_PHONE = 104;       // 14
constexpr std::size_t HOME_PHONE = 118;       // 14
constexpr std::size_t LAST_DATE_ON = 132;     // 16-bit: days since 1900-01-01
constexpr std::size_t EXPERT = 140;           // 1 / 0
constexpr std::size_t SECURITY_LEVEL = 145;   // 16-bit signed
constexpr std::size_t TIMES_ON = 147;         // 16-bit
constexpr std::size_t PAGE_LENGTH = 149;
constexpr std::size_t UPLOADS = 150;          // 16-bit
constexpr std::size_t DOWNLOADS = 152;        // 16-bit
constexpr std::size_t BYTES_TODAY = 154;      // 32-bit
constexpr std::size_t COMMENT1 = 158;         // 31
constexpr std::size_t COMMENT2 = 189;         // 31
constexpr std::size_t MINUTES_ON = 220;       // 16-bit
constexpr std::size_t EXPIRY = 222;           // 16-bit: days since 1900-01-01, 0 = none
constexpr std::size_t EXPIRED_LEVEL = 224;    // 16-bit
constexpr std::size_t LAST_CONFERENCE = 226;  // 16-bit
constexpr std::size_t TOTAL_DOWNLOADED = 228; // 32-bit
constexpr std::size_t TOTAL_UPLOADED = 232;   // 32-bit
}  // namespace users_sys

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
