// host_report: the machine's own messages on the host's standard error.
//
//   program name ..... set_program_name, program_name
//   bad settings ..... report_bad_setting
//   fatal ends ....... note_fatal_error gathers, fatal_paragraph words, the exit report writes
#include "pc/host_report.h"

#include <sys/stat.h>
#include <syslog.h>
#include <termios.h>
#include <unistd.h>

#include <cctype>
#include <cstdio>
#include <cstdlib>

#include "pc/cp437.h"
#include "pc/disk.h"
#include "pc/env.h"
#include "pc/process.h"
#include "pc/report_channel.h"

namespace pc {

namespace {

constexpr const char* DEFAULT_PROGRAM_NAME = "quizzel";
constexpr int COM_PORTS = 8;
constexpr int STDIN_FD = 0;
constexpr int STDOUT_FD = 1;
constexpr int STDERR_FD = 2;

std::string program = DEFAULT_PROGRAM_NAME;
bool bad_settings_end_start = false;

// What a fatal end found when the program said it was going.
struct FatalNote {
    bool noted = false;
    std::string message;    // UTF-8, without colour sequences
    std::string error_log;  // host path; "" when the program keeps none or it has no place
    bool have_failed_open = false;
    FailedOpen failed;
    std::string drive_text;  // "C: is / because PC_DRIVE_C is not set"
    bool stderr_is_caller = false;
};
FatalNote note;

std::string drive_setting_text(char drive)
{
    std::string name = std::string("PC_DRIVE_") + drive;
    std::string setting = getenv(name);
    std::string root = drive_root(drive);
    std::string letter = std::string(1, drive) + ":";
    if (root.empty()) return "there is no drive " + letter + " because " + name + " is not set";
    if (setting.empty()) return letter + " is " + root + " because " + name + " is not set";
    if (setting == root) return letter + " is " + root + ", from " + name;
    return letter + " is " + root + ", from " + name + "=" + setting;
}

// The host file behind a PC_COMn setting's line, when it has one we can compare.
bool line_identity(const std::string& setting, struct stat& info)
{
    std::string line = setting.substr(0, setting.find(','));
    if (line.empty() || line == "none") return false;
    if (line == "stdio") return fstat(STDOUT_FD, &info) == 0;
    if (line.starts_with("fd:")) return fstat(std::atoi(line.c_str() + 3), &info) == 0;
    return stat(line.c_str(), &info) == 0;
}

bool same_host_file(const struct stat& a, const struct stat& b)
{
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino && a.st_rdev == b.st_rdev;
}

bool stderr_reaches_caller()
{
    struct stat err {};
    if (fstat(STDERR_FD, &err) != 0) return false;
    for (int n = 1; n <= COM_PORTS; ++n) {
        std::string setting = getenv("PC_COM" + std::to_string(n));
        struct stat line {};
        if (line_identity(setting, line) && same_host_file(line, err)) return true;
        struct stat in {};
        if (setting.starts_with("stdio") && fstat(STDIN_FD, &in) == 0 && same_host_file(in, err)) return true;
    }
    return false;
}

std::string error_log_host_path(std::string_view dos_name)
{
    if (dos_name.empty()) return {};
    ResolvedPath where;
    if (resolve_path(dos_name, where) != DOS_OK) return {};
    return where.host;
}

bool contains_ignoring_case(std::string_view text, std::string_view part)
{
    if (part.empty() || part.size() > text.size()) return false;
    for (std::size_t i = 0; i + part.size() <= text.size(); ++i) {
        std::size_t k = 0;
        while (k < part.size() && std::toupper(static_cast<unsigned char>(text[i + k])) ==
                                      std::toupper(static_cast<unsigned char>(part[k])))
            ++k;
        if (k == part.size()) return true;
    }
    return false;
}

// One sentence on where a failed path was looked for and why it was not found. A message
// that does not name the path (a run-time error) gets it as the latest failure.
std::string failed_open_text(const FailedOpen& failed, const std::string& drive_text, const std::string& message)
{
    std::string path = cp437_plain_text(failed.dos_path);
    if (!contains_ignoring_case(message, path)) path = "The latest file it could not open, " + path + ",";
    if (failed.host_path.empty()) return path + " could not be looked for: " + drive_text + ".";
    std::string why;
    switch (failed.error) {
    case DOS_FILE_NOT_FOUND: why = "there is no such file"; break;
    case DOS_PATH_NOT_FOUND:
        why = failed.missing_dir.empty() ? "the path names no file" : "there is no directory " + failed.missing_dir;
        break;
    case DOS_ACCESS_DENIED: why = "access denied (a directory, or no permission)"; break;
    case DOS_TOO_MANY_OPEN_FILES: why = "too many files open"; break;
    default: why = "DOS error " + std::to_string(failed.error); break;
    }
    return path + " was looked for as " + failed.host_path + ": " + why + " (" + drive_text + ").";
}

// Where a message of the machine goes (lines ending in '\n'): into the launcher's report
// channel when it opened one (it knows where its sysop looks); to a caller on standard error
// only the neutral notice, the whole text to the system log; otherwise standard error.
void tell_host(const std::string& text, bool stderr_is_caller)
{
    if (report_channel_open()) {
        for (std::size_t at = 0, end; at < text.size(); at = end + 1) {
            end = text.find('\n', at);
            if (end == std::string::npos) end = text.size();
            report_line("host", std::string_view(text).substr(at, end - at));
        }
        return;
    }
    std::string out = stderr_is_caller ? caller_notice_line(STDERR_FILENO) : text;
    if (stderr_is_caller) system_log(program, text);
    std::fwrite(out.data(), 1, out.size(), stderr);
    std::fflush(stderr);
}

void write_fatal_report(int code)
{
    if (note.noted) tell_host(fatal_paragraph(code), note.stderr_is_caller);
}

}  // namespace

std::string caller_notice_line(int fd)
{
    termios modes{};
    bool adds_cr = isatty(fd) && tcgetattr(fd, &modes) == 0 && (modes.c_oflag & OPOST) && (modes.c_oflag & ONLCR);
    return std::string(CALLER_NOTICE) + (adds_cr ? "\n" : "\r\n");
}

void set_program_name(std::string_view argv0)
{
    std::size_t slash = argv0.find_last_of('/');
    std::string_view base = slash == std::string_view::npos ? argv0 : argv0.substr(slash + 1);
    program = base.empty() ? DEFAULT_PROGRAM_NAME : std::string(base);
}

const std::string& program_name() { return program; }

void set_bad_settings_end_start(bool end) { bad_settings_end_start = end; }

void report_bad_setting(std::string_view name, std::string_view value, std::string_view problem)
{
    std::string line = program + ": " + std::string(name) + "=" + std::string(value) + ": " + std::string(problem) +
                       "\n";
    tell_host(line, stderr_reaches_caller());
    if (bad_settings_end_start) terminate(EXIT_BAD_SETTING);
}

void system_log(std::string_view program_name, std::string_view text)
{
    // The system log keeps the name's address until closelog: it must outlive the calls.
    static std::string ident;
    ident = program_name;
    openlog(ident.c_str(), LOG_PID, LOG_USER);
    for (std::size_t at = 0, end; at < text.size(); at = end + 1) {
        end = text.find('\n', at);
        if (end == std::string::npos) end = text.size();
        std::string line(text.substr(at, end - at));
        if (!line.empty()) syslog(LOG_ERR, "%s", line.c_str());
    }
    closelog();
}

void note_fatal_error(std::string_view message, std::string_view error_log)
{
    note = FatalNote{};
    note.noted = true;
    note.message = cp437_plain_text(message);
    note.error_log = error_log_host_path(error_log);
    note.have_failed_open = last_failed_open(note.failed);
    if (note.have_failed_open) note.drive_text = drive_setting_text(note.failed.drive);
    note.stderr_is_caller = stderr_reaches_caller();
    report_fatal(message);
}

std::string fatal_paragraph(int code)
{
    if (!note.noted) return {};
    std::string text = program + ": fatal error (exit code " + std::to_string(code) + "):\n";
    text += "  " + note.message + "\n";
    if (note.have_failed_open) text += "  " + failed_open_text(note.failed, note.drive_text, note.message) + "\n";
    if (!note.error_log.empty()) text += "  The error log is " + note.error_log + "\n";
    return text;
}

void install_host_report()
{
    note = FatalNote{};
    set_exit_report(write_fatal_report);
}

}  // namespace pc
