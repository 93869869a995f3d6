// PCBOARD.DAT: the BBS's system configuration, read once at start-up strictly by line number.
#pragma once

#include <cstdint>

#include "kit/util/bounded_string.h"
#include "kit/util/heap_string.h"

// The settings read (a missing line reads as Ctrl-Z, 0 or false).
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
