// setup_check: the faults of a board's set-up that a call would meet, found before any caller
// does. The door's own files are read as the door reads them (QUIZZEL.CNF by the text layer's
// rules, PCBOARD.DAT and the security-level file by READBAS's, names cut and trimmed as the DOS
// calls take them, paths on the door's drives with N: the node's directory), and what the door
// will write is tested with the permissions of the user the check runs as, the user the door
// runs as under quizzel-door. Nothing is written: access is tested, never tried.
//
//   quizzel-door's own ... the nodes directory and the node's, the door program
//   QUIZZEL.CNF .......... readable, four text lines, the script and answers file named on
//                          lines 2 and 3 within the door's 64 characters, line 4 a level
//   the script ........... there and readable; saved in CP437, not UTF-8 (full check)
//   the answers file ..... writable, or its directory, so completed questionnaires are kept
//   PCBOARD.DAT .......... long enough, its numbers numbers (full check); the caller log, the
//                          security-level file with the upgrade level in it, the node status
//                          file and the board's USERS file as its lines name them
#pragma once

#include <string>
#include <vector>

#include "drop_text.h"
#include "launch.h"

namespace launcher {

enum class CheckScope {
    CALL,  // what would make a call fail or lose what the caller gave: cheap, before each call
    FULL,  // and what only spoils a call (a script saved as UTF-8, a number read as 0)
};

// QUIZZEL.CNF as the door reads it, from its lines (split_lines: a line ends at CR LF, CR or
// LF, and a Ctrl-Z ends the text).
struct QuestionnaireLines {
    std::string script_line;   // line 2 whole (the door keeps its first 64 characters)
    std::string answers_line;  // line 3 whole
    int level_line = 0;        // the line the level's word stands on, from 4 on; 0: none
    std::string level_word;    // that word (the door reads its first 32 characters)
    bool level_ok = false;     // ... is a decimal number within 16 bits
    int level = 0;             // ... and its value
};
QuestionnaireLines read_questionnaire_lines(const std::vector<TextLine>& lines);

// The faults of the set-up for node `node`, in the order a call meets them, one line each:
// the file, what is wrong, what to do. Empty when there are none.
std::vector<std::string> check_setup(const Setup& setup, int node, CheckScope scope);
// The same for the node's view made already (node_setup), as a call's plan shares it.
std::vector<std::string> check_setup(const Setup& setup, const NodeSetup& node, CheckScope scope);

// After a call: the faults the full check finds now (those that only spoil a call, since the
// others refused it, and any that came up during the call), for the log of calls, so the sysop
// learns of them after every call until they are mended. Empty when the set-up cannot be read.
std::vector<std::string> faults_after_call(const LaunchOptions& options, int node);

}  // namespace launcher
