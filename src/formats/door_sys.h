// door_sys: DOOR.SYS, 52 lines (some BBSes write the first 31 and leave the rest empty).
// A BBS that reads it back takes line 15, the security level, among others; so a raised
// level is handed back on line 15 alone.
#pragma once

#include <cstddef>

#include "formats/drop_lines.h"

namespace formats::door_sys {

constexpr std::size_t LINES = 52;
constexpr std::size_t SHORT_LINES = 31;  // as the BBSes that write the short form do

constexpr Line COM_PORT{"com_port", 1, LineKind::COM_PORT};
constexpr Line LINE_RATE{"line_rate", 2, LineKind::NUMBER};
constexpr Line DATA_BITS{"data_bits", 3, LineKind::NUMBER};
constexpr Line NODE{"node", 4, LineKind::NUMBER};
constexpr Line DTE_RATE{"dte_rate", 5, LineKind::NUMBER};
constexpr Line SCREEN_DISPLAY{"screen_display", 6, LineKind::YES_NO};
constexpr Line PRINTER{"printer", 7, LineKind::YES_NO};
constexpr Line PAGE_BELL{"page_bell", 8, LineKind::YES_NO};
constexpr Line CALLER_ALARM{"caller_alarm", 9, LineKind::YES_NO};
constexpr Line USER_NAME{"user_name", 10, LineKind::TEXT};
constexpr Line CITY{"city", 11, LineKind::TEXT};
constexpr Line HOME_PHONE{"home_phone", 12, LineKind::TEXT};
constexpr Line DATA_PHONE{"data_phone", 13, LineKind::TEXT};  // work / data
constexpr Line PASSWORD{"password", 14, LineKind::TEXT};
constexpr Line SECURITY_LEVEL{"security_level", 15, LineKind::NUMBER};
constexpr Line TIMES_ON{"times_on", 16, LineKind::NUMBER};
constexpr Line LAST_DATE_ON{"last_date_on", 17, LineKind::DATE};
constexpr Line SECONDS_LEFT{"seconds_left", 18, LineKind::NUMBER};
constexpr Line MINUTES_LEFT{"minutes_left", 19, LineKind::NUMBER};
constexpr Line GRAPHICS{"graphics", 20, LineKind::GRAPHICS};
constexpr Line SCREEN_LENGTH{"screen_length", 21, LineKind::NUMBER};
constexpr Line EXPERT{"expert", 22, LineKind::YES_NO};
constexpr Line CONFERENCES{"conferences", 23, LineKind::TEXT};            // registered in
constexpr Line EXIT_CONFERENCE{"exit_conference", 24, LineKind::NUMBER};  // exited to the door from
constexpr Line EXPIRY_DATE{"expiry_date", 25, LineKind::DATE};
constexpr Line USER_NUMBER{"user_number", 26, LineKind::NUMBER};  // the record number
constexpr Line PROTOCOL{"protocol", 27, LineKind::TEXT};          // the default
constexpr Line UPLOADS{"uploads", 28, LineKind::NUMBER};          // in total
constexpr Line DOWNLOADS{"downloads", 29, LineKind::NUMBER};      // in total
constexpr Line KB_TODAY{"kb_today", 30, LineKind::NUMBER};        // downloaded today
constexpr Line KB_LIMIT{"kb_limit", 31, LineKind::NUMBER};        // download limit a day
constexpr Line BIRTHDAY{"birthday", 32, LineKind::DATE};
constexpr Line MAIN_DIR{"main_dir", 33, LineKind::TEXT};
constexpr Line GEN_DIR{"gen_dir", 34, LineKind::TEXT};
constexpr Line SYSOP_NAME{"sysop_name", 35, LineKind::TEXT};
constexpr Line ALIAS{"alias", 36, LineKind::TEXT};
constexpr Line EVENT_TIME{"event_time", 37, LineKind::TIME};
constexpr Line ERROR_CORRECTING{"error_correcting", 38, LineKind::YES_NO};
constexpr Line ANSI_BUT_NG{"ansi_but_ng", 39, LineKind::YES_NO};  // ANSI supported, NG mode
constexpr Line RECORD_LOCKING{"record_locking", 40, LineKind::YES_NO};
constexpr Line DEFAULT_COLOUR{"default_colour", 41, LineKind::NUMBER};
constexpr Line TIME_CREDITS{"time_credits", 42, LineKind::NUMBER};  // in minutes
constexpr Line LAST_FILE_SCAN{"last_file_scan", 43, LineKind::DATE};
constexpr Line CALL_TIME{"call_time", 44, LineKind::TIME};
constexpr Line LAST_CALL_TIME{"last_call_time", 45, LineKind::TIME};
constexpr Line MAX_DAILY_FILES{"max_daily_files", 46, LineKind::NUMBER};
constexpr Line FILES_TODAY{"files_today", 47, LineKind::NUMBER};      // downloaded today
constexpr Line KB_UPLOADED{"kb_uploaded", 48, LineKind::NUMBER};      // in total
constexpr Line KB_DOWNLOADED{"kb_downloaded", 49, LineKind::NUMBER};  // in total
constexpr Line COMMENT{"comment", 50, LineKind::TEXT};
constexpr Line DOORS_OPENED{"doors_opened", 51, LineKind::NUMBER};
constexpr Line MESSAGES_LEFT{"messages_left", 52, LineKind::NUMBER};

// Every line above, in the order of the file.
constexpr Line ALL[] = {
    COM_PORT,       LINE_RATE,        DATA_BITS,      NODE,
    DTE_RATE,       SCREEN_DISPLAY,   PRINTER,        PAGE_BELL,
    CALLER_ALARM,   USER_NAME,        CITY,           HOME_PHONE,
    DATA_PHONE,     PASSWORD,         SECURITY_LEVEL, TIMES_ON,
    LAST_DATE_ON,   SECONDS_LEFT,     MINUTES_LEFT,   GRAPHICS,
    SCREEN_LENGTH,  EXPERT,           CONFERENCES,    EXIT_CONFERENCE,
    EXPIRY_DATE,    USER_NUMBER,      PROTOCOL,       UPLOADS,
    DOWNLOADS,      KB_TODAY,         KB_LIMIT,       BIRTHDAY,
    MAIN_DIR,       GEN_DIR,          SYSOP_NAME,     ALIAS,
    EVENT_TIME,     ERROR_CORRECTING, ANSI_BUT_NG,    RECORD_LOCKING,
    DEFAULT_COLOUR, TIME_CREDITS,     LAST_FILE_SCAN, CALL_TIME,
    LAST_CALL_TIME, MAX_DAILY_FILES,  FILES_TODAY,    KB_UPLOADED,
    KB_DOWNLOADED,  COMMENT,          DOORS_OPENED,   MESSAGES_LEFT,
};

}  // namespace formats::door_sys
