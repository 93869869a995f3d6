// env: the DOS environment, the command line, and booting the machine.
//
// boot() is the first thing the program does: it takes the command line, copies the
// host environment as the DOS environment, and reads the machine's PC_* settings once
// (drives and current directories, DOS memory and heap sizes, the clock, printers);
// the devices read theirs through getenv(). Tests boot with boot_for_test instead.
#pragma once

#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace pc {

void boot(int argc, char** argv);

// Boots without a real command line or environment: `args` are the parameters
// (param_str(1) onwards; param_str(0) is "C:\QUIZZEL.EXE"), the DOS environment holds
// only `env` (no host variables leak into a test), and the PC_* settings come from it.
using EnvList = std::vector<std::pair<std::string, std::string>>;
void boot_for_test(const std::vector<std::string>& args, const EnvList& env = {});
// True after boot(), false after boot_for_test or before any boot: only a machine the
// real program started takes the terminal it runs in as its default console.
bool booted_from_host();

// A variable of the DOS environment (names compare exactly); empty when missing.
std::string getenv(std::string_view name);
// Sets or (with an empty value) removes a variable of the DOS environment.
void setenv(std::string_view name, std::string_view value);
// The whole DOS environment as NAME=value strings, for a child process.
std::vector<std::string> environment();

// The command line as DOS passes it: one tail of blank-separated words, so a host
// argument holding blanks becomes several parameters. param_str(0) is the program.
int param_count();
std::string param_str(int i);

}  // namespace pc
