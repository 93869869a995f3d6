// answers_file: a read-only descriptor, a shared lock held across one fstat.
#include "answers/answers_file.h"

#include <errno.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <thread>

namespace answers {

namespace {

constexpr int LOCK_RETRY_MS = 5;
constexpr std::size_t READ_CHUNK = 1 << 20;

std::string reason() { return std::strerror(errno); }

// An open-file lock where the kernel has them (the door takes its own that way), a process
// lock otherwise; both kinds keep each other out.
int lock_call(int fd, short type, bool& ofd)
{
    struct flock lock {};
    lock.l_type = type;
    lock.l_whence = SEEK_SET;
    lock.l_start = 0;
    lock.l_len = 0;
    if (ofd) {
        int r = fcntl(fd, F_OFD_SETLK, &lock);
        if (r == 0 || errno != EINVAL) return r;
        ofd = false;
    }
    return fcntl(fd, F_SETLK, &lock);
}

enum class Locked { YES, HELD_BY_ANOTHER, NO_SERVICE };

Locked take_shared_lock(int fd, bool& ofd)
{
    auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(LOCK_WAIT_MS);
    for (;;) {
        if (lock_call(fd, F_RDLCK, ofd) == 0) return Locked::YES;
        if (errno != EAGAIN && errno != EACCES) return Locked::NO_SERVICE;
        if (std::chrono::steady_clock::now() >= deadline) return Locked::HELD_BY_ANOTHER;
        std::this_thread::sleep_for(std::chrono::milliseconds(LOCK_RETRY_MS));
    }
}

// Reads up to `limit` bytes (all there are for a negative limit).
std::string read_up_to(int fd, long long limit, std::string& bytes)
{
    bytes.clear();
    if (limit >= 0) bytes.reserve(static_cast<std::size_t>(limit));
    std::size_t chunk = READ_CHUNK;
    for (;;) {
        if (limit >= 0) {
            if (bytes.size() >= static_cast<std::size_t>(limit)) return {};
            chunk = std::min(READ_CHUNK, static_cast<std::size_t>(limit) - bytes.size());
        }
        std::size_t had = bytes.size();
        bytes.resize(had + chunk);
        ssize_t n = read(fd, bytes.data() + had, chunk);
        bool interrupted = n < 0 && errno == EINTR;
        if (n < 0 && !interrupted) return reason();
        bytes.resize(had + static_cast<std::size_t>(interrupted ? 0 : n));
        if (n == 0) return {};
    }
}

std::string read_regular_file(int fd, FileRead& read)
{
    bool ofd = true;
    Locked locked = take_shared_lock(fd, ofd);
    struct stat info {};
    int stat_result = fstat(fd, &info);
    if (locked == Locked::YES) lock_call(fd, F_UNLCK, ofd);
    if (stat_result != 0) return reason();
    if (!S_ISREG(info.st_mode)) return "not a regular file";
    if (locked == Locked::HELD_BY_ANOTHER)
        read.warning = "another program held the file locked for " + std::to_string(LOCK_WAIT_MS / 1000) +
                       " s: it is read as it stands";
    std::string why = read_up_to(fd, info.st_size, read.bytes);
    if (why.empty() && read.bytes.size() < static_cast<std::size_t>(info.st_size))
        read.warning = "the file got shorter while it was read";
    return why;
}

}  // namespace

std::string read_answers_file(const std::string& path, FileRead& read)
{
    read = FileRead{};
    if (path == STANDARD_INPUT) return read_up_to(STDIN_FILENO, -1, read.bytes);
    int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY);
    if (fd < 0) {
        read.missing = errno == ENOENT;
        return errno == ENOENT ? "no such file" : reason();
    }
    std::string why = read_regular_file(fd, read);
    close(fd);
    return why;
}

}  // namespace answers
