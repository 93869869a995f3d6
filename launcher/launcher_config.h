// launcher_config: the sysop's configuration file of quizzel-door, one setting a line:
//
//   # the board: the directory the door sees as drive C:
//   board = /srv/quizzel
//   config = QUIZZEL.CNF            the questionnaire's configuration, on the board
//   pcboard_dat = PCB/PCBOARD.DAT   the board's one PCBOARD.DAT
//   dropfile = auto                 auto, PCBOARD.SYS, DOOR32.SYS or DOOR.SYS
//   max_drop_age = 300              seconds: an older drop file is an earlier call's (0: no
//                                   limit)
//   line = auto                     auto, stdio, fd:N, a device, or local; then options
//                                   ,utf8 ,utf8out ,telnet as for PC_COMn
//   users = node                    node: the caller's record from the BBS; board: the
//                                   board's USERS file (PCBOARD.DAT line 29), a record
//                                   made there for each user number the first time
//   log = quizzel-door.log          the log of every call (call_log.h), in the nodes
//                                   directory unless a path
//   on_raise = oputil.js user group {name} +members
//                                   run after a raise (on_raise.h); none by default
//   on_raise_timeout = 10           seconds it may take before it is killed
//   nodes = /var/lib/quizzel        where the per-node system directories are made
//   door = /usr/local/bin/quizzel   the door itself
//   drive_d = /srv/files            more DOS drives, drive_a .. drive_z (not c or n)
//
// Blank lines and lines whose first non-blank character is '#' are ignored; everything
// after the '=' is the value (blanks around it removed). Only `board` is required.
#pragma once

#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "caller.h"
#include "on_raise.h"
#include "pc/line_setting.h"

namespace launcher {

enum class DropChoice { AUTO, PCBOARD_SYS, DOOR32_SYS, DOOR_SYS };
enum class LineChoice { AUTO, LOCAL, GIVEN };
enum class UsersChoice { NODE, BOARD };

// A BBS writes the drop file just before it starts the door: one older than this is left
// from an earlier call.
constexpr long DEFAULT_MAX_DROP_AGE = 300;
constexpr long MAX_MAX_DROP_AGE = 366L * 24 * 60 * 60;

struct LauncherConfig {
    std::string board;                            // host directory, drive C:
    std::string config = "QUIZZEL.CNF";           // relative to the board, or a DOS path
    std::string pcboard_dat = "PCB/PCBOARD.DAT";  // relative to the board, or a host path
    DropChoice dropfile = DropChoice::AUTO;
    long max_drop_age = DEFAULT_MAX_DROP_AGE;  // seconds; 0: any age
    LineChoice line = LineChoice::AUTO;
    std::string line_text;         // the setting as written
    int line_at = 0;               // ... on this line of the file (0: not set)
    pc::LineSetting line_setting;  // GIVEN: the line; AUTO and LOCAL: the options
    UsersChoice users = UsersChoice::NODE;
    std::string nodes;                   // default: board/NODES
    std::string door;                    // default: quizzel beside quizzel-door
    std::map<char, std::string> drives;  // more drives: 'D' -> directory
    std::string log;                     // default: DEFAULT_LOG_NAME in nodes
    std::vector<std::string> on_raise;   // its words; empty: none
    int on_raise_timeout = DEFAULT_ON_RAISE_TIMEOUT;
};

// The drive letter of the node's own system directory.
constexpr char NODE_DRIVE = 'N';

// Reads the configuration's text. Answers "" or "line N: what is wrong" (the settings of the
// lines before it are in `config` then).
std::string parse_launcher_config(std::string_view text, LauncherConfig& config);

}  // namespace launcher
