// users_sys: USERS.SYS, the door user file a BBS writes beside PCBOARD.SYS: 258 bytes, a
// 40-byte header, then the caller's fixed record of 218 bytes. Texts here are NUL-terminated
// (unlike the USERS file's), dates days since 1900-01-01. The BBS reads it back only when
// UPDATED is 1, and then takes the security level and the expiry date.
#pragma once

#include <cstddef>

#include "formats/field.h"

namespace formats::users_sys {

constexpr std::size_t SIZE = 258;
constexpr std::size_t HEADER_SIZE = 40;
constexpr std::size_t FIXED_RECORD_SIZE = 218;

// The header.
constexpr Field VERSION{"version", 0, 2, Kind::UINT16};              // of the BBS software (1530)
constexpr Field RECORD_NUMBER{"record_number", 2, 4, Kind::UINT32};  // in the USERS file
constexpr Field RECORD_SIZE{"record_size", 6, 2, Kind::UINT16};      // of the fixed record
constexpr Field CONFERENCE_AREAS{"conference_areas", 8, 2, Kind::UINT16};
constexpr Field BITMAP_FIELDS{"bitmap_fields", 10, 2, Kind::UINT16};
constexpr Field BITMAP_FIELD_SIZE{"bitmap_field_size", 12, 2, Kind::UINT16};
constexpr Field APPLICATION_NAME{"application_name", 14, 15, Kind::ZTEXT};
constexpr Field APPLICATION_VERSION{"application_version", 29, 2, Kind::UINT16};
constexpr Field APPLICATION_RECORD_SIZE{"application_record_size", 31, 2, Kind::UINT16};
constexpr Field APPLICATION_CONFERENCE_SIZE{"application_conference_size", 33, 2, Kind::UINT16};
constexpr Field APPLICATION_OFFSET{"application_offset", 35, 4, Kind::UINT32};  // in USERS.INF
constexpr Field UPDATED{"updated", 39, 1, Kind::UINT8};                         // 1: the door changed the record

// The fixed record.
constexpr Field NAME{"name", 40, 26, Kind::ZTEXT};
constexpr Field CITY{"city", 66, 25, Kind::ZTEXT};
constexpr Field PASSWORD{"password", 91, 13, Kind::ZTEXT};
constexpr Field DATA_PHONE{"data_phone", 104, 14, Kind::ZTEXT};      // business / data
constexpr Field HOME_PHONE{"home_phone", 118, 14, Kind::ZTEXT};      // home / voice
constexpr Field LAST_DATE_ON{"last_date_on", 132, 2, Kind::UINT16};  // days since 1900-01-01
constexpr Field LAST_TIME_ON{"last_time_on", 134, 6, Kind::ZTEXT};   // "HH:MM"
constexpr Field EXPERT{"expert", 140, 1, Kind::UINT8};               // 1 / 0
constexpr Field PROTOCOL{"protocol", 141, 1, Kind::TEXT};            // the default's letter
constexpr Field PACKED_FLAGS{"packed_flags", 142, 1, Kind::UINT8};
constexpr Field LAST_DIR_SCAN{"last_dir_scan", 143, 2, Kind::UINT16};  // a DOS date
constexpr Field SECURITY_LEVEL{"security_level", 145, 2, Kind::INT16};
constexpr Field TIMES_ON{"times_on", 147, 2, Kind::UINT16};
constexpr Field PAGE_LENGTH{"page_length", 149, 1, Kind::UINT8};
constexpr Field UPLOADS{"uploads", 150, 2, Kind::UINT16};
constexpr Field DOWNLOADS{"downloads", 152, 2, Kind::UINT16};
constexpr Field BYTES_TODAY{"bytes_today", 154, 4, Kind::UINT32};  // downloaded today
constexpr Field COMMENT1{"comment1", 158, 31, Kind::ZTEXT};        // the user's
constexpr Field COMMENT2{"comment2", 189, 31, Kind::ZTEXT};        // the sysop's
constexpr Field MINUTES_ON{"minutes_on", 220, 2, Kind::UINT16};
constexpr Field EXPIRY{"expiry", 222, 2, Kind::UINT16};  // days since 1900-01-01; 0: none
constexpr Field EXPIRED_LEVEL{"expired_level", 224, 2, Kind::INT16};
constexpr Field LAST_CONFERENCE{"last_conference", 226, 2, Kind::UINT16};
constexpr Field TOTAL_DOWNLOADED{"total_downloaded", 228, 4, Kind::UINT32};  // bytes
constexpr Field TOTAL_UPLOADED{"total_uploaded", 232, 4, Kind::UINT32};      // bytes
constexpr Field DELETE_FLAG{"delete_flag", 236, 1, Kind::UINT8};
constexpr Field INF_RECORD_NUMBER{"inf_record_number", 237, 4, Kind::UINT32};  // in USERS.INF
constexpr Field FLAGS{"flags", 241, 1, Kind::UINT8};
constexpr Field RESERVED{"reserved", 242, 8, Kind::TEXT};  // bytes 390-397 of the USERS record
constexpr Field MESSAGES_READ{"messages_read", 250, 4, Kind::UINT32};
constexpr Field MESSAGES_LEFT{"messages_left", 254, 4, Kind::UINT32};

// Every field above, in the order of the file: together they cover it.
constexpr Field FIELDS[] = {
    VERSION,
    RECORD_NUMBER,
    RECORD_SIZE,
    CONFERENCE_AREAS,
    BITMAP_FIELDS,
    BITMAP_FIELD_SIZE,
    APPLICATION_NAME,
    APPLICATION_VERSION,
    APPLICATION_RECORD_SIZE,
    APPLICATION_CONFERENCE_SIZE,
    APPLICATION_OFFSET,
    UPDATED,
    NAME,
    CITY,
    PASSWORD,
    DATA_PHONE,
    HOME_PHONE,
    LAST_DATE_ON,
    LAST_TIME_ON,
    EXPERT,
    PROTOCOL,
    PACKED_FLAGS,
    LAST_DIR_SCAN,
    SECURITY_LEVEL,
    TIMES_ON,
    PAGE_LENGTH,
    UPLOADS,
    DOWNLOADS,
    BYTES_TODAY,
    COMMENT1,
    COMMENT2,
    MINUTES_ON,
    EXPIRY,
    EXPIRED_LEVEL,
    LAST_CONFERENCE,
    TOTAL_DOWNLOADED,
    TOTAL_UPLOADED,
    DELETE_FLAG,
    INF_RECORD_NUMBER,
    FLAGS,
    RESERVED,
    MESSAGES_READ,
    MESSAGES_LEFT,
};

}  // namespace formats::users_sys
