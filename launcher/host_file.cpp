// host_file: small files, names without regard to case, DOS paths of the board.
//
//   reading ..... whole small files, with the stamp of what was read
//   replacing ... a temporary beside the file, renamed over it; the strays of a killed run
//   names ....... found as the door finds them (pc/host_paths.h); paths joined and taken apart
#include "host_file.h"

#include <dirent.h>
#include <errno.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "pc/host_paths.h"

namespace launcher {

namespace {

constexpr mode_t NEW_FILE_MODE = 0644;
constexpr mode_t PERMISSION_BITS = 07777;
constexpr int MAX_TEMPORARY_ATTEMPTS = 100;
constexpr std::size_t READ_CHUNK = 8192;  // a read of a file whose size fstat did not tell

// This reads errno, so it must be called before close or any other call that may overwrite it.
std::string reason() { return std::strerror(errno); }

}  // namespace

// A single write may take only part of the bytes, so the loop goes on from `done` until all are
// out. An interrupted write is tried again; a write of 0 bytes counts as failure, since repeating
// it might never end.
bool write_all(int fd, const std::string& bytes)
{
    std::size_t done = 0;
    while (done < bytes.size()) {
        ssize_t n = write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        done += static_cast<std::size_t>(n);
    }
    return true;
}

FileStamp stamp_of(const struct stat& info)
{
    return {static_cast<std::uint64_t>(info.st_dev), static_cast<std::uint64_t>(info.st_ino),
            static_cast<long long>(info.st_size),
            static_cast<long long>(info.st_mtim.tv_sec) * NS_PER_SECOND + info.st_mtim.tv_nsec};
}

namespace {

// Reads the open file whole and closes it. With `whole` given, a file larger than max_bytes
// is no error: its first max_bytes are read, and `whole` says whether that was all.
std::string read_open_file(int fd, std::size_t max_bytes, std::string& bytes, FileStamp* stamp, bool* whole = nullptr)
{
    struct stat info {};
    if (fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        close(fd);
        return "not a regular file";
    }
    if (stamp) *stamp = stamp_of(info);
    // Read straight into `bytes`: room for all fstat counts and one byte more, which tells a
    // file grown since (or one whose size says nothing) from one read to its end.
    std::size_t counted = info.st_size > 0 ? static_cast<std::size_t>(info.st_size) : 0;
    std::size_t room = std::min(counted, max_bytes) + 1;
    if (counted == 0) room = READ_CHUNK;
    for (;;) {
        std::size_t had = bytes.size();
        bytes.resize(had + room);
        ssize_t n = read(fd, bytes.data() + had, room);
        int error = errno;
        bytes.resize(had + static_cast<std::size_t>(std::max<ssize_t>(n, 0)));
        if (n < 0 && error == EINTR) continue;
        if (n < 0) {
            std::string why = std::strerror(error);
            close(fd);
            return why;
        }
        if (n == 0) break;
        if (bytes.size() > max_bytes) {
            close(fd);
            if (!whole) return "larger than " + std::to_string(max_bytes) + " bytes";
            bytes.resize(max_bytes);
            *whole = false;
            return {};
        }
        // All the bytes fstat counted: the file as stamped, without one more read for its end.
        if (counted > 0 && bytes.size() == counted) break;
        room = READ_CHUNK;
    }
    close(fd);
    if (whole) *whole = true;
    return {};
}

// Opens a file to read it, never waiting: the open of a FIFO with no writer would wait for one.
int open_to_read(const std::string& path, bool* missing)
{
    if (missing) *missing = false;
    int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0 && missing) *missing = errno == ENOENT;
    return fd;
}

// A new temporary for `name` in the directory, made here and nowhere else: O_EXCL fails on
// any entry already there, a link included. Its name in `temp`; -1 with errno when none.
int open_temporary(int dir_fd, const std::string& name, mode_t mode, std::string& temp)
{
    static unsigned made = 0;
    for (int attempt = 0; attempt < MAX_TEMPORARY_ATTEMPTS; ++attempt) {
        temp = name + TEMPORARY_MARK + "-" + std::to_string(getpid()) + "-" + std::to_string(made++);
        int fd = openat(dir_fd, temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode);
        if (fd >= 0 || errno != EEXIST) return fd;
    }
    return -1;
}

}  // namespace

bool backdate(int fd)
{
    timespec now{};
    clock_gettime(CLOCK_REALTIME, &now);
    timespec times[2] = {now, now};
    times[1].tv_sec -= 1;
    return futimens(fd, times) == 0;
}

long long real_time_ns()
{
    timespec now{};
    clock_gettime(CLOCK_REALTIME, &now);
    return static_cast<long long>(now.tv_sec) * NS_PER_SECOND + now.tv_nsec;
}

std::string read_small_file(const std::string& path, std::size_t max_bytes, std::string& bytes, bool* missing,
                            FileStamp* stamp)
{
    bytes.clear();
    int fd = open_to_read(path, missing);
    if (fd < 0) return errno == ENOENT ? "no such file" : reason();
    return read_open_file(fd, max_bytes, bytes, stamp);
}

std::string read_file_start(const std::string& path, std::size_t max_bytes, std::string& bytes, bool& whole,
                            bool* missing)
{
    bytes.clear();
    whole = false;
    int fd = open_to_read(path, missing);
    if (fd < 0) return errno == ENOENT ? "no such file" : reason();
    return read_open_file(fd, max_bytes, bytes, nullptr, &whole);
}

std::string read_small_file_at(int dir_fd, const std::string& name, std::size_t max_bytes, std::string& bytes,
                               FileStamp* stamp)
{
    bytes.clear();
    // Never waiting, as open_to_read: a FIFO there is refused, not waited on.
    int fd = openat(dir_fd, name.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) return errno == ENOENT ? "no such file" : errno == ELOOP ? "a symbolic link" : reason();
    return read_open_file(fd, max_bytes, bytes, stamp);
}

std::string stamp_file(const std::string& path, FileStamp& stamp)
{
    stamp = FileStamp{};
    struct stat info {};
    if (stat(path.c_str(), &info) != 0) return errno == ENOENT ? "" : reason();
    stamp = stamp_of(info);
    return {};
}

std::string replace_file(const std::string& path, const std::string& bytes, const ReplaceOptions& options)
{
    int dir_fd = open(directory_of(path).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir_fd < 0) return reason();
    std::string why = replace_file_at(dir_fd, name_of(path), bytes, options);
    close(dir_fd);
    return why;
}

std::string replace_file_at(int dir_fd, const std::string& name, const std::string& bytes,
                            const ReplaceOptions& options)
{
    mode_t mode = NEW_FILE_MODE;
    struct stat found {};
    bool exists = fstatat(dir_fd, name.c_str(), &found, AT_SYMLINK_NOFOLLOW) == 0 && S_ISREG(found.st_mode);
    if (exists) mode = found.st_mode & PERMISSION_BITS;
    std::string temp;
    int fd = open_temporary(dir_fd, name, mode, temp);
    if (fd < 0) return reason();
    bool ok = write_all(fd, bytes) && fchmod(fd, mode) == 0;
    // The BBS's file stays the BBS user's when root runs the launcher; anyone else keeps it
    // as the system makes it.
    if (ok && exists && geteuid() == 0) ok = fchown(fd, found.st_uid, found.st_gid) == 0;
    if (ok && options.backdated) ok = backdate(fd);
    if (ok && options.durable) ok = fsync(fd) == 0;
    std::string why = ok ? "" : reason();
    if (close(fd) != 0 && ok) {
        ok = false;
        why = reason();
    }
    if (ok && renameat(dir_fd, temp.c_str(), dir_fd, name.c_str()) != 0) {
        ok = false;
        why = reason();
    }
    if (!ok) {
        unlinkat(dir_fd, temp.c_str(), 0);
        return why;
    }
    if (options.durable && fsync(dir_fd) != 0) return reason();
    return {};
}

std::string remove_temporaries(const std::string& dir)
{
    int dir_fd = open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir_fd < 0) return reason();
    std::string why = remove_temporaries_at(dir_fd);
    close(dir_fd);
    return why;
}

namespace {

// True when a temporary's name says it is being written now: it carries the pid of a launcher
// that is still running (the BBS's drop directory may be one that other nodes share).
bool temporary_in_use(const char* name)
{
    const char* mark = std::strstr(name, TEMPORARY_MARK);
    if (!mark || mark[std::strlen(TEMPORARY_MARK)] != '-') return false;
    char* end = nullptr;
    long pid = std::strtol(mark + std::strlen(TEMPORARY_MARK) + 1, &end, 10);
    if (pid <= 0 || end == nullptr || *end != '-') return false;
    return kill(static_cast<pid_t>(pid), 0) == 0 || errno == EPERM;
}

}  // namespace

std::string remove_temporaries_at(int dir_fd)
{
    // The listing reads through a descriptor of its own: closedir closes it.
    int list_fd = dup(dir_fd);
    DIR* d = list_fd < 0 ? nullptr : fdopendir(list_fd);
    if (!d) {
        std::string why = reason();
        if (list_fd >= 0) close(list_fd);
        return why;
    }
    std::vector<std::string> strays;
    while (dirent* e = readdir(d))
        if (std::strstr(e->d_name, TEMPORARY_MARK) && !temporary_in_use(e->d_name)) strays.emplace_back(e->d_name);
    closedir(d);
    for (const std::string& name : strays)
        if (unlinkat(dir_fd, name.c_str(), 0) != 0 && errno != ENOENT) return name + ": " + reason();
    return {};
}

std::string make_directories(const std::string& path)
{
    std::string so_far;
    std::size_t at = 0;
    // Each pass makes one longer prefix: "a/b/c" makes "a", "a/b" and "a/b/c". The last pass sets
    // `at` beyond the size, which ends the loop.
    while (at <= path.size()) {
        std::size_t slash = path.find('/', at);
        if (slash == std::string::npos) slash = path.size();
        so_far = path.substr(0, slash);
        at = slash + 1;
        // A leading slash gives an empty first prefix, which mkdir would refuse.
        if (so_far.empty()) continue;
        if (mkdir(so_far.c_str(), 0775) != 0 && errno != EEXIST) return reason();
    }
    // EEXIST is also what mkdir reports for a plain file of that name, so the end result is
    // checked here.
    return is_directory(path) ? "" : "not a directory";
}

namespace {

StatMemo* live_memo = nullptr;  // the innermost StatMemo, or null

}  // namespace

struct StatMemo::Entry {
    std::string path;
    int result;
    int error;  // errno when result is -1
    struct stat info;
};

StatMemo::StatMemo() : outer_(live_memo) { live_memo = this; }

StatMemo::~StatMemo() { live_memo = outer_; }

int StatMemo::stat(const char* path, struct stat* info)
{
    for (const Entry& e : entries_) {
        if (e.path != path) continue;
        *info = e.info;
        errno = e.error;
        return e.result;
    }
    Entry e{path, 0, 0, {}};
    e.result = ::stat(path, &e.info);
    e.error = e.result == 0 ? 0 : errno;
    *info = e.info;
    entries_.push_back(std::move(e));
    errno = entries_.back().error;
    return entries_.back().result;
}

int stat_path(const char* path, struct stat* info)
{
    return live_memo ? live_memo->stat(path, info) : ::stat(path, info);
}

pc::HostLookup memo_lookup()
{
    pc::HostLookup lookup = pc::posix_lookup();
    lookup.stat = stat_path;
    return lookup;
}

bool is_directory(const std::string& path)
{
    struct stat info {};
    return stat_path(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

bool is_executable_file(const std::string& path)
{
    struct stat info {};
    return stat_path(path.c_str(), &info) == 0 && S_ISREG(info.st_mode) && access(path.c_str(), X_OK) == 0;
}

std::string find_name(const std::string& dir, const std::string& name)
{
    struct stat info {};
    return pc::find_host_name(memo_lookup(), dir, name, info);
}

std::string join_path(const std::string& dir, const std::string& name)
{
    // An absolute name replaces the directory altogether.
    if (!name.empty() && name.front() == '/') return name;
    if (dir.empty()) return name;
    return dir.back() == '/' ? dir + name : dir + "/" + name;
}

std::string absolute_path(const std::string& path)
{
    if (!path.empty() && path.front() == '/') return path;
    char buffer[4096];
    // When the working directory cannot be told, the path is answered unchanged and so may still
    // be relative.
    if (!getcwd(buffer, sizeof buffer)) return path;
    return path.empty() || path == "." ? std::string(buffer) : join_path(buffer, path);
}

std::string directory_of(const std::string& path)
{
    std::size_t slash = path.rfind('/');
    if (slash == std::string::npos) return ".";
    // "/etc" gives "/" and not an empty text, "a/b" gives "a", and a bare name gives ".".
    return slash == 0 ? "/" : path.substr(0, slash);
}

std::string name_of(const std::string& path)
{
    std::size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

namespace {

pc::DriveTable drive_table(const Drives& drives, const std::string& door_dir)
{
    pc::DriveSettings settings;
    for (const auto& [letter, dir] : drives)
        if (letter >= 'A' && letter <= 'Z') settings[static_cast<std::size_t>(letter - 'A')] = dir;
    return pc::make_drive_table(settings, door_dir);
}

}  // namespace

DoorPaths::DoorPaths(const Drives& drives, const std::string& door_dir)
    : drives_(drives), door_dir_given_(!door_dir.empty()), table_(drive_table(drives, door_dir))
{}

std::string DoorPaths::host_path_of(const std::string& dos_path) const
{
    pc::DosPath path;
    if (!pc::parse_dos_path(table_, dos_path, path)) return {};
    // Only the given drives: C: is not the host's root here, whatever the door's default.
    if (!drives_.count(static_cast<char>('A' + path.drive))) return {};
    if (!path.drive_named && !door_dir_given_) return {};
    return pc::walk_host_path(memo_lookup(), table_.roots[static_cast<std::size_t>(path.drive)], path.parts).host;
}

std::string host_path_of(const Drives& drives, const std::string& dos_path, const std::string& door_dir)
{
    return DoorPaths(drives, door_dir).host_path_of(dos_path);
}

}  // namespace launcher
