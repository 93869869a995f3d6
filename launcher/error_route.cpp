// error_route: standard error, or the neutral notice and the system log.
#include "error_route.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>

#include "pc/host_report.h"

namespace launcher {

namespace {

constexpr const char* PROGRAM = "quizzel-door";
constexpr int STDIN_FD = 0;
constexpr int STDERR_FD = 2;

int caller_fd = -1;
bool no_caller = false;
bool notice_given = false;

bool same_file(int a, int b)
{
    struct stat x {};
    struct stat y {};
    if (fstat(a, &x) != 0 || fstat(b, &y) != 0) return false;
    return x.st_dev == y.st_dev && x.st_ino == y.st_ino && x.st_rdev == y.st_rdev;
}

// A line a caller can be on: a terminal or a socket (a pipe or a file is the sysop's).
bool can_carry_a_caller(int fd)
{
    struct stat info {};
    if (fstat(fd, &info) != 0) return false;
    return S_ISSOCK(info.st_mode) || (S_ISCHR(info.st_mode) && isatty(fd));
}

void write_stderr(const std::string& text)
{
    std::fwrite(text.data(), 1, text.size(), stderr);
    std::fflush(stderr);
}

}  // namespace

void set_caller_line(bool local, int fd)
{
    no_caller = local;
    caller_fd = fd;
}

bool stderr_is_callers_line()
{
    if (no_caller || !can_carry_a_caller(STDERR_FD)) return false;
    return same_file(STDERR_FD, STDIN_FD) || (caller_fd >= 0 && same_file(STDERR_FD, caller_fd));
}

void tell_sysop(const std::string& text, Audience audience)
{
    std::string lines = text.empty() || text.back() == '\n' ? text : text + "\n";
    if (!stderr_is_callers_line()) {
        write_stderr(lines);
        return;
    }
    pc::system_log(PROGRAM, lines);
    if (audience == Audience::CALLER_WAITS && !notice_given) {
        notice_given = true;
        write_stderr(pc::caller_notice_line(STDERR_FD));
    }
}

}  // namespace launcher
