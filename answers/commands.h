// commands: what each command of quizzel-answers does, from the parsed command line to the
// exit status. Results go to `out`, notes and errors to `err`, one line each:
//
//   quizzel-answers: /srv/bbs/QUIZ/ANSWERS.TXT:212: record 7 has no From: line
//
// Exit status (the launcher's sysexits numbering): 0 done (notes or not), 1 show found no
// such record (or --help and --version could not write their text), 64 a wrong command line, 65 not an answers file, 66
// the answers file cannot be read, 73 the page or the bookmark cannot be written, 74 the output cannot be written, 78
// the board's QUIZZEL.CNF is missing or names no answers file on the board.
#pragma once

#include <cstdio>

#include "answers/options.h"
#include "launcher/launch.h"

namespace answers {

constexpr int EXIT_OK = 0;
constexpr int EXIT_NOT_FOUND = 1;
using launcher::EXIT_CANT_CREATE;
using launcher::EXIT_CONFIG;
using launcher::EXIT_DATA;
using launcher::EXIT_IO;
using launcher::EXIT_NO_INPUT;
using launcher::EXIT_USAGE;

constexpr const char* PROGRAM = "quizzel-answers";

int run_command(const Options& options, std::FILE* out, std::FILE* err);

}  // namespace answers
