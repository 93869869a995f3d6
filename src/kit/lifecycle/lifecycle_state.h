// State of the door run itself: command line, mode of the run, the logoff flag.
#pragma once

#include <cstdint>

#include "kit/util/bounded_string.h"

// call_phase: where the call stands for the BBS's end-of-call bookkeeping.
constexpr std::int16_t CALL_PHASE_ON = -99;        // from start-up on
constexpr std::int16_t CALL_PHASE_REPORTED = -77;  // the exit report has run

// The kit's version, as the error log names it ("in Zandor 3.40 of 04-01-91") and the door's
// --version line shows it.
constexpr const char* KIT_VERSION = "3.40 of 04-01-91";

// What ended a call early: whichever check set forced_logoff first.
enum class LogoffReason : std::uint8_t {
    NONE,
    TIME_LIMIT,        // the call's time used up
    KEYBOARD_LIMIT,    // no key within the inactivity limit
    CARRIER_LOST,      // the caller hung up
    INPUT_ERRORS,      // too many invalid inputs
    SYSOP_LOCK_OUT,    // F2
    SYSOP_DISCONNECT,  // F8
};

struct LifecycleState {  // startup.cpp, exit_report.cpp
    // Shown in "$door.err", on the status line and in the shell's prompt: "Zandor" from
    // init_door on, the program's own name once it takes over.
    BoundedString<20> door_name = "Durnix";
    BoundedString<37> kit_version;
    BoundedString<5> banner_version = "3.4";
    // The first character of the third parameter ('-' without one, 'K' in a LOCAL run): which
    // messages and limits apply.
    char mode_letter = '-';
    bool suppress_more = false;   // third parameter of two characters ending in G: no pauses
    bool local_mode = false;      // a LOCAL run: no BBS files read or written
    bool local_call = true;       // no modem: nothing goes to the serial port
    BoundedString<50> start_dir;  // current directory at start; the shell comes back to it
    BoundedString<50> home_dir;   // start_dir, as $PLAY$ shows it
    // The latest open made through the kit (openfile, the configuration file) succeeded; it
    // means nothing else, so a program keeps its own outcomes in its own state.
    bool ok_flag = false;
    // The call is over; set by the time, inactivity, carrier, input-error and sysop checks,
    // never cleared. Every input routine then answers KEY_CALL_LOST.
    bool forced_logoff = false;
    LogoffReason logoff_reason = LogoffReason::NONE;
    // What the program made of a call that was not ended early ("completed", "declined"),
    // for the host's record of the call; empty: nothing to say.
    BoundedString<100> call_outcome;
    bool shutting_down = false;  // close_door has begun: the door's part of the call is over
    bool event_ran = false;      // the exit report prepared the event
    std::int16_t call_phase = CALL_PHASE_ON;
    std::int16_t param_count = 0;  // command-line parameters given
    BoundedString<50> config_file;
    BoundedString<50> system_dir;  // a drive root "C:\" loses its backslash
    BoundedString<50> comspec;
    BoundedString<50> door_bat_path;
    BoundedString<50> pcboard_sys_path;

    // Ends the call: forced_logoff, with `why` when it is the first reason.
    void log_off(LogoffReason why)
    {
        if (!forced_logoff) logoff_reason = why;
        forced_logoff = true;
    }
};
