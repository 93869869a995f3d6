// hand_back: after the run, the level a completed questionnaire earned goes back to the BBS
// in the file it reads: USERS.SYS (the level at byte 145, its "updated" byte 39 set to 1)
// or DOOR.SYS (line 15 alone). Only a raised level goes back: one above what the door's
// record held at the start and above the caller's level on the BBS, so the hand-back never
// lowers a level (a BBS takes a lower one as readily) and never touches a caller the door
// did not upgrade. DOOR32.SYS is not read back by any BBS: nothing goes back then.
//
// Nothing goes back either after a fatal end of the door (its exit code 99: whatever it wrote
// before is not to be trusted) or when the door did not write its USERS record back during
// the run (its stamp as before the run), and only into the very file the call began with:
// the same name, size, modification time and bytes. The file is written beside and renamed
// over, on the disk before the launcher ends.
#pragma once

#include <string>

#include "host_file.h"

namespace launcher {

// The door's exit code after a fatal error.
constexpr int DOOR_EXIT_FATAL = 99;

enum class HandBackTarget { NONE, USERS_SYS, DOOR_SYS };

struct HandBackPlan {
    HandBackTarget target = HandBackTarget::NONE;
    std::string target_path;      // the BBS's file
    std::string target_bytes;     // ... as it was before the run
    FileStamp target_stamp;       // ... and its stamp then
    int bbs_level = 0;            // the caller's level on the BBS
    std::string record_path;      // the USERS file the door used
    long record_index = 0;        // the caller's record in it, from 0
    int record_level_before = 0;  // its stored level before the run
    FileStamp record_stamp;       // the USERS file just before the door started
};

// Notes the door's USERS file as it is just before the door starts (in plan.record_stamp).
// Answers "" or "path: what went wrong".
std::string note_record(HandBackPlan& plan);
// After the door's end with `door_status` (its exit code, or 128 + a signal), looks at its
// record and hands a raised level back. `raised` tells whether the BBS's file was written.
// Answers "" or "path: what went wrong" (the BBS's file is then as it was).
std::string hand_back(const HandBackPlan& plan, int door_status, bool& raised);

}  // namespace launcher
