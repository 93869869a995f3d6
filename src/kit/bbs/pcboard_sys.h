// PCBOARD.SYS: the exchange record through which the BBS hands the caller to the door and takes
// the caller back. Read whole, changed only in the named fields, written back byte for byte.
// A LOCAL run neither reads nor writes it. Its layout: formats/pcboard_sys.h; the image and
// the kit's names for its fields: bbs_state.h.
#pragma once

#include <cstdint>

#include "kit/bbs/bbs_state.h"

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
