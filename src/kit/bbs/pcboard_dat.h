// PCBOARD.DAT: the BBS's system configuration, read once at start-up strictly by line number.
#pragma once

#include <cstdint>

#include "kit/util/bounded_string.h"

// The lines that name files the door opens later.
constexpr std::int16_t DAT_USERS_LINE = 29;
constexpr std::int16_t DAT_LIMITS_LINE = 32;
constexpr std::int16_t DAT_DOWNLOAD_SECURITY_LINE = 33;

// Reads lines 1-150 of <system_dir>\PCBOARD.DAT into door.config (and the COM port, CTS
// switch and 7-bit flag of door.serial; max_conference stays 0): warns on the local console
// when line 1 is not of the tested version, makes lines 111 and 110 the default colour and
// sends it to the local screen, and on a network board appends the node id to the caller
// log's path. Missing lines read as the end-of-file line. Fatal "[108] Can't open: <path>"
// when the file cannot be opened.
void read_pcboard_dat();
// The path of PCBOARD.DAT: the system directory joined with the name.
BoundedString<50> pcboard_dat_path();
// "[code] Can't open" for `name`, the file PCBOARD.DAT names on `line`, after its open failed:
// with the name the DOS call used, or, when the line named no file at all (blank, or PCBOARD.DAT
// too short to have it), with where the name should have been, so the sysop knows where to look.
[[noreturn]] void fatal_dat_file_error(std::uint16_t code, std::int16_t line, const BoundedString<255>& name);
