// settings: the table of host settings and the check of each kind of value.
//
//   host files ....... directories, devices and files a setting names
//   values ........... numbers, sizes, times, fixed choices
//   the table ........ SETTING_RULES, check_settings
//
// The checks look at the host without changing it: a line or a terminal is not opened
// for good here (the devices open their own at start), and nothing is created.
#include "pc/settings.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cctype>
#include <cmath>
#include <cstdlib>

#include "pc/clock.h"
#include "pc/line.h"
#include "pc/memory.h"
#include "pc/report_channel.h"

namespace pc {

namespace {

// ---- Host files -----------------------------------------------------------------------

std::string parent_dir(const std::string& path)
{
    // Works on the text alone: "dump.txt" gives ".", "/dump.txt" gives "/" and "/tmp/dump.txt"
    // gives "/tmp".
    std::size_t slash = path.find_last_of('/');
    if (slash == std::string::npos) return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

std::string check_directory(std::string_view value)
{
    struct stat info {};
    std::string path(value);
    // stat follows symbolic links, so a link to a directory passes as one.
    if (stat(path.c_str(), &info) != 0) return "there is no such directory";
    if (!S_ISDIR(info.st_mode)) return "not a directory";
    return {};
}

// A file the machine writes anew (or appends to): its directory must be there.
std::string check_file_to_write(std::string_view value)
{
    std::string path(value);
    struct stat info {};
    // Whatever exists and is no directory passes, a device such as /dev/null included; the parent
    // directory matters just for a name that is not there yet.
    if (stat(path.c_str(), &info) == 0) return S_ISDIR(info.st_mode) ? "a directory, not a file" : "";
    std::string dir = parent_dir(path);
    if (stat(dir.c_str(), &info) != 0 || !S_ISDIR(info.st_mode)) return "there is no directory " + dir;
    return {};
}

// The screen dump is written as a new file renamed over the old one: the directory must
// take new files.
std::string check_screen_file(std::string_view value)
{
    std::string problem = check_file_to_write(value);
    if (!problem.empty()) return problem;
    // Checked even when the file itself exists, because a rename needs write permission on the
    // directory, not on the file it replaces.
    std::string dir = parent_dir(std::string(value));
    if (access(dir.c_str(), W_OK) != 0) return "the directory " + dir + " cannot be written";
    return {};
}

std::string check_key_file(std::string_view value)
{
    std::string path(value);
    struct stat info {};
    if (stat(path.c_str(), &info) != 0) return "there is no such file";
    if (S_ISDIR(info.st_mode)) return "a directory, not a file of keys";
    if (access(path.c_str(), R_OK) != 0) return "cannot be read";
    return {};
}

std::string check_console(std::string_view value)
{
    // The word is taken before any path, so a device file called none in the current directory has
    // to be given as ./none.
    if (value == "none") return {};
    std::string path(value);
    // O_NOCTTY keeps this trial open from making the device the controlling terminal, and
    // O_NONBLOCK keeps it from waiting for carrier on a serial line.
    int fd = open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        struct stat info {};
        // The second stat only picks the message: a path that exists but would not open is told
        // apart from one that is not there.
        return stat(path.c_str(), &info) == 0 ? "cannot be opened for reading and writing" : "there is no such device";
    }
    bool terminal = isatty(fd);
    close(fd);
    return terminal ? "" : "not a terminal";
}

std::string check_line(std::string_view value) { return line_setting_problem(value); }

// Refuses whatever the value is. An unset or empty PC_COM5 or PC_COM6 raises no problem, since
// check_one returns before it calls the check.
std::string check_portless_com(std::string_view)
{
    return "COM5 and COM6 have no standard address; use COM1-COM4, COM7 or COM8";
}

// ---- Values ---------------------------------------------------------------------------

std::string check_clock(std::string_view value)
{
    return clock_text_valid(value) ? "" : "not a date and time of the form YYYY-MM-DD HH:MM:SS";
}

std::string check_clock_rate(std::string_view value)
{
    std::string text(value);
    char* end = nullptr;
    double rate = std::strtod(text.c_str(), &end);
    // strtod stops at the first character it cannot use, so "2x" leaves end on the x and is
    // refused. It also reads "inf" and "nan", which isfinite turns away, as it does an overflowing
    // "1e999".
    if (text.empty() || end == nullptr || *end != '\0' || !std::isfinite(rate) || rate <= 0)
        return "not a number above 0";
    return {};
}

std::string check_rows(std::string_view value)
{
    // Compared as text, so "025" or "25 " is refused although the number would be right.
    return value == "25" || value == "43" || value == "50" ? "" : "the screen has 25, 43 or 50 rows";
}

// Any value means a monochrome adapter; the words that look like "no" are a trap.
std::string check_mono(std::string_view value)
{
    std::string lower;
    for (char c : value) lower += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    if (lower == "0" || lower == "no" || lower == "off" || lower == "false")
        return "any value means a monochrome adapter; leave PC_MONO unset for colour";
    return {};
}

const char* const SIZE_FORM = "not a size in bytes (a number above 0, optionally followed by K or M)";

std::string check_dos_memory(std::string_view value)
{
    std::uint64_t bytes = 0;
    if (!parse_size_setting(value, bytes)) return SIZE_FORM;
    // Exactly MAX_DOS_MEMORY is still accepted.
    if (bytes > MAX_DOS_MEMORY) return "more than the " + std::to_string(MAX_DOS_MEMORY) + " bytes DOS memory holds";
    return {};
}

// Only the form is checked here; the sole upper bound is the one parse_size_setting puts on the
// digits.
std::string check_heap(std::string_view value)
{
    std::uint64_t bytes = 0;
    return parse_size_setting(value, bytes) ? "" : SIZE_FORM;
}

// ---- The table ------------------------------------------------------------------------

constexpr std::array SETTING_RULES = {
    SettingRule{"PC_COM", "123478", check_line},
    SettingRule{"PC_COM", "56", check_portless_com},
    SettingRule{"PC_CONSOLE", "", check_console},
    SettingRule{"PC_DRIVE_", "ABCDEFGHIJKLMNOPQRSTUVWXYZ", check_directory},
    SettingRule{"PC_KEYS", "", check_key_file},
    SettingRule{"PC_SCREEN", "", check_screen_file},
    SettingRule{"PC_LPT", "123", check_file_to_write},
    SettingRule{"PC_CLOCK", "", check_clock},
    SettingRule{"PC_CLOCK_RATE", "", check_clock_rate},
    SettingRule{"PC_ROWS", "", check_rows},
    SettingRule{"PC_MONO", "", check_mono},
    SettingRule{"PC_DOS_MEMORY", "", check_dos_memory},
    SettingRule{"PC_HEAP", "", check_heap},
    SettingRule{"PC_REPORT", "", report_setting_problem},
};

// The first entry of that name wins, and a missing name looks the same as an empty value. The
// result is a view, so the list must outlive its use.
std::string_view value_of(const EnvList& env, std::string_view name)
{
    for (const auto& [n, v] : env)
        if (n == name) return v;
    return {};
}

// Checks one full variable name, stem and suffix already joined. An empty value counts as unset
// and never reaches the rule's check; an empty answer from the check means the value is good.
std::optional<SettingProblem> check_one(const EnvList& env, const SettingRule& rule, const std::string& name)
{
    std::string_view value = value_of(env, name);
    if (value.empty()) return std::nullopt;
    std::string problem = rule.check(value);
    if (problem.empty()) return std::nullopt;
    return SettingProblem{name, std::string(value), problem};
}

}  // namespace

std::span<const SettingRule> setting_rules() { return SETTING_RULES; }

// Stops at the first problem in table order, not in the order of the environment. Each suffix
// character makes a name of its own: stem PC_LPT with "123" looks up PC_LPT1, PC_LPT2 and PC_LPT3.
// A rule without suffixes uses its stem as the whole name.
std::optional<SettingProblem> check_settings(const EnvList& env)
{
    for (const SettingRule& rule : SETTING_RULES) {
        if (rule.suffixes.empty()) {
            if (auto problem = check_one(env, rule, std::string(rule.stem))) return problem;
            continue;
        }
        for (char suffix : rule.suffixes)
            if (auto problem = check_one(env, rule, std::string(rule.stem) + suffix)) return problem;
    }
    return std::nullopt;
}

// Reads digits and one optional K or M in either case: "640K" gives 640 * 1024 = 655360. On
// failure bytes is left untouched.
bool parse_size_setting(std::string_view text, std::uint64_t& bytes)
{
    constexpr std::uint64_t LIMIT = 1ull << 40;
    std::uint64_t value = 0;
    std::size_t i = 0;
    while (i < text.size() && std::isdigit(static_cast<unsigned char>(text[i]))) {
        value = value * 10 + static_cast<unsigned>(text[i] - '0');
        // Tested at each digit, so value * 10 cannot overflow however long the text is. It also
        // bounds the unit step: at most 2^40 times 2^20 for M is 2^60, which fits in 64 bits.
        if (value > LIMIT) return false;
        ++i;
    }
    // No leading digit: an empty text, "K" alone, a sign or a leading blank all end here.
    if (i == 0) return false;
    if (i < text.size()) {
        char unit = static_cast<char>(std::toupper(static_cast<unsigned char>(text[i])));
        if (unit == 'K') value *= 1024;
        else if (unit == 'M') value *= 1024 * 1024;
        else return false;
        // The unit must be the last character, so "64KB" is refused.
        if (i + 1 != text.size()) return false;
    }
    // Catches "0" as well as "0K", which is still 0 after the unit.
    if (value == 0) return false;
    bytes = value;
    return true;
}

}  // namespace pc
