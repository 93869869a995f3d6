// launch: from the sysop's configuration and the BBS's drop file to everything one call
// needs: the node's files, the door's command (its line and drives) and what to hand back.
// Planning reads and checks; it writes nothing, so bad input leaves every file as it was.
#pragma once

#include <string>

#include "board_users.h"
#include "call_log.h"
#include "door_process.h"
#include "hand_back.h"
#include "host_file.h"
#include "launcher_config.h"
#include "node_dir.h"

namespace launcher {

// Exit codes of quizzel-door besides the door's own (sysexits.h numbering).
constexpr int EXIT_USAGE = 64;        // a wrong command line
constexpr int EXIT_DATA = 65;         // a drop file or USERS file that cannot be right
constexpr int EXIT_NO_INPUT = 66;     // a drop file, USERS.SYS or PCBOARD.DAT missing
constexpr int EXIT_CANT_START = 71;   // the door could not be started
constexpr int EXIT_CANT_CREATE = 73;  // the node's directory could not be made
constexpr int EXIT_IO = 74;           // the level could not be handed back
constexpr int EXIT_TEMP_FAIL = 75;    // the node is in use by another call
constexpr int EXIT_CONFIG = 78;       // the configuration is missing or wrong

constexpr const char* DEFAULT_CONFIG_FILE = "/etc/quizzel-door.conf";

// Where the call is found. The drop file (or the node directory it is in) is the one named on
// the command line, else the directory of SBBSNODE, else the current directory. The node the
// BBS runs the call on is -n, else SBBSNNUM, else WWIV_INSTANCE; a drop file that gives
// another node is refused, and one that gives none takes it.
struct LaunchOptions {
    std::string config_file = DEFAULT_CONFIG_FILE;
    std::string drop;  // a drop file or the node directory; "" = see above
    int node = 0;      // -n; 0: none given
    // Where quizzel-door itself lies (the door's default place), asked only when the
    // configuration names no door; null: nowhere.
    std::string (*program_dir)() = nullptr;
    long long started_ns = 0;  // when quizzel-door started (the real-time clock); 0: now
};

struct LaunchPlan {
    NodeFiles node;
    int node_number = 0;
    std::string caller_name;  // as the BBS has it
    std::string drop_dir;     // the BBS's directory of the drop file
    DoorCommand door;
    HandBackPlan hand_back;
    BoardRecord board_record;  // users = board: the caller's record on the board
    bool local = false;        // a LOCAL run: nobody on a line
    // Filled as they are learnt, so that a launch refused half-way still has them:
    std::string log_path;               // the log of calls, once the configuration is read
    CallFacts call;                     // who called and how, for its line in the log
    int caller_fd = -1;                 // the caller's line when it is an inherited descriptor
    std::vector<std::string> on_raise;  // the command run after a raise; empty: none
    int on_raise_timeout = 0;
};

struct LaunchError {
    int code = 0;
    std::string message;  // one line: "path: what is wrong"
};

// The sysop's set-up, as far as the configuration tells it and read_setup has checked it.
struct Setup {
    std::string config_file;  // the configuration's own path
    LauncherConfig config;
    std::string log_path;     // the log of calls, known as soon as the configuration is
    Drives drives;            // the door's drives but N: ('C' -> the board)
    std::string door_config;  // the questionnaire's configuration, as a DOS path
    std::string pcboard_dat;  // the board's PCBOARD.DAT, its bytes
    std::string program;      // the door
};

// What the door of one node meets of the set-up: its drives with N:, its DOS paths as it finds
// them when started in the node's directory, and the node's own PCBOARD.DAT. Made once for a
// call, it serves both the set-up check and the plan.
struct NodeSetup {
    std::string dir;  // the node's directory (N:)
    Drives drives;
    DoorPaths paths;
    std::string pcboard_dat;
};
// The view of node `node` (resolves each drive's links, reads nothing else).
NodeSetup node_setup(const Setup& s, int node);

// Reads the configuration and what it names far enough to plan calls: the board and drives
// are directories, the questionnaire's configuration a file on them, PCBOARD.DAT readable, the
// door an executable file when given as a path. False with the first fault (EXIT_CONFIG).
bool read_setup(const LaunchOptions& options, Setup& setup, LaunchError& error);
// Plans the call: reads the configuration, finds and reads the drop file (refused when it is
// older than max_drop_age or gives another node), checks the line and the caller's record, and
// refuses a call the set-up would make fail (setup_check.h, EXIT_CONFIG). Writes nothing.
// False, with the one line and exit code in `error`, when the call cannot be.
bool plan_launch(const LaunchOptions& options, LaunchPlan& plan, LaunchError& error);

}  // namespace launcher
