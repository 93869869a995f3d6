// on_raise: the sysop's command run after the door raised a caller's level, for a BBS that
// reads nothing back (ENiGMA½ keeps groups, not levels: `oputil.js user group {name}
// +members`; WWIV has its user tool). The setting is words separated by blanks, a word in
// double quotes kept whole (in it \" stands for a quote and \\ for a backslash); in each
// word these are replaced:
//
//   {number}  the BBS's user number     {old}  the level before the call
//   {name}    the caller's name         {new}  the level the door raised it to
//   {node}    the node number
//
// and the same facts are in its environment (QUIZZEL_USER_NUMBER, QUIZZEL_USER_NAME,
// QUIZZEL_LEVEL_BEFORE, QUIZZEL_LEVEL, QUIZZEL_NODE). It runs without a shell (the first
// word is the program, looked up in PATH), so what the caller's name holds is only ever
// one argument's text: it never changes what runs. It gets no standard input, its output
// is kept from the caller's line (its last line goes into the log of calls), and it is
// killed, with everything it started, after its time-out or when the BBS ends the launcher
// (SIGTERM). Whatever it does, the call and the BBS's files are as they were.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace launcher {

constexpr int DEFAULT_ON_RAISE_TIMEOUT = 10;  // seconds
constexpr int MAX_ON_RAISE_TIMEOUT = 600;
constexpr const char* ON_RAISE_DONE = "on_raise done";

struct RaiseFacts {
    int user_number = 0;
    std::string name;
    int old_level = 0;
    int new_level = 0;
    int node = 0;
};

// Splits the setting into its words. Answers "" or what is wrong with it.
std::string parse_on_raise(std::string_view text, std::vector<std::string>& words);
// The command's arguments for one raise, the first its program.
std::vector<std::string> on_raise_arguments(const std::vector<std::string>& words, const RaiseFacts& facts);
// Runs the command and waits for it, at most timeout_seconds. Answers its outcome for the
// log: "on_raise done", "on_raise failed (exit 2): its last line", "on_raise killed after
// 10 s", ...
std::string run_on_raise(const std::vector<std::string>& words, const RaiseFacts& facts, int timeout_seconds);

}  // namespace launcher
