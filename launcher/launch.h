// launch: from the sysop's configuration and the BBS's drop file to everything one call
// needs: the node's files, the door's command (its line and drives) and what to hand back.
// Planning reads and checks; it writes nothing, so bad input leaves every file as it was.
#pragma once

#include <string>

#include "board_users.h"
#include "call_log.h"
#include "door_process.h"
#include "hand_back.h"
#include "node_dir.h"

namespace launcher {

// Exit codes of quizzel-door besides the door's own (sysexits.h numbering).
constexpr int EXIT_USAGE = 64;       // a wrong command line
constexpr int EXIT_DATA = 65;        // a drop file or USERS file that cannot be right
constexpr int EXIT_NO_INPUT = 66;    // a drop file, USERS.SYS or PCBOARD.DAT missing
constexpr int EXIT_CANT_START = 71;  // the door could not be started
constexpr int EXIT_CANT_CREATE = 73; // the node's directory could not be made
constexpr int EXIT_IO = 74;          // the level could not be handed back
constexpr int EXIT_CONFIG = 78;      // the configuration is missing or wrong

constexpr const char* DEFAULT_CONFIG_FILE = "/etc/quizzel-door.conf";

struct LaunchOptions {
    std::string config_file = DEFAULT_CONFIG_FILE;
    std::string drop;          // a drop file or the node directory; "" = the current directory
    int node = 0;              // 0: from the drop file
    std::string program_dir;   // where quizzel-door itself lies (the door's default place)
};

struct LaunchPlan {
    NodeFiles node;
    DoorCommand door;
    HandBackPlan hand_back;
    BoardRecord board_record;  // users = board: the caller's record on the board
    bool local = false;        // a LOCAL run: nobody on a line
    // Filled as they are learnt, so that a launch refused half-way still has them:
    std::string log_path;      // the log of calls, once the configuration is read
    CallFacts call;            // who called and how, for its line in the log
    int caller_fd = -1;        // the caller's line when it is an inherited descriptor
    std::vector<std::string> on_raise;  // the command run after a raise; empty: none
    int on_raise_timeout = 0;
};

struct LaunchError {
    int code = 0;
    std::string message;       // one line: "path: what is wrong"
};

bool plan_launch(const LaunchOptions& options, LaunchPlan& plan, LaunchError& error);

}  // namespace launcher
