// DoorState: the kit's global state, one record per owner so that every field's owner shows
// in its name (door.serial.com_port, door.out.line_count). The records' member initialisers are
// the values the process starts with; init_kit_state sets the rest at start-up. Each subsystem
// keeps its records in its own *_state.h, and this header includes only those.
#pragma once

#include <cstdint>

#include "kit/bbs/bbs_state.h"
#include "kit/console/console_state.h"
#include "kit/display/display_state.h"
#include "kit/dos/dos_state.h"
#include "kit/input/input_state.h"
#include "kit/lifecycle/lifecycle_state.h"
#include "kit/output/output_state.h"
#include "kit/serial/serial_state.h"
#include "kit/sysop/sysop_state.h"
#include "kit/util/util_state.h"

// Key codes that every input routine may return besides ordinary characters. 0xE3 from the
// caller's line or the local keyboard is never delivered as a key.
constexpr std::uint8_t KEY_CALL_LOST = 0xE3;  // the call is over
constexpr std::uint8_t KEY_NONE = 0xFF;       // a local key was used up by a sysop function

struct DoorState {
    LifecycleState life;
    OutputState out;
    UtilState util;
    PcboardSysState sys;
    UserState user;
    ReadbasState readbas;
    BoardConfig config;
    DoorNames names;
    CallerLogState log;
    TimeLimitState time;
    DosState dos;
    FatalState fatal;
    SerialState serial;
    InputState input;
    ConsoleState console;
    MacroState macro;
    SysopState sysop;
};

extern DoorState door;

// Puts every record back to its initial values (tests; the process starts that way).
void reset_door_state();
