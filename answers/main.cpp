// quizzel-answers: the sysop's reader of the door's answers file.
//
//   quizzel-answers list|show N|new|export --csv|--json|summary [OPTION...] [FILE | --board DIR]
//
// See quizzel-answers(1) and options.h; what each command does is in commands.h.
#include <cstdio>
#include <string>
#include <vector>

#include "answers/commands.h"
#include "answers/options.h"

int main(int argc, char** argv)
{
    std::vector<std::string> args(argv + 1, argv + argc);
    answers::Options options;
    std::string error = answers::parse_options(args, options);
    if (!error.empty()) {
        std::fprintf(stderr, "%s: %s\nTry '%s --help'.\n", answers::PROGRAM, error.c_str(), answers::PROGRAM);
        return answers::EXIT_USAGE;
    }
    return answers::run_command(options, stdout, stderr);
}
