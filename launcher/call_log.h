// call_log: the log of every call that quizzel-door keeps for the sysop (the `log` setting;
// by default quizzel-door.log in the nodes directory), shared by every node. One line a call,
// after the lines of what went wrong during it:
//
//   2026-12-01 14:07:30 node 1: DOS error [DIR NOT FOUND] on file [C:\QUIZ\ANSWERS.TXT] during [CREAT]
//   2026-12-01 14:07:33 node 1: call of user 42 "JOHN SMITH", DOOR.SYS, line stdio: completed;
//       level 10 -> 20, handed back to /bbs/node1/DOOR.SYS; on_raise done; 73 s, exit 0
//
// (the call line is one line; it is broken here to fit). What went wrong are the door's
// diagnostic lines and its own messages (a fatal end's paragraph, a wrong host setting) and
// quizzel-door's (a refused call, a hand-back that failed), each with the time it came.
// Texts from outside (the caller's name, the door's lines) have their control characters
// made blanks, so no text can break a line or forge one.
//
// A call's lines are appended in one write under a lock on the log (an OFD lock, so a
// killed launcher leaves none behind), after a line end when the log's last line was left
// torn. The lock is waited for a bounded time, then the lines go in without it: a log is
// never a reason to hold a call up or to lose its lines.
#pragma once

#include <ctime>
#include <string>
#include <string_view>
#include <vector>

namespace launcher {

constexpr const char* DEFAULT_LOG_NAME = "quizzel-door.log";

// Who called and how, as far as it is known (0 and "" for what is not).
struct CallFacts {
    int node = 0;
    int user_number = 0;  // the BBS's own
    std::string user_name;
    std::string drop_kind;  // "DOOR.SYS", ...
    std::string line;       // the door's PC_COM1 ("stdio", "fd:5,telnet"; "local")
};

// How the call ended.
struct CallOutcome {
    std::string how;        // "completed", "carrier lost", "fatal: Error: ...", "refused: ..."
    int level_before = -1;  // the door's record before and after; -1: not known
    int level_after = -1;
    std::string level_where;  // "handed back to PATH", "kept in PATH", "not handed back: ..."
    std::string on_raise;     // "" when none ran; "on_raise done", "on_raise failed: ..."
    long seconds = 0;
    int exit_code = 0;
};

// A text from outside (a caller's name, a command's output) as one piece of a line for the
// sysop: its control characters become blanks, so it can neither break the line nor act on
// the terminal that shows it.
std::string one_line(std::string_view text);
// "2026-12-01 14:07:33" in local time.
std::string log_time(std::time_t when);
// A line of what went wrong: time, node, text (with a line end).
std::string detail_line(std::time_t when, int node, std::string_view text);
// The call's own line (with a line end).
std::string call_line(std::time_t when, const CallFacts& facts, const CallOutcome& outcome);

// Appends `lines` to the log at `path` as above. The log's directory is made when it is
// missing and its parent is there. Answers "" or what went wrong ("path: reason").
std::string append_to_log(const std::string& path, const std::string& lines);

}  // namespace launcher
