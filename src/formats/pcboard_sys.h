// pcboard_sys: PCBOARD.SYS, the exchange record through which the BBS hands a caller to a
// door and takes the caller back. A 144-byte main block of the fields below (texts blank-
// padded, no length byte); the bytes of it no field names, and up to 1000 bytes after it,
// belong to the BBS and go back as they came. Older BBSes write only the first 128 bytes.
#pragma once

#include <cstddef>
#include <cstdint>

#include "formats/field.h"

namespace formats::pcboard_sys {

constexpr std::size_t SIZE = 144;             // the main block
constexpr std::size_t OLD_SIZE = 128;         // the main block as the older BBSes wrote it
constexpr std::size_t EXTENSION_SIZE = 1000;  // carried after the main block, unread

// The switches hold "-1" for on and " 0" for off; only the first character counts.
constexpr const char* SWITCH_ON = "-1";
constexpr const char* SWITCH_OFF = " 0";
constexpr Field DISPLAY_FLAG{"display_flag", 0, 2, Kind::TEXT};  // the local display
constexpr Field PRINTER_FLAG{"printer_flag", 2, 2, Kind::TEXT};  // caller-log lines to the printer
constexpr Field PAGE_BELL_FLAG{"page_bell_flag", 4, 2, Kind::TEXT};
constexpr Field ALARM_FLAG{"alarm_flag", 6, 2, Kind::TEXT};
constexpr Field SYSOP_FLAG{"sysop_flag", 8, 1, Kind::TEXT};
constexpr Field ERROR_CORRECTED_FLAG{"error_corrected_flag", 9, 2, Kind::TEXT};
constexpr Field GRAPHICS_MODE{"graphics_mode", 11, 1, Kind::TEXT};  // 'Y' ANSI, '7' over 7 bits, 'N' none
constexpr Field PORT_SPEED{"port_speed", 13, 5, Kind::TEXT};        // "19200"
constexpr Field CONNECT_SPEED{"connect_speed", 18, 5, Kind::TEXT};  // "Local" at the BBS's console
// The caller's record number in USERS, from 1. Two blanks or the characters "-1": nobody.
constexpr Field USER_NUMBER{"user_number", 23, 2, Kind::INT16};
constexpr Field CALLER_FIRST_NAME{"caller_first_name", 25, 15, Kind::TEXT};
constexpr Field PASSWORD{"password", 40, 12, Kind::TEXT};          // upper-cased
constexpr Field LOGON_MINUTE{"logon_minute", 52, 2, Kind::INT16};  // of the day, 0-1439
constexpr Field PRIOR_USE_MINUTES{"prior_use_minutes", 54, 2, Kind::INT16};
constexpr Field LOGON_TIME{"logon_time", 56, 5, Kind::TEXT};  // "HH:MM"
constexpr Field MINUTES_ALLOWED{"minutes_allowed", 61, 2, Kind::INT16};
constexpr Field DOWNLOAD_K_ALLOWED{"download_k_allowed", 63, 2, Kind::INT16};  // DOWNLOAD_UNLIMITED: no limit
constexpr Field CONFERENCE_ADDED_MINUTES{"conference_added_minutes", 76, 2, Kind::INT16};
constexpr Field CREDIT_MINUTES{"credit_minutes", 78, 2, Kind::INT16};
constexpr Field LANGUAGE_EXT{"language_ext", 80, 4, Kind::TEXT};
constexpr Field CALLER_NAME{"caller_name", 84, 25, Kind::TEXT};
constexpr Field MINUTES_LEFT{"minutes_left", 109, 2, Kind::INT16};
constexpr Field NODE{"node", 111, 1, Kind::UINT8};
constexpr Field CONFERENCE_NUMBER{"conference_number", 142, 2, Kind::UINT16};

constexpr std::int16_t DOWNLOAD_UNLIMITED = 32767;

// A forced logoff blanks bytes 9 to 127, the caller, so that the BBS finds nobody on the node.
constexpr Field CALLER_BLOCK{"caller_block", 9, 119, Kind::TEXT};

// Every field above, in the order of the file.
constexpr Field FIELDS[] = {
    DISPLAY_FLAG,
    PRINTER_FLAG,
    PAGE_BELL_FLAG,
    ALARM_FLAG,
    SYSOP_FLAG,
    ERROR_CORRECTED_FLAG,
    GRAPHICS_MODE,
    PORT_SPEED,
    CONNECT_SPEED,
    USER_NUMBER,
    CALLER_FIRST_NAME,
    PASSWORD,
    LOGON_MINUTE,
    PRIOR_USE_MINUTES,
    LOGON_TIME,
    MINUTES_ALLOWED,
    DOWNLOAD_K_ALLOWED,
    CONFERENCE_ADDED_MINUTES,
    CREDIT_MINUTES,
    LANGUAGE_EXT,
    CALLER_NAME,
    MINUTES_LEFT,
    NODE,
    CONFERENCE_NUMBER,
};

}  // namespace formats::pcboard_sys
