// board_files: the answers file and the script of a board, found as the door finds them. The
// board's QUIZZEL.CNF names the script on line 2 and the answers file on line 3, as DOS paths
// (the door keeps the first 64 characters of each line); the board's directory is drive C:.
// A path without a drive is taken from the board's top, where the door's configuration and
// its sample paths live.
#pragma once

#include <cstddef>
#include <string>

namespace answers {

constexpr const char* BOARD_CONFIG = "QUIZZEL.CNF";
constexpr int CONFIG_LINE_SCRIPT = 2;
constexpr int CONFIG_LINE_ANSWERS = 3;
constexpr std::size_t CONFIG_PATH_LENGTH = 64;
constexpr int SCRIPT_HEADER_LINES = 5;

struct BoardFiles {
    std::string config;       // host path of QUIZZEL.CNF
    std::string answers_dos;  // line 3 as the door keeps it
    std::string answers;      // its host path
    std::string script_dos;   // line 2
    std::string script;       // its host path ("" when line 2 names no file on the board)
};

// Reads the board's QUIZZEL.CNF. Answers "" or one line saying what is wrong, naming the file
// and its line ("/srv/bbs/QUIZZEL.CNF: line 3: D:\X is on drive D:, not on the board (C:); ...").
// `missing` tells a board without QUIZZEL.CNF.
std::string find_board_files(const std::string& board, BoardFiles& files, bool& missing);

// The number of question lines of a script, counted as the door counts them: after the five
// header lines, every line that begins neither with ';' nor with '\'. Answers "" or what went
// wrong reading it.
std::string count_script_questions(const std::string& script, std::size_t& count);

}  // namespace answers
