// quizzel-door: the door as a BBS of today starts it. One line of the BBS's door set-up runs
//
//   quizzel-door [-c CONFIG_FILE] [-n NODE] [DROP_FILE | NODE_DIRECTORY]
//
// which reads the drop file the BBS wrote, makes the node's system directory, starts the
// door on the caller's line, passes the caller's hang-up on, hands a raised level back to
// the BBS, and ends with the door's exit code. See quizzel-door(1).
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "hand_back.h"
#include "host_file.h"
#include "launch.h"
#include "node_dir.h"
#include "quizzel_version.h"

namespace {

constexpr const char* USAGE = "usage: quizzel-door [-c CONFIG_FILE] [-n NODE] [DROP_FILE | NODE_DIRECTORY]";

// --help: the usage line, then what each part of it means.
std::string help_text()
{
    return std::string(USAGE) + "\n" +
           "Starts the Quizzel door for the caller a BBS hands over: reads the drop file (PCBOARD.SYS\n"
           "with USERS.SYS, DOOR32.SYS or DOOR.SYS), makes the node's system directory, runs the door\n"
           "on the caller's line, and hands a raised security level back to the BBS.\n"
           "\n"
           "  -c CONFIG_FILE   the configuration (default " + launcher::DEFAULT_CONFIG_FILE + ")\n"
           "  -n NODE          the node number, 1 to 255, instead of the drop file's\n"
           "  DROP_FILE        the drop file the BBS wrote\n"
           "  NODE_DIRECTORY   the directory it wrote the drop file into (default: the current one)\n"
           "  -h, -?, --help   show this text and exit\n"
           "  --version        show the version and exit\n"
           "\n"
           "Exit status: the door's own (0, 99), 64 to 78 when the launch failed, 128+N after a hang-up\n"
           "signal N before the door started. See quizzel-door(1).\n";
}

int complain(int code, const std::string& message)
{
    std::fprintf(stderr, "quizzel-door: %s\n", message.c_str());
    return code;
}

// Where quizzel-door itself lies: the door is looked for beside it.
std::string program_dir()
{
    char buffer[4096];
    ssize_t n = readlink("/proc/self/exe", buffer, sizeof buffer - 1);
    if (n <= 0) return {};
    buffer[n] = '\0';
    return launcher::directory_of(buffer);
}

bool parse_arguments(int argc, char** argv, launcher::LaunchOptions& options, std::string& error)
{
    int i = 1;
    for (; i < argc; ++i) {
        std::string arg = argv[i];
        if (arg == "--") {
            ++i;
            break;
        }
        if (arg.size() < 2 || arg[0] != '-') break;
        if ((arg == "-c" || arg == "-n") && i + 1 >= argc) {
            error = arg + " needs a value";
            return false;
        }
        if (arg == "-c") {
            options.config_file = argv[++i];
        } else if (arg == "-n") {
            char* end = nullptr;
            long node = std::strtol(argv[++i], &end, 10);
            if (!end || *end || node < 1 || node > 255) {
                error = std::string("-n ") + argv[i] + ": not a node number from 1 to 255";
                return false;
            }
            options.node = static_cast<int>(node);
        } else {
            error = "unknown option " + arg;
            return false;
        }
    }
    if (i < argc) options.drop = argv[i++];
    if (i < argc) {
        error = std::string("one drop file or node directory, not also ") + argv[i];
        return false;
    }
    return true;
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc == 2 && package::asks_for_help(argv[1]))
        return package::print_help("quizzel-door", help_text());
    if (argc == 2 && package::asks_for_version(argv[1])) return package::print_version("quizzel-door");
    launcher::forward_hang_ups();
    launcher::LaunchOptions options;
    options.program_dir = program_dir();
    std::string error;
    if (!parse_arguments(argc, argv, options, error)) return complain(launcher::EXIT_USAGE, error + "\n" + USAGE);

    launcher::LaunchPlan plan;
    launcher::LaunchError failure;
    if (!launcher::plan_launch(options, plan, failure)) return complain(failure.code, failure.message);
    error = launcher::write_node_files(plan.node);
    if (!error.empty()) return complain(launcher::EXIT_CANT_CREATE, error);

    // A caller who hung up before the door could start gets none.
    if (int signo = launcher::hang_up_signal()) return 128 + signo;
    int status = launcher::run_door(plan.door, error);
    if (status < 0) return complain(launcher::EXIT_CANT_START, error);

    bool raised = false;
    error = launcher::hand_back(plan.hand_back, raised);
    if (!error.empty()) return complain(launcher::EXIT_IO, error);
    return status;
}
