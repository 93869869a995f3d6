// State of the door run itself: command line, mode of the run, the logoff flag.
#pragma once

#include <cstdint>

#include "kit/util/bounded_string.h"

struct LifecycleState {
    BoundedString<20> door_name = "Durnix";
    BoundedString<37> kit_version;
    BoundedString<5> banner_version = "3.4";
    char mode_letter = '-';
    bool suppress_more = false;
    bool local_mode = false;
    bool local_call = true;
    BoundedString<50> start_dir;
    BoundedString<50> home_dir;
    bool ok_flag = false;
    bool forced_logoff = false;
    bool shutting_down = false;  // close_door has begun: the door's part of the call is over
    bool event_ran = false;
    std::int16_t call_phase = -99;
    std::int16_t param_count = 0;  // command-line parameters given
    BoundedString<50> config_file;
    BoundedString<50> system_dir;
    BoundedString<50> comspec;
    BoundedString<50> door_bat_path;
    BoundedString<50> pcboard_sys_path;
};
