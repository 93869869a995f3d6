// launch: from the sysop's configuration and the BBS's drop file to everything one call
// needs: the node's files, the door's command (its line and drives) and what to hand back.
// Planning reads and checks; it writes nothing, so bad input leaves every file as it was.
#pragma once

#include <string>

#include "door_process.h"
#include "hand_back.h"
#include "host_file.h"
#include "launcher_config.h"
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
    bool local = false;        // a LOCAL run: nobody on a line
};

struct LaunchError {
    int code = 0;
    std::string message;       // one line: "path: what is wrong"
};

// The sysop's set-up, as far as the configuration tells it and read_setup has checked it.
struct Setup {
    std::string config_file;   // the configuration's own path
    LauncherConfig config;
    Drives drives;             // the door's drives but N: ('C' -> the board)
    std::string door_config;   // the questionnaire's configuration, as a DOS path
    std::string pcboard_dat;   // the board's PCBOARD.DAT, its bytes
    std::string program;       // the door
};

// Reads the configuration and what it names far enough to plan calls: the board and drives
// are directories, the questionnaire's configuration a file on them, PCBOARD.DAT readable, the
// door an executable file when given as a path. False with the first fault (EXIT_CONFIG).
bool read_setup(const LaunchOptions& options, Setup& setup, LaunchError& error);
// Plans one call; a call that the set-up would make fail (setup_check.h) is refused here,
// with EXIT_CONFIG, before anything is written.
bool plan_launch(const LaunchOptions& options, LaunchPlan& plan, LaunchError& error);

}  // namespace launcher
