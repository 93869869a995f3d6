// quizzel-door: the door as a BBS of today starts it. One line of the BBS's door set-up runs
//
//   quizzel-door [-c CONFIG_FILE] [-n NODE] [DROP_FILE | NODE_DIRECTORY]
//
// which reads the drop file the BBS wrote, makes the node's system directory, starts the
// door on the caller's line, passes the caller's hang-up on, hands a raised level back to
// the BBS, and ends with the door's exit code. And the sysop runs
//
//   quizzel-door --check [-c CONFIG_FILE] [-n NODE]
//
// to see every fault of the set-up before a caller meets it. See quizzel-door(1).
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "board_users.h"
#include "call_report.h"
#include "hand_back.h"
#include "host_file.h"
#include "launch.h"
#include "node_dir.h"
#include "node_lock.h"
#include "quizzel_version.h"
#include "setup_check.h"

namespace {

constexpr const char* USAGE = "usage: quizzel-door [-c CONFIG_FILE] [-n NODE] [DROP_FILE | NODE_DIRECTORY]\n"
                              "       quizzel-door --check [-c CONFIG_FILE] [-n NODE]";
constexpr int CHECKED_NODE = 1;  // the node --check looks at unless -n names another

// --help: the usage line, then what each part of it means.
std::string help_text()
{
    return std::string(USAGE) + "\n" +
           "Starts the Quizzel door for the caller a BBS hands over: reads the drop file (PCBOARD.SYS\n"
           "with USERS.SYS, DOOR32.SYS or DOOR.SYS), makes the node's system directory, runs the door\n"
           "on the caller's line, and hands a raised security level back to the BBS.\n"
           "\n"
           "  -c CONFIG_FILE   the configuration (default " +
           launcher::DEFAULT_CONFIG_FILE +
           ")\n"
           "  -n NODE          the node the BBS runs the call on, 1 to 255 (default: SBBSNNUM,\n"
           "                   WWIV_INSTANCE); a drop file for another node is refused\n"
           "  DROP_FILE        the drop file the BBS wrote\n"
           "  NODE_DIRECTORY   the directory it wrote the drop file into (default: SBBSNODE, else\n"
           "                   the current one)\n"
           "  --check          check the set-up as the door reads it, print each fault or ok, and\n"
           "                   start no door (exit status 78 when it found a fault)\n"
           "  -h, -?, --help   show this text and exit\n"
           "  --version        show the version and exit\n"
           "\n"
           "Exit status: the door's own (0, 99), 64 to 78 when the launch failed, 128+N after a hang-up\n"
           "signal N before the door started. See quizzel-door(1).\n";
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

bool parse_arguments(int argc, char** argv, launcher::LaunchOptions& options, bool& check, std::string& error)
{
    int i = 1;
    for (; i < argc; ++i) {
        std::string arg = argv[i];
        if (arg == "--") {
            ++i;
            break;
        }
        if (arg == "--check") {
            check = true;
            continue;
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
    if (i < argc && check) {
        error = std::string("--check looks at the set-up, not at a call: no ") + argv[i];
        return false;
    }
    if (i < argc) options.drop = argv[i++];
    if (i < argc) {
        error = std::string("one drop file or node directory, not also ") + argv[i];
        return false;
    }
    return true;
}

// The set-up checked as the node's call would meet it: one line a fault on standard output,
// or "ok". Reads files and tests permissions; writes nothing.
int check_setup(const launcher::LaunchOptions& options)
{
    launcher::Setup setup;
    launcher::LaunchError failure;
    std::vector<std::string> faults;
    if (launcher::read_setup(options, setup, failure))
        faults = launcher::check_setup(setup, options.node > 0 ? options.node : CHECKED_NODE,
                                       launcher::CheckScope::FULL);
    else faults.push_back(failure.message);
    // Root may write everything: its answers say nothing of the user the BBS runs doors as.
    if (geteuid() == 0)
        std::fprintf(stderr, "quizzel-door: checked as root, who may write any file: run the check as the user the "
                             "BBS runs its doors as (sudo -u USER quizzel-door --check)\n");
    for (const std::string& fault : faults) std::printf("%s\n", fault.c_str());
    if (!faults.empty()) return launcher::EXIT_CONFIG;
    std::puts("ok");
    return 0;
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc == 2 && package::asks_for_help(argv[1])) return package::print_help("quizzel-door", help_text());
    if (argc == 2 && package::asks_for_version(argv[1])) return package::print_version("quizzel-door");
    launcher::forward_hang_ups();
    launcher::CallReport report;
    launcher::LaunchOptions options;
    options.started_ns = launcher::real_time_ns();  // the drop file's age counts from here
    options.program_dir = program_dir;
    std::string error;
    bool check = false;
    if (!parse_arguments(argc, argv, options, check, error))
        return report.refuse(launcher::EXIT_USAGE, error + "\n" + USAGE);
    if (check) return check_setup(options);

    launcher::LaunchPlan plan;
    launcher::LaunchError failure;
    bool planned = launcher::plan_launch(options, plan, failure);
    report.learn(plan);
    if (!planned) return report.refuse(failure.code, failure.message);
    // The node is this call's until the launcher ends; only then are its files written.
    launcher::NodeHold hold;
    bool in_use = false;
    error = launcher::hold_node(plan.node.dir, plan.node_number, hold, in_use);
    if (!error.empty()) return report.refuse(in_use ? launcher::EXIT_TEMP_FAIL : launcher::EXIT_CANT_CREATE, error);
    error = launcher::write_node_files(plan.node, hold.dir_fd());
    if (error.empty()) error = launcher::make_board_record(plan.board_record);
    if (!error.empty()) return report.refuse(launcher::EXIT_CANT_CREATE, error);
    error = launcher::note_record(plan.hand_back);
    if (!error.empty()) return report.refuse(launcher::EXIT_IO, error);

    // A caller who hung up before the door could start gets none.
    if (int signo = launcher::hang_up_signal()) {
        report.set_how("carrier lost before the door started");
        return report.finish(128 + signo);
    }
    launcher::DoorReport door;
    // What the caller need not wait for is done while the door starts: the node's holder
    // named, and a killed launcher's temporaries removed from the node's directory and the
    // BBS's (harmless if they cannot be).
    auto settle = [&] {
        launcher::settle_node(hold, plan.caller_name);
        (void)launcher::remove_temporaries(plan.drop_dir);
    };
    plan.door.hold_fd = hold.lock_fd();
    int status = launcher::run_door(plan.door, error, &door, settle);
    if (status < 0) return report.refuse(launcher::EXIT_CANT_START, error);
    report.door_ended(door, status);
    // What only spoils a call (a script saved as UTF-8, say) did not stop this one: the log
    // says so after every call until it is mended.
    if (!plan.local)
        for (const std::string& fault : launcher::faults_after_call(options, plan.node_number))
            report.note("set-up: " + fault);

    bool raised = false;
    error = launcher::hand_back(plan.hand_back, status, raised);
    report.settle_level(plan, status, raised, error);
    if (!error.empty()) {
        report.fault(error);
        return report.finish(launcher::EXIT_IO);
    }
    return report.finish(status);
}
