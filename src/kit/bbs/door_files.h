// The names of the caller's per-call files and of the file-out log.
#pragma once

#include "kit/util/bounded_string.h"

// What $SCRATCH$, $MAIL$ and $R$ show.
struct DoorNames {
    BoundedString<8> caller_file_number;
    BoundedString<50> scratch_name;
    BoundedString<50> mail_name;
    BoundedString<50> door_res_path;
};

// Once per run, after the user record and PCBOARD.DAT: the caller's file number (user record
// byte 394) and from it the scratch and mail names ("17.ZIP"), "\$DOOR.RES", and
// file_out_name: CAPFILE as given, else DEBUG.OUT (DEBUG<node>.OUT on a network board).
void build_door_file_names();
