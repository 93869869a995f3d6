// answers_file: a read-only descriptor, a shared lock held across one fstat, pread after.
#include "answers/answers_file.h"

#include <errno.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>

namespace answers {

namespace {

constexpr std::size_t STDIN_CHUNK = 64 * 1024;
constexpr int MS_PER_SECOND = 1000;

std::string reason() { return std::strerror(errno); }

// Releases the shared lock: an open-file lock where the kernel has them (the door takes its
// own that way), a process lock otherwise; both kinds keep each other out.
void release_lock(int fd, bool ofd)
{
    struct flock lock {};
    lock.l_type = F_UNLCK;
    lock.l_whence = SEEK_SET;
    fcntl(fd, ofd ? F_OFD_SETLK : F_SETLK, &lock);
}

enum class Locked { YES, HELD_BY_ANOTHER, NO_SERVICE };

void wake(int) {}

// Waits in the kernel, which hands the lock over as soon as a node lets it go (polling
// could miss a short gap between two appends again and again); an alarm ends the wait.
Locked take_shared_lock(int fd, bool& ofd)
{
    struct flock lock {};
    lock.l_type = F_RDLCK;
    lock.l_whence = SEEK_SET;
    if (fcntl(fd, F_OFD_SETLK, &lock) == 0) return Locked::YES;
    if (errno == EINVAL) ofd = false;
    else if (errno != EAGAIN && errno != EACCES) return Locked::NO_SERVICE;
    if (!ofd && fcntl(fd, F_SETLK, &lock) == 0) return Locked::YES;

    struct sigaction alarm_action {};
    struct sigaction previous {};
    alarm_action.sa_handler = wake;  // no SA_RESTART: the alarm interrupts the wait
    sigemptyset(&alarm_action.sa_mask);
    sigaction(SIGALRM, &alarm_action, &previous);
    // A mask inherited with the alarm blocked would keep it from ending the wait.
    sigset_t alarm_only, mask;
    sigemptyset(&alarm_only);
    sigaddset(&alarm_only, SIGALRM);
    sigprocmask(SIG_UNBLOCK, &alarm_only, &mask);
    unsigned left = alarm(LOCK_WAIT_MS / MS_PER_SECOND);
    int taken = fcntl(fd, ofd ? F_OFD_SETLKW : F_SETLKW, &lock);
    int error = errno;
    alarm(0);
    sigprocmask(SIG_SETMASK, &mask, nullptr);
    sigaction(SIGALRM, &previous, nullptr);
    if (left > 0) alarm(left);
    if (taken == 0) return Locked::YES;
    return error == EINTR ? Locked::HELD_BY_ANOTHER : Locked::NO_SERVICE;
}

// All of a descriptor that has no size to fix (a pipe, a terminal).
std::string read_all(int fd, std::string& bytes)
{
    char chunk[STDIN_CHUNK];
    for (;;) {
        ssize_t n = read(fd, chunk, sizeof chunk);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return reason();
        if (n == 0) return {};
        bytes.append(chunk, static_cast<std::size_t>(n));
    }
}

}  // namespace

AnswersFile::~AnswersFile()
{
    if (fd_ >= 0) close(fd_);
}

std::string AnswersFile::open(const std::string& path)
{
    if (path == STANDARD_INPUT) {
        in_memory_ = true;
        std::string why = read_all(STDIN_FILENO, memory_);
        size_ = memory_.size();
        return why;
    }
    // Never waiting in the open: a FIFO with no writer would hold it for good. Only a regular
    // file is read, and for one the flag changes nothing.
    fd_ = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
    if (fd_ < 0) {
        missing_ = errno == ENOENT;
        return missing_ ? "no such file" : reason();
    }
    bool ofd = true;
    Locked locked = take_shared_lock(fd_, ofd);
    struct stat info {};
    int stat_result = fstat(fd_, &info);
    if (locked == Locked::YES) release_lock(fd_, ofd);
    if (stat_result != 0) return reason();
    if (!S_ISREG(info.st_mode)) return "not a regular file";
    if (locked == Locked::HELD_BY_ANOTHER)
        warning_ = "another program held the file locked for " + std::to_string(LOCK_WAIT_MS / MS_PER_SECOND) +
                   " s: it is read as it stands";
    size_ = static_cast<std::size_t>(info.st_size);
    return {};
}

bool AnswersFile::is(const std::string& path) const
{
    struct stat file {};
    struct stat named {};
    if (fd_ < 0 || fstat(fd_, &file) != 0 || stat(path.c_str(), &named) != 0) return false;
    return file.st_dev == named.st_dev && file.st_ino == named.st_ino;
}

std::size_t AnswersFile::read_at(char* into, std::size_t size, std::size_t offset)
{
    if (offset >= size_) return 0;
    size = std::min(size, size_ - offset);
    if (in_memory_) {
        std::memcpy(into, memory_.data() + offset, size);
        return size;
    }
    for (;;) {
        ssize_t n = pread(fd_, into, size, static_cast<off_t>(offset));
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            std::string why = reason();
            std::lock_guard<std::mutex> lock(said_);
            if (read_error_.empty()) read_error_ = why;
            return 0;
        }
        if (n == 0) {
            std::lock_guard<std::mutex> lock(said_);
            warning_ = "the file got shorter while it was read";
        }
        return static_cast<std::size_t>(n);
    }
}

PieceSource AnswersFile::pieces()
{
    return [this](char* into, std::size_t size, std::size_t offset) { return read_at(into, size, offset); };
}

ByteSource AnswersFile::bytes_from(std::size_t offset)
{
    return [this, offset](char* into, std::size_t size) mutable {
        std::size_t n = read_at(into, size, offset);
        offset += n;
        return n;
    };
}

std::string AnswersFile::bytes_at(std::size_t offset, std::size_t length)
{
    std::string bytes(length, '\0');
    std::size_t got = 0;
    while (got < length) {
        std::size_t n = read_at(bytes.data() + got, length - got, offset + got);
        if (n == 0) break;
        got += n;
    }
    bytes.resize(got);
    return bytes;
}

}  // namespace answers
