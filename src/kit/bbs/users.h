// The caller's 400-byte USERS record. The file (PCBOARD.DAT's users path) is opened per
// access, never held open; every failure is fatal through read_record and write_record
// (dos_files.h): open codes 9999 and 9998, beyond the end, short read or write. A PCBOARD.DAT
// that names no USERS file gives the open codes with where the name should have been.
#pragma once

#include <cstdint>

#include "kit/util/bounded_string.h"
#include "kit/util/numbers.h"

// The layout of the 400-byte record: each field's offset.
enum UsersOffset : std::uint16_t {
    USR_CITY = 25,             // 24 chars
    USR_PASSWORD = 49,         // 12 chars
    USR_DATA_PHONE = 61,       // 13 chars
    USR_HOME_PHONE = 74,       // 13 chars
    USR_LAST_DATE_ON = 87,     // 6 chars YYMMDD
    USR_LAST_TIME_ON = 93,     // 5 chars
    USR_EXPERT_MODE = 98,      // 'Y'
    USR_TEXT_FIELD6 = 101,     // 6 chars
    USR_SECURITY_LEVEL = 107,  // uint8
    USR_TIMES_ON = 108,        // int16
    USR_PAGE_LENGTH = 110,     // uint8
    USR_UPLOADS = 111,         // uint16
    USR_DOWNLOADS = 113,       // uint16
    USR_DAY_BYTES = 115,       // MBF double
    USR_COMMENT1 = 123,        // 30 chars
    USR_COMMENT2 = 153,        // 30 chars
    USR_MINUTES_TODAY = 183,   // int16
    USR_EXPIRY_DATE = 185,     // 6 chars YYMMDD
    USR_EXPIRED_LEVEL = 191,   // uint8
    USR_CONFERENCE_BYTE = 192, // uint8, 255: word at 398
    USR_DL_BYTES = 208,        // MBF double
    USR_UL_BYTES = 216,        // MBF double
    USR_CONF_MACRO = 393,      // uint8
    USR_FILE_NUMBER = 394,     // uint8
    USR_EXTRA_DL_K = 396,      // uint16
    USR_CONFERENCE_WORD = 398, // int16
};
constexpr std::uint16_t USERS_RECORD_SIZE = 400;

// The current conference: never loaded, so zero.
struct ConferenceInfo {
    BoundedString<13> conference_name;
    std::int16_t conference_added_security = 0;
};

// The caller's record as read, and this call's level and conference.
struct UserState {
    std::uint8_t user_record[USERS_RECORD_SIZE] = {};  // written back whole at exit
    // The level of this call (expiry and conference applied); the file gets byte 107.
    std::int16_t security_level = 0;
    std::int16_t current_conference = 0;
    std::int16_t max_conference = 0;  // conference data is never loaded: always 0
    ConferenceInfo conference_info;   // never loaded: zero

    std::uint8_t byte(std::uint16_t off) const { return user_record[off]; }
    std::int16_t int16(std::uint16_t off) const { return image_int16(user_record, off); }
    std::uint16_t word(std::uint16_t off) const { return image_word(user_record, off); }
    const char* field(std::uint16_t off) const { return reinterpret_cast<const char*>(user_record + off); }
};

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
