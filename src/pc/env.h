// env: the DOS environment and the command line, which boot (boot.h) sets.
#pragma once

#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace pc {

// Variables as NAME, value pairs, in their order.
using EnvList = std::vector<std::pair<std::string, std::string>>;

// The whole DOS environment replaced by `env`, taken as it is; `from_host` when it is the
// host's own (boot copies it), not a test's.
void set_environment(const EnvList& env, bool from_host);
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
void set_command_line(const std::string& program, const std::vector<std::string>& args);
int param_count();
std::string param_str(int i);

}  // namespace pc
