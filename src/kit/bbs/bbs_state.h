// State of the BBS-file modules: the PCBOARD.SYS image and the caller's USERS record with the
// kit's names for their fields (the layouts: formats/), the line reader's open file, the PCBOARD.DAT settings, the door
// file names, the printer echo and what the time checks remember.
#pragma once

#include <cstdint>
#include <string_view>

#include "formats/field.h"
#include "formats/pcboard_sys.h"
#include "formats/users_record.h"
#include "kit/dos/dos_state.h"
#include "kit/util/bounded_string.h"
#include "kit/util/heap_string.h"

// PCBOARD.SYS (pcboard_sys.h): the fields the kit reads and writes, by the kit's names, from
// the file's layout (formats/pcboard_sys.h).
constexpr formats::Field SYS_DISPLAY_FLAG = formats::pcboard_sys::DISPLAY_FLAG;  // "-1" on / " 0" off
constexpr formats::Field SYS_PRINTER_FLAG = formats::pcboard_sys::PRINTER_FLAG;
constexpr formats::Field SYS_PAGE_BELL_FLAG = formats::pcboard_sys::PAGE_BELL_FLAG;
constexpr formats::Field SYS_ALARM_FLAG = formats::pcboard_sys::ALARM_FLAG;
constexpr formats::Field SYS_SYSOP_FLAG = formats::pcboard_sys::SYSOP_FLAG;
constexpr formats::Field SYS_ERROR_CORRECTED_FLAG = formats::pcboard_sys::ERROR_CORRECTED_FLAG;
constexpr formats::Field SYS_GRAPHICS_MODE = formats::pcboard_sys::GRAPHICS_MODE;  // 'Y', '7' or 'N'
constexpr formats::Field SYS_PORT_SPEED = formats::pcboard_sys::PORT_SPEED;
constexpr formats::Field SYS_CONNECT_SPEED = formats::pcboard_sys::CONNECT_SPEED;
constexpr formats::Field SYS_USER_NUMBER = formats::pcboard_sys::USER_NUMBER;
constexpr formats::Field SYS_CALLER_FIRST_NAME = formats::pcboard_sys::CALLER_FIRST_NAME;
constexpr formats::Field SYS_LOGON_MINUTE = formats::pcboard_sys::LOGON_MINUTE;
constexpr formats::Field SYS_PRIOR_USE_MINUTES = formats::pcboard_sys::PRIOR_USE_MINUTES;
constexpr formats::Field SYS_LOGON_TIME = formats::pcboard_sys::LOGON_TIME;  // "hh:mm"
constexpr formats::Field SYS_MINUTES_ALLOWED = formats::pcboard_sys::MINUTES_ALLOWED;
constexpr formats::Field SYS_DOWNLOAD_K_ALLOWED = formats::pcboard_sys::DOWNLOAD_K_ALLOWED;
constexpr formats::Field SYS_CONFERENCE_ADDED_MINUTES = formats::pcboard_sys::CONFERENCE_ADDED_MINUTES;
constexpr formats::Field SYS_CREDIT_MINUTES = formats::pcboard_sys::CREDIT_MINUTES;
constexpr formats::Field SYS_LANGUAGE_EXT = formats::pcboard_sys::LANGUAGE_EXT;
constexpr formats::Field SYS_CALLER_NAME = formats::pcboard_sys::CALLER_NAME;
constexpr formats::Field SYS_MINUTES_LEFT = formats::pcboard_sys::MINUTES_LEFT;
constexpr formats::Field SYS_CONFERENCE_NUMBER = formats::pcboard_sys::CONFERENCE_NUMBER;
constexpr formats::Field SYS_CALLER_BLOCK = formats::pcboard_sys::CALLER_BLOCK;  // blanked at a forced logoff
constexpr const char* SYS_SWITCH_ON = formats::pcboard_sys::SWITCH_ON;           // "-1"
constexpr const char* SYS_SWITCH_OFF = formats::pcboard_sys::SWITCH_OFF;         // " 0"
constexpr std::int16_t SYS_DOWNLOAD_UNLIMITED = formats::pcboard_sys::DOWNLOAD_UNLIMITED;
constexpr std::uint16_t PCBOARD_SYS_SIZE = formats::pcboard_sys::SIZE;
constexpr std::uint16_t PCBOARD_SYS_EXT_SIZE = formats::pcboard_sys::EXTENSION_SIZE;

// The image of PCBOARD.SYS, and what start-up takes from it.
struct PcboardSysState {
    std::uint8_t pcboard_sys[PCBOARD_SYS_SIZE] = {};          // the main block, as read
    std::uint8_t pcboard_sys_ext[PCBOARD_SYS_EXT_SIZE] = {};  // the bytes after it, carried unread
    // Bytes read into each block: exactly these go back.
    std::uint16_t pcboard_sys_len = 0;
    std::uint16_t pcboard_sys_ext_len = 0;
    // Taken from the image at start-up, trailing blanks and control characters removed.
    BoundedString<8> caller_baud;  // the connect speed ("Local" on the BBS console)
    bool ansi_graphics = false;    // the caller gets ANSI (mode 'Y'; LOCAL: local_graphics)
    BoundedString<20> first_name;
    BoundedString<4> language;    // the language file extension
    BoundedString<30> user_name;  // the caller's full name, set by load_user

    // Field access: a field's text as it stands, its first character, its 16-bit numbers.
    std::string_view text(const formats::Field& f) const { return formats::text_at(pcboard_sys, f); }
    char flag(const formats::Field& f) const { return formats::char_at(pcboard_sys, f); }
    std::int16_t int16(const formats::Field& f) const { return formats::int16_at(pcboard_sys, f); }
    std::uint16_t word(const formats::Field& f) const { return formats::uint16_at(pcboard_sys, f); }
    void set_flag(const formats::Field& f, char c) { formats::put_byte(pcboard_sys, f, static_cast<std::uint8_t>(c)); }
    void set_int16(const formats::Field& f, std::int32_t v) { formats::put_int16(pcboard_sys, f, v); }
    // The text cut or padded with blanks to the field's width.
    void set_text(const formats::Field& f, std::string_view text) { formats::put_text(pcboard_sys, f, text); }
};

// The USERS record (users.h): the fields the kit reads and writes, by the kit's names, from
// the record's layout (formats/users_record.h).
constexpr formats::Field USR_CITY = formats::users_record::CITY;
constexpr formats::Field USR_PASSWORD = formats::users_record::PASSWORD;
constexpr formats::Field USR_DATA_PHONE = formats::users_record::DATA_PHONE;
constexpr formats::Field USR_HOME_PHONE = formats::users_record::HOME_PHONE;
constexpr formats::Field USR_LAST_DATE_ON = formats::users_record::LAST_DATE_ON;  // YYMMDD
constexpr formats::Field USR_LAST_TIME_ON = formats::users_record::LAST_TIME_ON;
constexpr formats::Field USR_EXPERT_MODE = formats::users_record::EXPERT_MODE;  // 'Y'
constexpr formats::Field USR_TEXT_FIELD6 = formats::users_record::TEXT_FIELD6;
constexpr formats::Field USR_SECURITY_LEVEL = formats::users_record::SECURITY_LEVEL;
constexpr formats::Field USR_TIMES_ON = formats::users_record::TIMES_ON;
constexpr formats::Field USR_PAGE_LENGTH = formats::users_record::PAGE_LENGTH;
constexpr formats::Field USR_UPLOADS = formats::users_record::UPLOADS;
constexpr formats::Field USR_DOWNLOADS = formats::users_record::DOWNLOADS;
constexpr formats::Field USR_DAY_BYTES = formats::users_record::DAY_BYTES;  // MBF double
constexpr formats::Field USR_COMMENT1 = formats::users_record::COMMENT1;
constexpr formats::Field USR_COMMENT2 = formats::users_record::COMMENT2;
constexpr formats::Field USR_MINUTES_TODAY = formats::users_record::MINUTES_TODAY;
constexpr formats::Field USR_EXPIRY_DATE = formats::users_record::EXPIRY_DATE;  // YYMMDD
constexpr formats::Field USR_EXPIRED_LEVEL = formats::users_record::EXPIRED_LEVEL;
constexpr formats::Field USR_CONFERENCE_BYTE = formats::users_record::CONFERENCE_BYTE;  // 255: the word at 398
constexpr formats::Field USR_DL_BYTES = formats::users_record::DL_BYTES;                // MBF double
constexpr formats::Field USR_UL_BYTES = formats::users_record::UL_BYTES;                // MBF double
constexpr formats::Field USR_CONF_MACRO = formats::users_record::CONF_MACRO;
constexpr formats::Field USR_FILE_NUMBER = formats::users_record::FILE_NUMBER;
constexpr formats::Field USR_EXTRA_DL_K = formats::users_record::EXTRA_DL_K;
constexpr formats::Field USR_CONFERENCE_WORD = formats::users_record::CONFERENCE_WORD;
constexpr std::uint16_t USERS_RECORD_SIZE = formats::users_record::SIZE;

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

    // Field access: a field's text as it stands, its first byte, its 16-bit numbers, and the
    // field's first byte in the record (an MBF real's, for the conversions of util/mbf.h).
    std::string_view text(const formats::Field& f) const { return formats::text_at(user_record, f); }
    std::uint8_t byte(const formats::Field& f) const { return formats::byte_at(user_record, f); }
    std::int16_t int16(const formats::Field& f) const { return formats::int16_at(user_record, f); }
    std::uint16_t word(const formats::Field& f) const { return formats::uint16_at(user_record, f); }
    const std::uint8_t* at(const formats::Field& f) const { return user_record + f.offset; }
    void set_byte(const formats::Field& f, std::uint32_t v) { formats::put_byte(user_record, f, v); }
    void set_int16(const formats::Field& f, std::int32_t v) { formats::put_int16(user_record, f, v); }
    // The text cut or padded with blanks to the field's width.
    void set_text(const formats::Field& f, std::string_view text) { formats::put_text(user_record, f, text); }
};

// The line reader (readbas.h): the open file, its buffer, and the comment character, kept
// between calls.
struct ReadbasState {
    TextFile readbas_file;
    std::uint8_t* readbas_buffer = nullptr;  // 8704-byte DOS block; null when no file is open
    BoundedString<50> readbas_name;          // the file most recently opened
    char comment_char = '#';                 // starts a comment; ';' from the first translation table on
};

// The PCBOARD.DAT settings read (pcboard_dat.h; a missing line reads as Ctrl-Z, 0 or false).
struct BoardConfig {
    HeapString sysop_name = nullptr;
    bool local_graphics = false;  // a LOCAL run gets ANSI graphics
    HeapString users_path = nullptr;
    HeapString caller_log_path = nullptr;  // empty: no log; the node id appended on a network
    HeapString limits_path = nullptr;
    HeapString download_security_path = nullptr;  // the file-security list
    HeapString node_status_path = nullptr;
    HeapString exit_display_file = nullptr;  // shown by the exit report
    HeapString offhook_command = nullptr;
    bool offhook_on_logoff = false;  // take the modem off-hook when a logged-off call ends
    bool allow_all_chars = false;    // the line editor accepts every character code
    bool mark_sysop_flag = false;    // at exit a blank PCBOARD.SYS sysop flag becomes 'X'
    bool expiry_enforced = false;
    std::int16_t keyboard_timeout = 0;  // inactivity limit in minutes; 0 none
    bool network_mode = false;          // several nodes
    HeapString node_id = nullptr;
    std::int16_t node_poll_seconds = 0;  // between looks for chat requests
    HeapString board_name = nullptr;
    BoundedString<4> archive_ext = ".ZIP";  // of the caller's scratch and mail files
    HeapString sysop_macros[10] = {};       // the texts of the sysop's Shift-F1 .. Shift-F10
    bool event_active = false;
    BoundedString<7> event_time;          // "hh:mm"
    std::int16_t event_lead_minutes = 0;  // callers must be off this long before the event
    bool event_keeps_limit = false;       // the event never cuts the time limit
    std::int16_t printer_port = 0;        // 1 for the first printer; 0 none
};

// The door file names (door_files.h): what $SCRATCH$, $MAIL$ and $R$ show.
struct DoorNames {
    BoundedString<8> caller_file_number;
    BoundedString<50> scratch_name;
    BoundedString<50> mail_name;
    BoundedString<50> door_res_path;
};

// The printer echo of the caller log (caller_log.h), which a sysop key turns on and off.
struct CallerLogState {
    bool printer_echo = false;  // all caller output goes to the printer too (a sysop key)
};

// What the time checks (time_limits.h) remember between calls.
struct TimeLimitState {
    bool event_warning_pending = true;      // "Time limit reduced" not shown yet
    std::int16_t last_warned_minutes = 99;  // time_left at the latest disconnect check
    // Re-entry guards.
    bool in_check_time_exceeded = false;
    bool in_add_time_credit = false;
};
