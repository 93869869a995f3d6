// boot: the machine's start-up, the one place that reads the machine's own PC_* settings;
// each device is then set up through its public setters. It calls every device and none
// calls it back, so the devices can ask the environment (env.h) without a circle.
#include "pc/boot.h"

#include <cstdint>
#include <cstdlib>

#include "pc/clock.h"
#include "pc/files.h"
#include "pc/host_report.h"
#include "pc/memory.h"
#include "pc/printer.h"
#include "pc/process.h"
#include "pc/report_channel.h"
#include "pc/settings.h"
#include "pc/uart.h"

extern char** environ;

namespace pc {

namespace {

// A size setting in bytes; the default when it is missing or not a size.
std::uint64_t size_setting(std::string_view name, std::uint64_t fallback)
{
    std::uint64_t bytes = 0;
    return parse_size_setting(getenv(name), bytes) ? bytes : fallback;
}

// The machine's own settings, read once per boot.
void configure_machine()
{
    std::uint64_t dos_bytes = size_setting("PC_DOS_MEMORY", DEFAULT_DOS_MEMORY);
    set_dos_memory(static_cast<std::uint32_t>(dos_bytes > MAX_DOS_MEMORY ? MAX_DOS_MEMORY : dos_bytes));
    set_heap(static_cast<std::size_t>(size_setting("PC_HEAP", DEFAULT_HEAP)));

    use_host_clock();
    std::string start = getenv("PC_CLOCK");
    if (!start.empty()) set_clock(start);
    std::string rate_text = getenv("PC_CLOCK_RATE");
    if (!rate_text.empty()) {
        char* end = nullptr;
        double rate = std::strtod(rate_text.c_str(), &end);
        if (end && *end == 0 && rate > 0) set_clock_rate(rate);
    }

    reset_files();
    reset_printers();
    install_signal_handlers();
    install_host_report();
    serial_boot();
}

}  // namespace

void boot(int argc, char** argv)
{
    std::vector<std::string> args;
    for (int i = 1; i < argc; ++i) args.emplace_back(argv[i]);
    set_command_line(argc > 0 && argv[0] ? argv[0] : "", args);
    EnvList host_env;
    for (char** e = environ; e && *e; ++e) {
        std::string entry(*e);
        std::size_t eq = entry.find('=');
        if (eq == std::string::npos || eq == 0) continue;
        host_env.emplace_back(entry.substr(0, eq), entry.substr(eq + 1));
    }
    set_environment(host_env, true);
    // A wrong setting refuses the start before anything of the host is taken.
    set_program_name(param_str(0));
    set_bad_settings_end_start(true);
    // The launcher's channel first: a wrong setting is then reported to it.
    open_report_channel();
    if (auto problem = check_settings(host_env)) report_bad_setting(problem->name, problem->value, problem->problem);
    configure_machine();
}

void boot_for_test(const std::vector<std::string>& args, const EnvList& env)
{
    set_command_line("C:\\QUIZZEL.EXE", args);
    set_bad_settings_end_start(false);
    set_environment({}, false);
    for (const auto& [name, value] : env) setenv(name, value);
    open_report_channel();
    configure_machine();
}

}  // namespace pc
