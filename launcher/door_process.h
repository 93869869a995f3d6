// door_process: the door as a child of the launcher. The launcher waits for it (it has the
// level to hand back afterwards) and passes the caller's hang-up on: SIGHUP, SIGTERM and a
// SIGINT sent by a process go to the door as they come, so the door's own orderly logoff
// runs within the BBS's time. A SIGINT from the terminal (a Ctrl-C typed before the door
// took its line raw) is a key: neither the launcher nor the door ends for it.
#pragma once

#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "door_report.h"

namespace launcher {

struct DoorCommand {
    std::string program;                                   // a path, or a name looked up in PATH
    std::vector<std::string> args;                         // after the program's own name
    std::vector<std::pair<std::string, std::string>> env;  // set in the door's environment ("" unsets)
    std::string cwd;
    int keep_fd = -1;  // a descriptor the door must inherit
    int hold_fd = -1;  // the node's lock: the door holds it too, so the node stays held until
                       // the door is gone, even when the launcher is killed before it
};

// From now on hang-up signals are noted, and passed to the door once it runs.
void forward_hang_ups();
// The hang-up signal noted so far (0 when none).
int hang_up_signal();
// Starts the door and waits for its end. Answers its exit status as a shell gives it (the
// exit code, or 128 + the signal that ended it); -1, with the reason in `error`, when it
// could not be started. With `report`, the door gets a report channel (PC_REPORT=fd:N, a
// pipe) and what it sends there while it runs is gathered into `report`; without, the door
// has none (a PC_REPORT of the BBS's environment is taken away). `started`, when given, runs
// once the door's program is loaded, while the door starts: work the call needs done but the
// caller need not wait for.
int run_door(const DoorCommand& command, std::string& error, DoorReport* report = nullptr,
             const std::function<void()>& started = {});

}  // namespace launcher
