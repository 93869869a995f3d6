// call_log: the lines of a call, and their append under the log's lock.
#include "call_log.h"

#include <errno.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>

#include "file_lock.h"
#include "host_file.h"

namespace launcher {

namespace {

constexpr mode_t LOG_MODE = 0640;  // callers' names: for the sysop's group, not everyone
constexpr mode_t LOG_DIR_MODE = 0775;
constexpr int LOCK_WAIT_MS = 2000;  // another node's append takes a fraction of this

std::string node_text(int node) { return node > 0 ? "node " + std::to_string(node) : "node ?"; }

std::string reason() { return std::strerror(errno); }

// A log whose last line was left without its end (a launcher killed mid-write, or another
// program) gets one first, so this call's lines start on a line of their own.
bool ends_torn(int fd)
{
    struct stat info {};
    if (fstat(fd, &info) != 0 || info.st_size == 0) return false;
    char last = '\n';
    return pread(fd, &last, 1, info.st_size - 1) == 1 && last != '\n';
}

// The log's own directory, made when only it is missing (the nodes directory before the
// first call): a wrong path higher up is the sysop's to mend, not to be made.
void make_log_directory(const std::string& path)
{
    std::string dir = directory_of(path);
    if (is_directory(dir) || !is_directory(directory_of(dir))) return;
    mkdir(dir.c_str(), LOG_DIR_MODE);
}

}  // namespace

std::string one_line(std::string_view text)
{
    std::string out(text);
    for (char& c : out)
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) c = ' ';
    return out;
}

std::string log_time(std::time_t when)
{
    std::tm local{};
    localtime_r(&when, &local);
    char text[32];
    std::strftime(text, sizeof text, "%Y-%m-%d %H:%M:%S", &local);
    return text;
}

std::string detail_line(std::time_t when, int node, std::string_view text)
{
    return log_time(when) + " " + node_text(node) + ": " + one_line(text) + "\n";
}

std::string call_line(std::time_t when, const CallFacts& facts, const CallOutcome& outcome)
{
    std::string line = "call";
    if (facts.user_number > 0) line += " of user " + std::to_string(facts.user_number);
    if (!facts.user_name.empty()) line += " \"" + one_line(facts.user_name) + "\"";
    if (!facts.drop_kind.empty()) line += ", " + facts.drop_kind;
    if (!facts.line.empty()) line += ", line " + one_line(facts.line);
    line += ": " + one_line(outcome.how);
    if (outcome.level_before >= 0) {
        line += "; level " + std::to_string(outcome.level_before);
        if (outcome.level_after >= 0 && outcome.level_after != outcome.level_before)
            line += " -> " + std::to_string(outcome.level_after);
        if (!outcome.level_where.empty()) line += ", " + one_line(outcome.level_where);
    }
    if (!outcome.on_raise.empty()) line += "; " + one_line(outcome.on_raise);
    line += "; " + std::to_string(outcome.seconds) + " s, exit " + std::to_string(outcome.exit_code);
    return detail_line(when, facts.node, line);
}

std::string append_to_log(const std::string& path, const std::string& lines)
{
    make_log_directory(path);
    // Not through a link, and never a FIFO or a device that could hold the call up.
    int fd = open(path.c_str(), O_RDWR | O_APPEND | O_CREAT | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK, LOG_MODE);
    if (fd < 0 && errno == ELOOP) return path + ": a symbolic link, which the log of calls is never written through";
    if (fd < 0) return path + ": " + reason();
    struct stat info {};
    if (fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        close(fd);
        return path + ": not a regular file";
    }
    // Without the lock the lines still go in whole on a local disk (one write with
    // O_APPEND); only their order against a stuck peer's is not kept.
    lock_range(fd, 0, 0, LOCK_WAIT_MS);
    std::string bytes = ends_torn(fd) ? "\n" + lines : lines;
    bool ok = write_all(fd, bytes);
    std::string why = ok ? "" : path + ": " + reason();
    if (close(fd) != 0 && ok) why = path + ": " + reason();
    return why;
}

}  // namespace launcher
