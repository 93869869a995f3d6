// The process entry: answers --help and --version before the virtual PC starts (no screen
// taken, no file written, no pause), puts the usage lines where they outlast the screen when
// the command line is short, then hands the command line to the virtual PC and runs the program.
#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

#include "app/program.h"
#include "kit/lifecycle/lifecycle_state.h"
#include "kit/lifecycle/startup.h"
#include "pc/env.h"
#include "quizzel_version.h"

#ifndef QUIZZEL_BUILD
#define QUIZZEL_BUILD "unknown"
#endif

// Which build this binary is (build type, compiler), for the benchmarks to report.
[[gnu::used]] static const char BUILD_MARKER[] = "quizzel build: " QUIZZEL_BUILD;

namespace {

constexpr const char* PROGRAM = "quizzel";
constexpr int FEWEST_PARAMETERS = 2;  // CONFIG_FILE and SYSTEM_DIR

constexpr std::string_view HELP = R"(Usage: quizzel CONFIG_FILE SYSTEM_DIR [LOCAL | MODE]
Puts the questionnaire of CONFIG_FILE to the caller the BBS handed over in SYSTEM_DIR's
PCBOARD.SYS, appends the answers to the answers file, raises a caller who completed it to the
configured security level, and hands the caller back to the BBS.

  CONFIG_FILE     the questionnaire configuration: driver line, script, answers file, level
  SYSTEM_DIR      the BBS's system directory, with PCBOARD.SYS and PCBOARD.DAT
  LOCAL           (last, in capitals) a run at the console without a caller
  MODE            otherwise the mode letter of the BBS's door batch file (-, N, R, G)
  -h, -?, --help  show this text and exit
  --version       show the version and exit

Paths are DOS paths; the PC_* settings say which host directory each drive is and which host
line each COM port is. For example, the sample board as the sysop at this terminal:

  PC_DRIVE_C=~/board quizzel 'C:\QUIZZEL.CNF' 'C:\PCB' LOCAL

Exit status: 0 after an orderly end, 99 after a fatal error (see $door.err), 78 when a PC_*
setting is wrong. A Linux BBS starts the door through quizzel-door. See quizzel(1).
)";

// The parameters the door will see: DOS joins the arguments into one tail and splits it at
// blanks, so an empty argument is none and an argument with blanks is several.
int dos_parameter_count(int argc, char** argv)
{
    std::vector<std::string> args(argv + 1, argv + argc);
    pc::set_command_line(argc > 0 && argv[0] ? argv[0] : "", args);
    return pc::param_count();
}

// Standard error gets the usage lines the door is about to show on its screen, which the
// terminal loses when the door gives its screen back. They name no path of the sysop's, so
// they may reach a caller whose line is standard error; they go there in every run.
void usage_to_standard_error()
{
    std::fprintf(stderr, "%s\n%s\nTry '%s --help' for more information.\n", USAGE_LINE, USAGE_EXAMPLE_LINE, PROGRAM);
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc == 2 && package::asks_for_help(argv[1])) return package::print_help(PROGRAM, HELP);
    if (argc == 2 && package::asks_for_version(argv[1]))
        return package::print_version(PROGRAM, (std::string("Zandor ") + KIT_VERSION).c_str());
    if (dos_parameter_count(argc, argv) < FEWEST_PARAMETERS) usage_to_standard_error();
    return quizzel_main(argc, argv);
}
