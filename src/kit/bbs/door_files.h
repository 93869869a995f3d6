// The names of the caller's per-call files and of the file-out log.
#pragma once

// Once per run, after the user record and PCBOARD.DAT: the caller's file number (user record
// byte 394) and from it the scratch and mail names ("17.ZIP"), "\$DOOR.RES", and
// file_out_name: CAPFILE as given, else DEBUG.OUT (DEBUG<node>.OUT on a network board).
void build_door_file_names();
