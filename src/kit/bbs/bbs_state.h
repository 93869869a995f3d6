// State of the BBS-file modules: the PCBOARD.SYS image and the caller's USERS record with
// their layouts, the line reader's open file, the PCBOARD.DAT settings, the door file names,
// the printer echo and what the time checks remember.
#pragma once

#include <cstdint>
#include <cstring>

#include "kit/dos/dos_state.h"
#include "kit/util/bounded_string.h"
#include "kit/util/heap_string.h"
#include "kit/util/numbers.h"

// PCBOARD.SYS (pcboard_sys.h). The layout of the main block: each field's offset.
enum PcboardSysOffset : std::uint16_t {
    SYS_DISPLAY_FLAG = 0,          // 2 chars, "-1" on / " 0" off
    SYS_PRINTER_FLAG = 2,          // 2 chars
    SYS_PAGE_BELL_FLAG = 4,        // 2 chars
    SYS_ALARM_FLAG = 6,            // 2 chars
    SYS_SYSOP_FLAG = 8,            // 1 char
    SYS_ERROR_CORRECTED_FLAG = 9,  // 2 chars
    SYS_GRAPHICS_MODE = 11,        // 1 char: 'Y', '7' or 'N'
    SYS_PORT_SPEED = 13,           // 5 chars
    SYS_CONNECT_SPEED = 18,        // 5 chars
    SYS_USER_NUMBER = 23,          // int16
    SYS_CALLER_FIRST_NAME = 25,    // 15 chars
    SYS_LOGON_MINUTE = 52,         // int16
    SYS_PRIOR_USE_MINUTES = 54,    // int16
    SYS_LOGON_TIME = 56,           // 5 chars hh:mm
    SYS_MINUTES_ALLOWED = 61,      // int16
    SYS_DOWNLOAD_K_ALLOWED = 63,   // int16
    SYS_CONFERENCE_ADDED_MINUTES = 76,  // int16
    SYS_CREDIT_MINUTES = 78,       // int16
    SYS_LANGUAGE_EXT = 80,         // 4 chars
    SYS_CALLER_NAME = 84,          // 25 chars
    SYS_MINUTES_LEFT = 109,        // int16
    SYS_CONFERENCE_NUMBER = 142,   // uint16
};
constexpr std::uint16_t PCBOARD_SYS_SIZE = 144;
constexpr std::uint16_t PCBOARD_SYS_EXT_SIZE = 1000;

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
    BoundedString<4> language;     // the language file extension
    BoundedString<30> user_name;   // the caller's full name, set by load_user

    // Field access: a pointer to the field's first byte, and its 16-bit numbers.
    char* field(std::uint16_t off) { return reinterpret_cast<char*>(pcboard_sys + off); }
    const char* field(std::uint16_t off) const { return reinterpret_cast<const char*>(pcboard_sys + off); }
    char flag(std::uint16_t off) const { return static_cast<char>(pcboard_sys[off]); }
    std::int16_t int16(std::uint16_t off) const { return image_int16(pcboard_sys, off); }
    void set_int16(std::uint16_t off, std::int32_t v) { set_image_int16(pcboard_sys, off, v); }
    void set_text(std::uint16_t off, const char* text, std::size_t width)
    {
        std::memcpy(pcboard_sys + off, text, width);
    }
};

// The USERS record (users.h). The layout of the 400-byte record: each field's offset.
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

// The line reader (readbas.h): the open file, its buffer, and the comment character, kept
// between calls.
struct ReadbasState {
    TextFile readbas_file;
    std::uint8_t* readbas_buffer = nullptr;  // 8704-byte DOS block; null when no file is open
    BoundedString<50> readbas_name;          // the file most recently opened
    char comment_char = '#';  // starts a comment; ';' from the first translation table on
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
    HeapString sysop_macros[10] = {};        // the texts of the sysop's Shift-F1 .. Shift-F10
    bool event_active = false;
    BoundedString<7> event_time;             // "hh:mm"
    std::int16_t event_lead_minutes = 0;     // callers must be off this long before the event
    bool event_keeps_limit = false;          // the event never cuts the time limit
    std::int16_t printer_port = 0;           // 1 for the first printer; 0 none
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
