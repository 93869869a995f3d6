// node_lock: the node's directory opened safely, its lock taken, and the holder named.
#include "node_lock.h"

#include <errno.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <cstring>

#include "call_log.h"
#include "drop_text.h"
#include "host_file.h"

namespace launcher {

namespace {

constexpr mode_t NODE_DIR_MODE = 0775;
constexpr mode_t LOCK_FILE_MODE = 0644;
constexpr std::size_t MAX_HOLDER_TEXT = 256;
// The holder writes who it is just after it took the lock: a refusal that finds the file
// still empty looks again a few times, briefly.
constexpr int HOLDER_LOOKS = 5;
constexpr long HOLDER_LOOK_PAUSE_NS = 20'000'000;

std::string reason() { return std::strerror(errno); }

// Why `dir` cannot be opened as the node's own directory.
std::string unusable(const std::string& dir)
{
    int error = errno;
    struct stat info {};
    if (lstat(dir.c_str(), &info) == 0 && S_ISLNK(info.st_mode))
        return dir + ": a symbolic link; a node's files are written only into a directory of its own";
    if (error == ENOTDIR) return dir + ": not a directory";
    return dir + ": " + std::strerror(error);
}

// Opens the node's directory that is already there, without following a link; -1 when it
// cannot (missing, a link, not a directory: open_node_dir then makes or refuses it).
int open_existing_dir(const std::string& dir)
{
    return open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
}

// The node's directory, made when missing and opened without following a link. A node's
// directory is there at every call but its first: it is opened at once, and only a missing
// one costs the directories' making.
std::string open_node_dir(const std::string& dir, int& fd)
{
    fd = open_existing_dir(dir);
    if (fd < 0) {
        std::string why = make_directories(directory_of(dir));
        if (!why.empty()) return directory_of(dir) + ": " + why;
        if (mkdir(dir.c_str(), NODE_DIR_MODE) != 0 && errno != EEXIST) return dir + ": " + reason();
        fd = open_existing_dir(dir);
    }
    if (fd < 0) return unusable(dir);
    struct stat info {};
    if (fstat(fd, &info) != 0) return dir + ": " + reason();
    if (info.st_uid != geteuid())
        return dir + ": owned by user " + std::to_string(info.st_uid) + ", not by user " + std::to_string(geteuid()) +
               " who runs quizzel-door";
    return {};
}

std::string now_text()
{
    time_t now = time(nullptr);
    struct tm local {};
    localtime_r(&now, &local);
    char text[32];
    strftime(text, sizeof text, "%Y-%m-%d %H:%M:%S", &local);
    return text;
}

// Who holds the node, as its holder wrote it; "" when nothing is written yet.
std::string holder_of(int lock_fd)
{
    for (int look = 0; look < HOLDER_LOOKS; ++look) {
        char text[MAX_HOLDER_TEXT];
        ssize_t n = pread(lock_fd, text, sizeof text, 0);
        std::string line(text, n > 0 ? static_cast<std::size_t>(n) : 0);
        // Written by a launcher, but a file all the same: no control character reaches the line.
        line = one_line(trim(line.substr(0, line.find('\n'))));
        if (!line.empty()) return line;
        timespec pause{0, HOLDER_LOOK_PAUSE_NS};
        nanosleep(&pause, nullptr);
    }
    return {};
}

// Writes who holds the node into its lock file: the whole line first, then the file cut to
// it, so that a reader never finds it empty once it was written.
void name_holder(int lock_fd, const std::string& caller)
{
    std::string line = (caller.empty() ? std::string("a LOCAL call") : shown(caller)) + ", since " + now_text() +
                       ", pid " + std::to_string(getpid()) + "\n";
    if (pwrite(lock_fd, line.data(), line.size(), 0) == static_cast<ssize_t>(line.size()))
        (void)ftruncate(lock_fd, static_cast<off_t>(line.size()));
}

}  // namespace

NodeHold::~NodeHold()
{
    if (lock_fd_ >= 0) close(lock_fd_);
    if (dir_fd_ >= 0) close(dir_fd_);
}

std::string hold_node(const std::string& dir, int node, NodeHold& hold, bool& in_use)
{
    in_use = false;
    std::string why = open_node_dir(dir, hold.dir_fd_);
    if (!why.empty()) return why;
    std::string lock_path = join_path(dir, NODE_LOCK_FILE);
    int fd = openat(hold.dir_fd_, NODE_LOCK_FILE, O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, LOCK_FILE_MODE);
    if (fd < 0) return errno == ELOOP ? lock_path + ": a symbolic link" : lock_path + ": " + reason();
    struct stat info {};
    if (fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        close(fd);
        return lock_path + ": not a regular file";
    }
    struct flock whole {};
    whole.l_type = F_WRLCK;
    whole.l_whence = SEEK_SET;
    if (fcntl(fd, F_OFD_SETLK, &whole) != 0) {
        int error = errno;
        std::string holder = error == EAGAIN || error == EACCES ? holder_of(fd) : std::string();
        close(fd);
        if (error != EAGAIN && error != EACCES) return lock_path + ": " + std::strerror(error);
        in_use = true;
        return "node " + std::to_string(node) + " (" + dir + ") is in use by another call" +
               (holder.empty() ? std::string() : " (" + holder + ")") + "; this one is refused";
    }
    // The holder line an earlier call left names nobody now: cleared at once, so that a launch
    // refused before this call has named itself does not name the earlier caller.
    if (info.st_size > 0) (void)ftruncate(fd, 0);
    hold.lock_fd_ = fd;
    return {};
}

void settle_node(const NodeHold& hold, const std::string& caller)
{
    if (!hold.held()) return;
    name_holder(hold.lock_fd_, caller);
    // Held now, so every temporary in the directory is a killed launcher's. One that cannot
    // be removed is harmless: nothing reads a name of that kind.
    (void)remove_temporaries_at(hold.dir_fd_);
}

}  // namespace launcher
