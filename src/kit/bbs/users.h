// The caller's 400-byte USERS record. The file (PCBOARD.DAT's users path) is opened per
// access, never held open; every failure is fatal through read_record and write_record
// (dos_files.h): open codes 9999 and 9998, beyond the end, short read or write. A PCBOARD.DAT
// that names no USERS file gives the open codes with where the name should have been.
#pragma once

#include <cstdint>

#include "kit/bbs/bbs_state.h"

// Record n (from 1) of the USERS file into / from a 400-byte buffer. The record one past the
// last fails as a short read on reading, and is appended on writing.
void read_user_record(std::uint8_t* buffer, std::int16_t n);
void write_user_record(const std::uint8_t* buffer, std::int16_t n);
// Loads the record of PCBOARD.SYS's user number and sets security_level (the expired level
// when the board enforces expiry and the expiry date lies before today; a date that begins
// with '0' never expires), current_conference (0 when out of range; another adds its
// conference's security) and user_name (from PCBOARD.SYS).
void load_user();
// Writes the record back; current_conference becomes 0 (and its added security comes off
// security_level). The level that reaches the file is the record's byte at 107, not
// security_level.
void save_user();
bool expert_mode();          // the record's expert flag (offset 98) is 'Y'
std::uint8_t page_length();  // USERS offset 110
