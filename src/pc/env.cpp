// env: the DOS environment and the command line.
//
// The DOS environment is a copy taken at boot: a program's environment block is its own,
// and a test can give the machine settings without touching the host's environment.
#include "pc/env.h"

#include <string>

namespace pc {

namespace {

std::vector<std::string> params;  // params[0] is the program
EnvList dos_env;
bool host_env = false;  // dos_env is the host's own

bool is_blank(char c) { return c == ' ' || c == '\t'; }

}  // namespace

// DOS hands a program one command tail; the runtime splits it at blanks.
void set_command_line(const std::string& program, const std::vector<std::string>& args)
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

void set_environment(const EnvList& env, bool from_host)
{
    dos_env = env;
    host_env = from_host;
}

bool booted_from_host() { return host_env; }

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
