// env: the DOS environment, the command line and the machine's start-up.
//
// The DOS environment is a copy taken at boot: a program's environment block is its own,
// and a test can give the machine settings without touching the host's environment.
// boot() is also the one place that reads the machine's own PC_* settings; each module
// is then set up through its public setters.
#include "pc/env.h"

#include <cctype>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "pc/clock.h"
#include "pc/files.h"
#include "pc/host_report.h"
#include "pc/memory.h"
#include "pc/printer.h"
#include "pc/process.h"
#include "pc/settings.h"
#include "pc/uart.h"

extern char** environ;

namespace pc {

namespace {

std::vector<std::string> params;  // params[0] is the program
EnvList dos_env;
bool host_boot = false;

bool is_blank(char c) { return c == ' ' || c == '\t'; }

// DOS hands a program one command tail; the runtime splits it at blanks.
void set_command_tail(const std::string& program, const std::vector<std::string>& args)
{
    params.clear();
    params.push_back(program);
    std::string tail;
    for (const std::string& a : args) {
        if (!tail.empty()) tail += ' ';
        tail += a;
    }
    std::size_t i = 0;
    while (i < tail.size()) {
        while (i < tail.size() && is_blank(tail[i])) ++i;
        std::size_t start = i;
        while (i < tail.size() && !is_blank(tail[i])) ++i;
        if (i > start) params.push_back(tail.substr(start, i - start));
    }
}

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
    set_command_tail(argc > 0 && argv[0] ? argv[0] : "", args);
    host_boot = true;
    dos_env.clear();
    for (char** e = environ; e && *e; ++e) {
        std::string entry(*e);
        std::size_t eq = entry.find('=');
        if (eq == std::string::npos || eq == 0) continue;
        dos_env.emplace_back(entry.substr(0, eq), entry.substr(eq + 1));
    }
    // A wrong setting refuses the start before anything of the host is taken.
    set_program_name(param_str(0));
    set_bad_settings_end_start(true);
    if (auto problem = check_settings(dos_env)) report_bad_setting(problem->name, problem->value, problem->problem);
    configure_machine();
}

void boot_for_test(const std::vector<std::string>& args, const EnvList& env)
{
    set_command_tail("C:\\QUIZZEL.EXE", args);
    host_boot = false;
    set_bad_settings_end_start(false);
    dos_env.clear();
    for (const auto& [name, value] : env) setenv(name, value);
    configure_machine();
}

bool booted_from_host() { return host_boot; }

std::string getenv(std::string_view name)
{
    for (const auto& [n, v] : dos_env)
        if (n == name) return v;
    return {};
}

void setenv(std::string_view name, std::string_view value)
{
    for (auto it = dos_env.begin(); it != dos_env.end(); ++it) {
        if (it->first != name) continue;
        if (value.empty()) dos_env.erase(it);
        else it->second = std::string(value);
        return;
    }
    if (!value.empty() && !name.empty()) dos_env.emplace_back(std::string(name), std::string(value));
}

std::vector<std::string> environment()
{
    std::vector<std::string> out;
    out.reserve(dos_env.size());
    for (const auto& [n, v] : dos_env) out.push_back(n + "=" + v);
    return out;
}

int param_count() { return params.empty() ? 0 : static_cast<int>(params.size()) - 1; }

std::string param_str(int i)
{
    if (i < 0 || static_cast<std::size_t>(i) >= params.size()) return {};
    return params[static_cast<std::size_t>(i)];
}

}  // namespace pc
