// PCBOARD.SYS: the exchange record through which the BBS hands the caller to the door and takes
// the caller back. Read whole, changed only in the named fields, written back byte for byte.
// A LOCAL run neither reads nor writes it.
#pragma once

#include <cstdint>
#include <cstring>

#include "kit/util/bounded_string.h"
#include "kit/util/numbers.h"

// The layout of the main block: each field's offset.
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

// The image of the file, and what start-up takes from it.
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

// Reads up to 144 bytes into the main block (zero-filled first) and up to 1000 more into the
// extension block, noting how many of each came; a failed read counts as none. Fatal
// "[9990] Can't open: <path>" when the file cannot be opened. No validation.
void read_pcboard_sys();
// read_pcboard_sys, then checks that a caller is logged in (a name, and a user number that is
// neither two blanks nor "-1"): otherwise deletes $DOOR.BAT (mode letter '-', 'N' or 'R') and
// ends on the fatal path with "Not Logged In or Invalid User Number in PCBOARD.SYS! U=<n>".
// Then sets local_call, caller_baud, ansi_graphics, first_name and language from the record.
void load_pcboard_sys();
// Sets the conference number (offset 142) from the user record's conference byte and replaces
// the file whole with exactly the bytes that were read (replace_whole, dos_files.h: a new file
// beside it renamed over it, so the BBS finds its own file on any failure). Fatal "[112] Can't
// open: <path>" when it cannot be created or replaced; a short write is a fatal WRITE FAILURE.
void write_pcboard_sys();
// Blanks bytes 9-127 (the caller) first, so the BBS finds nobody on the node: the write-back
// after a forced logoff.
void write_pcboard_sys_logoff();
