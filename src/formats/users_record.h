// users_record: a record of the BBS's USERS file, 400 bytes for each caller, record N (from
// 1) at (N - 1) x 400. Texts are blank-padded, dates six digits YYMMDD, byte counts 8-byte
// MBF reals (mbf.h). The bytes no field names belong to the BBS and go back as they came.
#pragma once

#include <cstddef>
#include <cstdint>

#include "formats/field.h"

namespace formats::users_record {

constexpr std::size_t SIZE = 400;

constexpr Field NAME{"name", 0, 25, Kind::TEXT};
constexpr Field CITY{"city", 25, 24, Kind::TEXT};
constexpr Field PASSWORD{"password", 49, 12, Kind::TEXT};
constexpr Field DATA_PHONE{"data_phone", 61, 13, Kind::TEXT};
constexpr Field HOME_PHONE{"home_phone", 74, 13, Kind::TEXT};
constexpr Field LAST_DATE_ON{"last_date_on", 87, 6, Kind::TEXT};  // YYMMDD
constexpr Field LAST_TIME_ON{"last_time_on", 93, 5, Kind::TEXT};  // "HH:MM"
constexpr Field EXPERT_MODE{"expert_mode", 98, 1, Kind::TEXT};    // 'Y': expert
constexpr Field TEXT_FIELD6{"text_field6", 101, 6, Kind::TEXT};
constexpr Field SECURITY_LEVEL{"security_level", 107, 1, Kind::UINT8};  // the stored level
constexpr Field TIMES_ON{"times_on", 108, 2, Kind::INT16};
constexpr Field PAGE_LENGTH{"page_length", 110, 1, Kind::UINT8};  // in lines
constexpr Field UPLOADS{"uploads", 111, 2, Kind::UINT16};
constexpr Field DOWNLOADS{"downloads", 113, 2, Kind::UINT16};
constexpr Field DAY_BYTES{"day_bytes", 115, 8, Kind::MBF_DOUBLE};  // downloaded today
constexpr Field COMMENT1{"comment1", 123, 30, Kind::TEXT};
constexpr Field COMMENT2{"comment2", 153, 30, Kind::TEXT};
constexpr Field MINUTES_TODAY{"minutes_today", 183, 2, Kind::INT16};
constexpr Field EXPIRY_DATE{"expiry_date", 185, 6, Kind::TEXT};       // YYMMDD; a leading '0': none
constexpr Field EXPIRED_LEVEL{"expired_level", 191, 1, Kind::UINT8};  // the level after expiry
// The caller's conference; CONFERENCE_IN_WORD says that it is CONFERENCE_WORD instead.
constexpr Field CONFERENCE_BYTE{"conference_byte", 192, 1, Kind::UINT8};
constexpr Field DL_BYTES{"dl_bytes", 208, 8, Kind::MBF_DOUBLE};   // downloaded in total
constexpr Field UL_BYTES{"ul_bytes", 216, 8, Kind::MBF_DOUBLE};   // uploaded in total
constexpr Field CONF_MACRO{"conf_macro", 393, 1, Kind::UINT8};    // the number $CONF$ shows
constexpr Field FILE_NUMBER{"file_number", 394, 1, Kind::UINT8};  // names the scratch files
constexpr Field EXTRA_DL_K{"extra_dl_k", 396, 2, Kind::UINT16};   // download allowance in K
constexpr Field CONFERENCE_WORD{"conference_word", 398, 2, Kind::INT16};

constexpr std::uint8_t CONFERENCE_IN_WORD = 255;
constexpr char NO_EXPIRY = '0';  // the first character of an expiry date that never comes

// Every field above, in the order of the record.
constexpr Field FIELDS[] = {
    NAME,        CITY,        PASSWORD,       DATA_PHONE,    HOME_PHONE,  LAST_DATE_ON,    LAST_TIME_ON,
    EXPERT_MODE, TEXT_FIELD6, SECURITY_LEVEL, TIMES_ON,      PAGE_LENGTH, UPLOADS,         DOWNLOADS,
    DAY_BYTES,   COMMENT1,    COMMENT2,       MINUTES_TODAY, EXPIRY_DATE, EXPIRED_LEVEL,   CONFERENCE_BYTE,
    DL_BYTES,    UL_BYTES,    CONF_MACRO,     FILE_NUMBER,   EXTRA_DL_K,  CONFERENCE_WORD,
};

}  // namespace formats::users_record
