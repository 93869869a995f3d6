// files: DOS file services over POSIX.
//
//   host call table .... the POSIX calls behind HostCalls, errno to DOS codes
//   fault injection .... fail_call, injected
//   drives ............. set up from PC_DRIVE_X and the host's working directory
//   path resolution .... split, look up each component without regard to case
//   failed opens ....... where the latest open or create that failed looked on the host
//   handles ............ the job file table, open/create/read/write/seek/close
//   locks .............. the read check and the append lock
//   names .............. rename, replace, delete, find
//   directories ........ current directory per drive
#include "pc/files.h"

#include <dirent.h>
#include <errno.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <chrono>
#include <climits>
#include <cstdlib>
#include <vector>

#include "pc/env.h"
#include "pc/process.h"

namespace pc {

namespace {

// ---- Host call table ------------------------------------------------------------

int host_open(const char* path, int flags, unsigned mode) { return ::open(path, flags, static_cast<mode_t>(mode)); }
int host_close(int fd) { return ::close(fd); }
long host_read(int fd, void* buffer, unsigned long count) { return ::read(fd, buffer, count); }
long host_write(int fd, const void* buffer, unsigned long count) { return ::write(fd, buffer, count); }
long host_lseek(int fd, long offset, int whence) { return ::lseek(fd, offset, whence); }
int host_ftruncate(int fd, long length) { return ::ftruncate(fd, length); }
int host_fcntl_lock(int fd, int command, struct flock* lock) { return ::fcntl(fd, command, lock); }
int host_fstat(int fd, struct stat* info) { return ::fstat(fd, info); }
int host_stat(const char* path, struct stat* info) { return ::stat(path, info); }
int host_rename(const char* from, const char* to) { return ::rename(from, to); }
int host_link(const char* from, const char* to) { return ::link(from, to); }
int host_unlink(const char* path) { return ::unlink(path); }
int host_chmod(const char* path, unsigned mode) { return ::chmod(path, static_cast<mode_t>(mode)); }

int host_list_dir(const char* path, std::string* names)
{
    DIR* dir = opendir(path);
    if (!dir) return -1;
    names->clear();
    while (dirent* entry = readdir(dir)) {
        std::string_view name(entry->d_name);
        if (name == "." || name == "..") continue;
        names->append(name);
        names->push_back('\0');
    }
    closedir(dir);
    return 0;
}

constexpr HostCalls POSIX_CALLS = {host_open,       host_close, host_read,      host_write, host_lseek,
                                   host_ftruncate,  host_fcntl_lock, host_fstat, host_stat,  host_rename,
                                   host_link,       host_unlink, host_chmod, host_list_dir};
HostCalls calls = POSIX_CALLS;

// The DOS code for a failed host call.
int dos_error_from(int error)
{
    switch (error) {
    case ENOENT: return DOS_FILE_NOT_FOUND;
    case ENOTDIR:
    case ENAMETOOLONG:
    case ELOOP: return DOS_PATH_NOT_FOUND;
    case EMFILE:
    case ENFILE: return DOS_TOO_MANY_OPEN_FILES;
    case EACCES:
    case EPERM:
    case EISDIR:
    case EEXIST:
    case EROFS:
    case ETXTBSY:
    case EBUSY:
    case ENOTEMPTY:
    case ENOSPC: return DOS_ACCESS_DENIED;
    case EBADF: return DOS_INVALID_HANDLE;
    case ENOMEM: return DOS_INSUFFICIENT_MEMORY;
    case EAGAIN:
    case EDEADLK:
    case ENOLCK: return DOS_LOCK_VIOLATION;
    case EXDEV: return DOS_NOT_SAME_DEVICE;
    default: return DOS_GENERAL_FAILURE;
    }
}

// ---- Fault injection ------------------------------------------------------------

struct Fault {
    Op op;
    int countdown;  // calls of op until it fires; 1 = the next call
    int error;
    int times;      // calls it fires for; -1 = for ever
};
std::vector<Fault> faults;

// The DOS error injected into this call of op, or 0.
int injected(Op op)
{
    int error = 0;
    for (auto it = faults.begin(); it != faults.end();) {
        if (it->op != op) {
            ++it;
            continue;
        }
        if (it->countdown > 1) {
            --it->countdown;
            ++it;
            continue;
        }
        if (error != 0) {  // another fault fired already; this one waits for the next call
            ++it;
            continue;
        }
        error = it->error;
        if (it->times > 0 && --it->times == 0) {
            it = faults.erase(it);
            continue;
        }
        ++it;
    }
    return error;
}

// ---- Drives -----------------------------------------------------------------------

struct Drive {
    std::string root;                 // host directory; empty: no such drive
    std::vector<std::string> cwd;     // current directory, components as on the host
};
std::array<Drive, 26> drives;
int default_drive_index = 2;  // C:
bool drives_ready = false;

bool is_separator(char c) { return c == '\\' || c == '/'; }

std::string host_join(const std::string& dir, const std::string& name)
{
    if (dir.empty() || dir.back() == '/') return dir + name;
    return dir + "/" + name;
}

std::string absolute_host(const std::string& path)
{
    char buffer[PATH_MAX];
    if (realpath(path.c_str(), buffer)) return buffer;
    if (!path.empty() && path.front() == '/') return path;
    if (getcwd(buffer, sizeof buffer)) return host_join(buffer, path);
    return path;
}

// Components of `path` below `root`, when it lies there.
bool components_under(const std::string& root, const std::string& path, std::vector<std::string>& parts)
{
    std::string rest;
    if (root == "/") {
        rest = path;
    } else if (path == root) {
        rest.clear();
    } else if (path.size() > root.size() && path.compare(0, root.size(), root) == 0 && path[root.size()] == '/') {
        rest = path.substr(root.size());
    } else {
        return false;
    }
    parts.clear();
    std::size_t i = 0;
    while (i < rest.size()) {
        while (i < rest.size() && rest[i] == '/') ++i;
        std::size_t start = i;
        while (i < rest.size() && rest[i] != '/') ++i;
        if (i > start) parts.push_back(rest.substr(start, i - start));
    }
    return true;
}

// Each drive starts at the host's working directory when that lies under its root, at
// its root otherwise; the default drive is the one whose root holds the working
// directory most closely (C: when none does).
void ensure_drives()
{
    if (drives_ready) return;
    drives_ready = true;
    for (int i = 0; i < 26; ++i) {
        std::string setting = getenv(std::string("PC_DRIVE_") + static_cast<char>('A' + i));
        Drive& d = drives[static_cast<std::size_t>(i)];
        d.cwd.clear();
        d.root.clear();
        if (!setting.empty()) {
            d.root = absolute_host(setting);
            while (d.root.size() > 1 && d.root.back() == '/') d.root.pop_back();
        }
    }
    if (drives[2].root.empty()) drives[2].root.assign(1, '/');

    char buffer[PATH_MAX];
    std::string host_cwd = getcwd(buffer, sizeof buffer) ? absolute_host(buffer) : std::string("/");
    default_drive_index = 2;
    std::size_t best = 0;
    bool matched = false;
    for (int i = 0; i < 26; ++i) {
        Drive& d = drives[static_cast<std::size_t>(i)];
        if (d.root.empty()) continue;
        std::vector<std::string> parts;
        if (!components_under(d.root, host_cwd, parts)) continue;
        d.cwd = parts;
        std::size_t depth = d.root == "/" ? 0 : d.root.size();
        if (!matched || depth > best) {
            best = depth;
            default_drive_index = i;
            matched = true;
        }
    }
}

bool drive_exists(int index) { return index >= 0 && index < 26 && !drives[static_cast<std::size_t>(index)].root.empty(); }

// ---- Path resolution --------------------------------------------------------------

// A DOS path taken apart: the drive and the components after `.` and `..` are applied.
struct DosPath {
    int drive = 2;
    bool bare_drive = false;        // "D:" and nothing else
    bool ends_with_name = false;    // the last component is a name, not a separator
    std::vector<std::string> parts;
};

std::string_view asciiz(std::string_view path)
{
    std::size_t nul = path.find('\0');
    return nul == std::string_view::npos ? path : path.substr(0, nul);
}

int split_path(std::string_view path, DosPath& out)
{
    ensure_drives();
    path = asciiz(path);
    out = DosPath{};
    out.drive = default_drive_index;
    if (path.size() >= 2 && path[1] == ':' && std::isalpha(static_cast<unsigned char>(path[0]))) {
        out.drive = std::toupper(static_cast<unsigned char>(path[0])) - 'A';
        path.remove_prefix(2);
        out.bare_drive = path.empty();
    }
    if (!drive_exists(out.drive)) return out.bare_drive ? DOS_INVALID_DRIVE : DOS_PATH_NOT_FOUND;
    if (path.empty() || !is_separator(path.front())) out.parts = drives[static_cast<std::size_t>(out.drive)].cwd;
    out.ends_with_name = !path.empty() && !is_separator(path.back());
    std::size_t i = 0;
    while (i < path.size()) {
        while (i < path.size() && is_separator(path[i])) ++i;
        std::size_t start = i;
        while (i < path.size() && !is_separator(path[i])) ++i;
        std::string_view part = path.substr(start, i - start);
        if (part.empty() || part == ".") continue;
        if (part == "..") {
            if (!out.parts.empty()) out.parts.pop_back();  // the root's parent is the root
            continue;
        }
        out.parts.emplace_back(part);
    }
    if (out.ends_with_name) {
        std::string_view last = path.substr(path.find_last_of("\\/") == std::string_view::npos
                                                ? 0
                                                : path.find_last_of("\\/") + 1);
        if (last == "." || last == "..") out.ends_with_name = false;
    }
    return DOS_OK;
}

bool same_ignoring_case(std::string_view a, std::string_view b)
{
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (std::toupper(static_cast<unsigned char>(a[i])) != std::toupper(static_cast<unsigned char>(b[i])))
            return false;
    return true;
}

std::vector<std::string> list_names(const std::string& dir, bool& ok)
{
    std::string packed;
    std::vector<std::string> names;
    ok = calls.list_dir(dir.c_str(), &packed) == 0;
    if (!ok) return names;
    std::size_t start = 0;
    for (std::size_t i = 0; i < packed.size(); ++i) {
        if (packed[i] != '\0') continue;
        names.push_back(packed.substr(start, i - start));
        start = i + 1;
    }
    std::sort(names.begin(), names.end());
    return names;
}

// The host name of `name` in `dir`: the exact name when it exists, else the first
// (in byte order) that differs only in case. Empty when none.
std::string find_name(const std::string& dir, const std::string& name, struct stat& info)
{
    if (calls.stat(host_join(dir, name).c_str(), &info) == 0) return name;
    bool ok = false;
    for (const std::string& candidate : list_names(dir, ok)) {
        if (same_ignoring_case(candidate, name) && calls.stat(host_join(dir, candidate).c_str(), &info) == 0)
            return candidate;
    }
    return {};
}

// Walks the components on the host. `found` receives the host names of the components
// that exist (all of them, or all but the last).
int walk(const DosPath& path, ResolvedPath& result, std::vector<std::string>& found)
{
    const Drive& drive = drives[static_cast<std::size_t>(path.drive)];
    result = ResolvedPath{};
    result.drive = static_cast<char>('A' + path.drive);
    result.host = drive.root;
    found.clear();
    struct stat info {};
    if (path.parts.empty()) {
        if (calls.stat(drive.root.c_str(), &info) != 0 || !S_ISDIR(info.st_mode)) return DOS_PATH_NOT_FOUND;
        result.exists = true;
        result.directory = true;
        return DOS_OK;
    }
    for (std::size_t i = 0; i < path.parts.size(); ++i) {
        bool last = i + 1 == path.parts.size();
        std::string name = find_name(result.host, path.parts[i], info);
        if (name.empty()) {
            if (!last) return DOS_PATH_NOT_FOUND;
            result.host = host_join(result.host, path.parts[i]);
            return DOS_OK;
        }
        result.host = host_join(result.host, name);
        found.push_back(name);
        if (!last && !S_ISDIR(info.st_mode)) return DOS_PATH_NOT_FOUND;
        if (last) {
            result.exists = true;
            result.directory = S_ISDIR(info.st_mode);
        }
    }
    return DOS_OK;
}

int resolve(std::string_view dos_path, DosPath& path, ResolvedPath& result, std::vector<std::string>& found)
{
    int error = split_path(dos_path, path);
    if (error) return error;
    return walk(path, result, found);
}

// ---- The latest failed open ---------------------------------------------------------

FailedOpen failed_open;
bool open_failed = false;

// Where a path that could not be opened was looked for: the host names of the components
// that exist, then the rest as given. For a missing directory on the way, that directory.
void note_failure(std::string_view dos_path, int error)
{
    DosPath path;
    failed_open = FailedOpen{};
    open_failed = true;
    failed_open.dos_path = std::string(asciiz(dos_path));
    failed_open.error = error;
    int split = split_path(dos_path, path);
    failed_open.drive = static_cast<char>('A' + path.drive);
    if (split != DOS_OK) return;  // no such drive: nothing on the host was looked at
    std::string host = drives[static_cast<std::size_t>(path.drive)].root;
    bool missing = false;
    for (std::size_t i = 0; i < path.parts.size(); ++i) {
        struct stat info {};
        std::string name = missing ? std::string() : find_name(host, path.parts[i], info);
        if (name.empty()) {
            name = path.parts[i];
            if (!missing && i + 1 < path.parts.size()) failed_open.missing_dir = host_join(host, name);
            missing = true;
        }
        host = host_join(host, name);
    }
    failed_open.host_path = host;
}

int noted(std::string_view dos_path, int error)
{
    if (error != DOS_OK) note_failure(dos_path, error);
    return error;
}

// ---- Handles ----------------------------------------------------------------------

// Small reads that follow one another (a text stream's 128 bytes at a time) are served
// from one host read of this size: the descriptor is read, and checked for another
// node's lock, once for all of them.
constexpr std::size_t READ_AHEAD_SIZE = 8192;

struct OpenFile {
    int fd = -1;
    int access = 0;
    bool append_locked = false;
    dev_t device = 0;
    ino_t inode = 0;
    // The handle's position, and the descriptor's, which is further on while bytes read
    // ahead wait in `ahead` (file offsets ahead_start .. ahead_start + ahead_length).
    // After a write the descriptor's position is the handle's, and is asked for again.
    long position = 0;
    long host_position = 0;
    bool position_after_write = false;
    long last_read_end = -1;  // where the latest read ended: a read from there continues it
    std::vector<std::uint8_t> ahead;
    long ahead_start = 0;
    std::size_t ahead_length = 0;
};
std::array<OpenFile, MAX_HANDLES> handles;

OpenFile* handle_file(int handle)
{
    if (handle < FIRST_FILE_HANDLE || handle >= MAX_HANDLES) return nullptr;
    OpenFile& f = handles[static_cast<std::size_t>(handle)];
    return f.fd >= 0 ? &f : nullptr;
}

int free_handle()
{
    for (int h = FIRST_FILE_HANDLE; h < MAX_HANDLES; ++h)
        if (handles[static_cast<std::size_t>(h)].fd < 0) return h;
    return -1;
}

// Opens a host file into a free handle.
int open_host(const std::string& host, int flags, int access, int& handle)
{
    int h = free_handle();
    if (h < 0) return DOS_TOO_MANY_OPEN_FILES;
    int fd = calls.open(host.c_str(), flags | O_CLOEXEC | O_NOCTTY, 0666);
    if (fd < 0) return dos_error_from(errno);
    struct stat info {};
    if (calls.fstat(fd, &info) == 0 && S_ISDIR(info.st_mode)) {
        calls.close(fd);
        return DOS_ACCESS_DENIED;
    }
    OpenFile& f = handles[static_cast<std::size_t>(h)];
    f = OpenFile{};
    f.fd = fd;
    f.access = access;
    f.device = info.st_dev;
    f.inode = info.st_ino;
    handle = h;
    return DOS_OK;
}

// Learns the handle's position again after a write moved it.
bool know_position(OpenFile& file)
{
    if (!file.position_after_write) return true;
    long at = calls.lseek(file.fd, 0, SEEK_CUR);
    if (at < 0) return false;
    file.position = file.host_position = at;
    file.position_after_write = false;
    return true;
}

// Puts the descriptor where the handle is, for a host read or write there.
bool sync_position(OpenFile& file)
{
    if (!know_position(file)) return false;
    if (file.host_position == file.position) return true;
    if (calls.lseek(file.fd, file.position, SEEK_SET) < 0) return false;
    file.host_position = file.position;
    return true;
}

// A write goes where the handle is; what was read ahead may be overwritten, and the
// descriptor moves on by what the write took.
bool before_write(OpenFile& file)
{
    if (!sync_position(file)) return false;
    file.ahead_length = 0;
    file.last_read_end = -1;
    file.position_after_write = true;
    return true;
}

// Reads up to count bytes at the descriptor's position; the count read, or -1.
long host_read_at_position(OpenFile& file, std::uint8_t* bytes, std::size_t count)
{
    std::size_t done = 0;
    while (done < count) {
        long n = calls.read(file.fd, bytes + done, count - done);
        if (n < 0) {
            if (errno == EINTR) continue;
            if (done == 0) return -1;
            break;
        }
        if (n == 0) break;
        done += static_cast<std::size_t>(n);
    }
    file.host_position += static_cast<long>(done);
    return static_cast<long>(done);
}

// ---- Locks ------------------------------------------------------------------------

// Some other handle of ours holds the append lock on this file: nobody else can hold a
// write lock on any part of it, and asking again would wait on ourselves.
bool we_hold_append_lock(const OpenFile& file)
{
    for (const OpenFile& other : handles)
        if (other.fd >= 0 && other.append_locked && other.device == file.device && other.inode == file.inode)
            return true;
    return false;
}

// Open-file-description locks where the host has them (they belong to the handle, not
// to the process, so closing another handle of the same file keeps them); record locks
// of the process otherwise.
int lock_call(int fd, int ofd_command, int classic_command, struct flock& lock)
{
    int result = calls.fcntl_lock(fd, ofd_command, &lock);
    if (result != 0 && errno == EINVAL) result = calls.fcntl_lock(fd, classic_command, &lock);
    return result;
}

// True when another process holds a write lock over [start, start + count).
bool range_locked(const OpenFile& file, long start, unsigned count)
{
    struct flock lock {};
    lock.l_type = F_RDLCK;
    lock.l_whence = SEEK_SET;
    lock.l_start = start;
    lock.l_len = count;
    if (lock_call(file.fd, F_OFD_GETLK, F_GETLK, lock) != 0) return false;
    return lock.l_type != F_UNLCK;
}

// The wait for the append lock blocks in fcntl, and a timer interrupts it every
// LOCK_WAIT_TICK_MS so that it can give up at its bound. The timer is periodic: one that
// fired just before the wait began would otherwise leave it waiting for good. Where no
// timer can be made, the wait polls instead.
constexpr long LOCK_WAIT_TICK_MS = 20;
constexpr long LOCK_POLL_MS = 5;

void lock_wait_tick(int) {}

struct LockTimer {
    bool tried = false;
    bool ready = false;
    timer_t id{};
};
LockTimer lock_timer;

bool lock_timer_ready()
{
    if (lock_timer.tried) return lock_timer.ready;
    lock_timer.tried = true;
    struct sigaction action {};
    action.sa_handler = lock_wait_tick;
    action.sa_flags = 0;  // no SA_RESTART: the tick must end the wait in fcntl
    sigemptyset(&action.sa_mask);
    if (sigaction(SIGRTMIN, &action, nullptr) != 0) return false;
    sigevent event {};
    event.sigev_notify = SIGEV_SIGNAL;
    event.sigev_signo = SIGRTMIN;
    lock_timer.ready = timer_create(CLOCK_MONOTONIC, &event, &lock_timer.id) == 0;
    return lock_timer.ready;
}

void set_lock_timer(bool on)
{
    itimerspec spec {};
    if (on) spec.it_value.tv_nsec = spec.it_interval.tv_nsec = LOCK_WAIT_TICK_MS * 1000000;
    timer_settime(lock_timer.id, 0, &spec, nullptr);
}

enum class LockWait { LOCKED, HELD, NO_SERVICE };

// Takes `lock`, waiting at most APPEND_LOCK_WAIT_MS for another process to let go.
LockWait wait_for_lock(int fd, struct flock& lock)
{
    if (lock_call(fd, F_OFD_SETLK, F_SETLK, lock) == 0) return LockWait::LOCKED;
    if (errno != EAGAIN && errno != EACCES) return LockWait::NO_SERVICE;
    auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(APPEND_LOCK_WAIT_MS);
    bool ticking = lock_timer_ready();
    if (ticking) set_lock_timer(true);
    LockWait result = LockWait::HELD;
    while (std::chrono::steady_clock::now() < deadline) {
        int taken = ticking ? lock_call(fd, F_OFD_SETLKW, F_SETLKW, lock) : lock_call(fd, F_OFD_SETLK, F_SETLK, lock);
        if (taken == 0) {
            result = LockWait::LOCKED;
            break;
        }
        if (errno == EINTR) {
            if (ticking) set_lock_timer(false);
            check_termination();
            if (ticking) set_lock_timer(true);
        } else if (errno == EAGAIN || errno == EACCES || errno == EDEADLK) {
            timespec pause{0, LOCK_POLL_MS * 1000000};
            nanosleep(&pause, nullptr);
        } else {
            result = LockWait::NO_SERVICE;
            break;
        }
    }
    if (ticking) set_lock_timer(false);
    return result;
}

// The append lock: exclusive, on the whole file, kept until the handle closes. False when
// another process held the file for longer than the wait. A lock the host cannot give (no
// lock service on a network drive) leaves the append unlocked rather than failing it.
bool take_append_lock(OpenFile& file)
{
    if (file.append_locked || we_hold_append_lock(file)) return true;
    struct flock lock {};
    lock.l_type = F_WRLCK;
    lock.l_whence = SEEK_SET;
    lock.l_start = 0;
    lock.l_len = 0;
    switch (wait_for_lock(file.fd, lock)) {
    case LockWait::LOCKED: file.append_locked = true; return true;
    case LockWait::NO_SERVICE: return true;
    case LockWait::HELD: return false;
    }
    return false;
}

// ---- Find -------------------------------------------------------------------------

bool has_wildcards(std::string_view name) { return name.find_first_of("*?") != std::string_view::npos; }

bool wildcard_match(std::string_view pattern, std::string_view name)
{
    if (pattern == "*.*" || pattern == "*") return true;
    if (pattern.empty()) return name.empty();
    if (pattern.front() == '*') {
        for (std::size_t i = 0; i <= name.size(); ++i)
            if (wildcard_match(pattern.substr(1), name.substr(i))) return true;
        return false;
    }
    if (name.empty()) return false;
    if (pattern.front() != '?' &&
        std::toupper(static_cast<unsigned char>(pattern.front())) != std::toupper(static_cast<unsigned char>(name.front())))
        return false;
    return wildcard_match(pattern.substr(1), name.substr(1));
}

std::uint8_t attributes_of(const std::string& name, const struct stat& info)
{
    std::uint8_t attributes = 0;
    if (S_ISDIR(info.st_mode)) attributes |= ATTR_DIRECTORY;
    else attributes |= ATTR_ARCHIVE;
    if ((info.st_mode & 0222) == 0) attributes |= ATTR_READ_ONLY;
    if (!name.empty() && name.front() == '.') attributes |= ATTR_HIDDEN;
    return attributes;
}

// Normal files are always found; the other kinds only when asked for.
bool attributes_allowed(std::uint8_t attributes, std::uint8_t mask)
{
    std::uint8_t special = attributes & (ATTR_HIDDEN | ATTR_SYSTEM | ATTR_DIRECTORY);
    return (special & ~mask) == 0;
}

void fill_entry(const std::string& name, const struct stat& info, FindResult& result)
{
    result.name = name;
    result.attributes = attributes_of(name, info);
    result.size = info.st_size > 0xFFFFFFFFll ? 0xFFFFFFFFu : static_cast<std::uint32_t>(info.st_size);
    time_t when = info.st_mtime;
    tm local{};
    localtime_r(&when, &local);
    int year = std::clamp(local.tm_year + 1900, 1980, 2107);
    result.dos_date = static_cast<std::uint16_t>((year - 1980) << 9 | (local.tm_mon + 1) << 5 | local.tm_mday);
    result.dos_time = static_cast<std::uint16_t>(local.tm_hour << 11 | local.tm_min << 5 | local.tm_sec / 2);
}

int next_match(FindResult& result)
{
    bool ok = false;
    std::vector<std::string> names = list_names(result.search_dir, ok);
    if (!ok) return DOS_NO_MORE_FILES;
    while (result.next_index < names.size()) {
        const std::string& name = names[result.next_index++];
        if (!wildcard_match(result.pattern, name)) continue;
        struct stat info {};
        if (calls.stat(host_join(result.search_dir, name).c_str(), &info) != 0) continue;
        if (!attributes_allowed(attributes_of(name, info), result.search_attributes)) continue;
        fill_entry(name, info, result);
        return DOS_OK;
    }
    return DOS_NO_MORE_FILES;
}

// ---- Renames ----------------------------------------------------------------------

// The two names of a rename: an existing file or directory and a name on the same drive.
int resolve_rename(std::string_view old_path, std::string_view new_path, ResolvedPath& from, DosPath& to_path,
                   ResolvedPath& to)
{
    if (int error = injected(Op::RENAME)) return error;
    DosPath from_path;
    std::vector<std::string> found;
    if (int error = resolve(old_path, from_path, from, found)) return error;
    if (!from.exists) return from_path.ends_with_name ? DOS_FILE_NOT_FOUND : DOS_PATH_NOT_FOUND;
    if (int error = resolve(new_path, to_path, to, found)) return error;
    if (to_path.drive != from_path.drive) return DOS_NOT_SAME_DEVICE;
    return DOS_OK;
}

// Open and create; the public calls note a failure for last_failed_open.
int try_open(std::string_view dos_path, int mode, int& handle)
{
    if (int error = injected(Op::OPEN)) return error;
    int access = mode & 0x07;
    if (access > OPEN_READ_WRITE) return DOS_INVALID_ACCESS_CODE;
    DosPath path;
    ResolvedPath where;
    std::vector<std::string> found;
    if (int error = resolve(dos_path, path, where, found)) return error;
    if (!path.ends_with_name && where.directory) return DOS_ACCESS_DENIED;
    if (!where.exists) return path.ends_with_name ? DOS_FILE_NOT_FOUND : DOS_PATH_NOT_FOUND;
    if (where.directory) return DOS_ACCESS_DENIED;
    int flags = access == OPEN_READ ? O_RDONLY : access == OPEN_WRITE ? O_WRONLY : O_RDWR;
    return open_host(where.host, flags, access, handle);
}

int try_create(std::string_view dos_path, int& handle)
{
    if (int error = injected(Op::CREATE)) return error;
    DosPath path;
    ResolvedPath where;
    std::vector<std::string> found;
    if (int error = resolve(dos_path, path, where, found)) return error;
    if (!path.ends_with_name) return DOS_PATH_NOT_FOUND;
    if (where.exists && where.directory) return DOS_ACCESS_DENIED;
    return open_host(where.host, O_RDWR | O_CREAT | O_TRUNC, OPEN_READ_WRITE, handle);
}

int try_create_new(std::string_view dos_path, int& handle)
{
    if (int error = injected(Op::CREATE)) return error;
    DosPath path;
    ResolvedPath where;
    std::vector<std::string> found;
    if (int error = resolve(dos_path, path, where, found)) return error;
    if (!path.ends_with_name) return DOS_PATH_NOT_FOUND;
    if (where.exists) return DOS_FILE_EXISTS;
    int error = open_host(where.host, O_RDWR | O_CREAT | O_EXCL, OPEN_READ_WRITE, handle);
    // Another process created it since the look-up.
    if (error != DOS_OK && errno == EEXIST) return DOS_FILE_EXISTS;
    return error;
}

}  // namespace

// ---- Paths ------------------------------------------------------------------------

int resolve_path(std::string_view dos_path, ResolvedPath& result)
{
    DosPath path;
    std::vector<std::string> found;
    return resolve(dos_path, path, result, found);
}

std::string drive_root(char drive)
{
    ensure_drives();
    int index = std::toupper(static_cast<unsigned char>(drive)) - 'A';
    return drive_exists(index) ? drives[static_cast<std::size_t>(index)].root : std::string();
}

int get_default_drive()
{
    ensure_drives();
    return default_drive_index;
}

int set_default_drive(int drive)
{
    ensure_drives();
    if (!drive_exists(drive)) return DOS_INVALID_DRIVE;
    default_drive_index = drive;
    return DOS_OK;
}

int get_current_dir(int drive, std::string& dir)
{
    ensure_drives();
    int index = drive == 0 ? default_drive_index : drive - 1;
    if (!drive_exists(index)) return DOS_INVALID_DRIVE;
    dir.clear();
    for (const std::string& part : drives[static_cast<std::size_t>(index)].cwd) {
        if (!dir.empty()) dir += '\\';
        dir += part;
    }
    return DOS_OK;
}

std::string current_dir()
{
    std::string dir;
    get_current_dir(0, dir);
    return std::string(1, static_cast<char>('A' + default_drive_index)) + ":\\" + dir;
}

int change_dir(std::string_view dos_path)
{
    if (int error = injected(Op::CHDIR)) return error;
    DosPath path;
    ResolvedPath where;
    std::vector<std::string> found;
    if (int error = resolve(dos_path, path, where, found)) return error;
    if (!where.exists || !where.directory) return DOS_PATH_NOT_FOUND;
    drives[static_cast<std::size_t>(path.drive)].cwd = found;
    return DOS_OK;
}

// ---- Handles ----------------------------------------------------------------------

int open_file(std::string_view dos_path, int mode, int& handle)
{
    return noted(dos_path, try_open(dos_path, mode, handle));
}

int create_file(std::string_view dos_path, int& handle)
{
    return noted(dos_path, try_create(dos_path, handle));
}

int create_new_file(std::string_view dos_path, int& handle)
{
    return noted(dos_path, try_create_new(dos_path, handle));
}

int read_file(int handle, void* buffer, std::uint16_t count, std::uint16_t& done)
{
    done = 0;
    if (int error = injected(Op::READ)) return error;
    OpenFile* file = handle_file(handle);
    if (!file) return DOS_INVALID_HANDLE;
    if (file->access == OPEN_WRITE) return DOS_ACCESS_DENIED;
    if (count == 0) return DOS_OK;
    if (!know_position(*file)) return dos_error_from(errno);
    auto* bytes = static_cast<std::uint8_t*>(buffer);
    // Bytes read ahead by an earlier read come first.
    long ahead_end = file->ahead_start + static_cast<long>(file->ahead_length);
    if (file->ahead_length > 0 && file->position >= file->ahead_start && file->position < ahead_end) {
        std::size_t n = std::min<std::size_t>(count, static_cast<std::size_t>(ahead_end - file->position));
        std::copy_n(file->ahead.data() + (file->position - file->ahead_start), n, bytes);
        done = static_cast<std::uint16_t>(n);
        file->position += static_cast<long>(n);
        file->last_read_end = file->position;
        if (done == count) return DOS_OK;
    }
    file->ahead_length = 0;
    std::size_t wanted = count - done;
    // A small read that continues the one before is likely one of many: read ahead.
    bool read_ahead = file->position == file->last_read_end && wanted < READ_AHEAD_SIZE;
    if (!file->append_locked && !we_hold_append_lock(*file)) {
        if (read_ahead && range_locked(*file, file->position, READ_AHEAD_SIZE)) read_ahead = false;
        if (!read_ahead && range_locked(*file, file->position, static_cast<unsigned>(wanted)))
            return done ? DOS_OK : DOS_ACCESS_DENIED;
    }
    if (!sync_position(*file)) return done ? DOS_OK : dos_error_from(errno);
    long n;
    if (read_ahead) {
        file->ahead.resize(READ_AHEAD_SIZE);
        file->ahead_start = file->position;
        n = host_read_at_position(*file, file->ahead.data(), READ_AHEAD_SIZE);
        if (n > 0) {
            file->ahead_length = static_cast<std::size_t>(n);
            n = std::min<long>(n, static_cast<long>(wanted));
            std::copy_n(file->ahead.data(), n, bytes + done);
        }
    } else {
        n = host_read_at_position(*file, bytes + done, wanted);
    }
    if (n < 0) return done ? DOS_OK : dos_error_from(errno);
    done = static_cast<std::uint16_t>(done + n);
    file->position += n;
    file->last_read_end = file->position;
    return DOS_OK;
}

int write_file(int handle, const void* buffer, std::uint16_t count, std::uint16_t& done)
{
    done = 0;
    int fault = injected(Op::WRITE);
    if (fault && fault != DOS_DISK_FULL) return fault;
    OpenFile* file = handle_file(handle);
    if (!file) return DOS_INVALID_HANDLE;
    if (file->access == OPEN_READ) return DOS_ACCESS_DENIED;
    if (!before_write(*file)) return dos_error_from(errno);
    if (count == 0) {
        long position = calls.lseek(file->fd, 0, SEEK_CUR);
        if (position < 0 || calls.ftruncate(file->fd, position) != 0) return dos_error_from(errno);
        return DOS_OK;
    }
    // A full disk is no error to DOS: the write comes back short.
    std::uint16_t wanted = fault == DOS_DISK_FULL ? static_cast<std::uint16_t>(count / 2) : count;
    const auto* bytes = static_cast<const std::uint8_t*>(buffer);
    while (done < wanted) {
        long n = calls.write(file->fd, bytes + done, wanted - done);
        if (n < 0) {
            if (errno == EINTR) continue;
            if (errno == ENOSPC || errno == EFBIG || done > 0) return DOS_OK;
            return dos_error_from(errno);
        }
        if (n == 0) break;
        done = static_cast<std::uint16_t>(done + n);
    }
    return DOS_OK;
}

int seek_file(int handle, std::int32_t offset, int method, std::uint32_t& position)
{
    if (int error = injected(Op::SEEK)) return error;
    if (method < SEEK_FROM_START || method > SEEK_FROM_END) return DOS_INVALID_FUNCTION;
    OpenFile* file = handle_file(handle);
    if (!file) return DOS_INVALID_HANDLE;
    if (method == SEEK_FROM_END && file->access != OPEN_READ && !take_append_lock(*file)) return DOS_ACCESS_DENIED;
    if (!know_position(*file)) return dos_error_from(errno);
    long base = 0;
    if (method == SEEK_FROM_CURRENT) {
        base = file->position;
    } else if (method == SEEK_FROM_END) {
        struct stat info {};
        base = calls.fstat(file->fd, &info) == 0 ? static_cast<long>(info.st_size) : -1;
    }
    if (base < 0) return dos_error_from(errno);
    long target = base + offset;
    if (target < 0 || target > 0xFFFFFFFFl) return DOS_SEEK_ERROR;
    if (calls.lseek(file->fd, target, SEEK_SET) < 0) return dos_error_from(errno);
    file->position = file->host_position = target;
    position = static_cast<std::uint32_t>(target);
    return DOS_OK;
}

int close_file(int handle)
{
    if (int error = injected(Op::CLOSE)) return error;
    OpenFile* file = handle_file(handle);
    if (!file) return DOS_INVALID_HANDLE;
    calls.close(file->fd);  // the append lock goes with the open file
    *file = OpenFile{};
    return DOS_OK;
}

// ---- Names ------------------------------------------------------------------------

int rename_file(std::string_view old_path, std::string_view new_path)
{
    DosPath to_path;
    ResolvedPath from, to;
    if (int error = resolve_rename(old_path, new_path, from, to_path, to)) return error;
    if (!to_path.ends_with_name || to.exists) return DOS_ACCESS_DENIED;
    // DOS never replaces a file by renaming: link fails when the name is taken, even
    // when another node takes it in between. Where the host has no links, rename.
    if (!from.directory) {
        if (calls.link(from.host.c_str(), to.host.c_str()) == 0) {
            calls.unlink(from.host.c_str());
            return DOS_OK;
        }
        if (errno != EPERM && errno != ENOTSUP && errno != EOPNOTSUPP && errno != EMLINK)
            return dos_error_from(errno);
    }
    if (calls.rename(from.host.c_str(), to.host.c_str()) != 0) return dos_error_from(errno);
    return DOS_OK;
}

int replace_file(std::string_view new_path, std::string_view old_path)
{
    DosPath to_path;
    ResolvedPath from, to;
    if (int error = resolve_rename(new_path, old_path, from, to_path, to)) return error;
    if (from.directory || !to_path.ends_with_name || to.directory) return DOS_ACCESS_DENIED;
    if (to.exists) {
        // A read-only file is not replaced, as it would not be overwritten.
        struct stat info {};
        if (calls.stat(to.host.c_str(), &info) == 0) {
            if ((info.st_mode & 0222) == 0) return DOS_ACCESS_DENIED;
            calls.chmod(from.host.c_str(), info.st_mode & 07777);
        }
    }
    if (calls.rename(from.host.c_str(), to.host.c_str()) != 0) return dos_error_from(errno);
    return DOS_OK;
}

int delete_file(std::string_view dos_path)
{
    if (int error = injected(Op::DELETE)) return error;
    DosPath path;
    ResolvedPath where;
    std::vector<std::string> found;
    if (int error = resolve(dos_path, path, where, found)) return error;
    if (!where.exists) return path.ends_with_name ? DOS_FILE_NOT_FOUND : DOS_PATH_NOT_FOUND;
    if (where.directory) return DOS_ACCESS_DENIED;
    struct stat info {};
    if (calls.stat(where.host.c_str(), &info) == 0 && (info.st_mode & 0222) == 0) return DOS_ACCESS_DENIED;
    if (calls.unlink(where.host.c_str()) != 0) return dos_error_from(errno);
    return DOS_OK;
}

int find_first(std::string_view dos_path, std::uint8_t attributes, FindResult& result)
{
    if (int error = injected(Op::FIND)) return error;
    DosPath path;
    ResolvedPath where;
    std::vector<std::string> found;
    if (int error = split_path(dos_path, path)) return error;
    std::string pattern = path.ends_with_name && !path.parts.empty() ? path.parts.back() : std::string("*.*");
    if (!has_wildcards(pattern)) {
        if (int error = walk(path, where, found)) return error;
        if (!where.exists || !path.ends_with_name) return DOS_NO_MORE_FILES;
        struct stat info {};
        if (calls.stat(where.host.c_str(), &info) != 0) return DOS_NO_MORE_FILES;
        std::string name = found.back();
        if (!attributes_allowed(attributes_of(name, info), attributes)) return DOS_NO_MORE_FILES;
        fill_entry(name, info, result);
        result.search_dir.clear();  // nothing follows a search for one name
        return DOS_OK;
    }
    if (path.ends_with_name) path.parts.pop_back();
    if (int error = walk(path, where, found)) return error;
    if (!where.exists || !where.directory) return DOS_PATH_NOT_FOUND;
    result = FindResult{};
    result.search_dir = where.host;
    result.pattern = pattern;
    result.search_attributes = attributes;
    return next_match(result);
}

int find_next(FindResult& result)
{
    if (result.search_dir.empty()) return DOS_NO_MORE_FILES;
    return next_match(result);
}

bool last_failed_open(FailedOpen& out)
{
    if (open_failed) out = failed_open;
    return open_failed;
}

// ---- Host calls and faults --------------------------------------------------------

HostCalls& host_calls() { return calls; }

void reset_host_calls() { calls = POSIX_CALLS; }

void fail_call(Op op, int nth, int dos_error, int times)
{
    if (nth < 1 || times == 0) return;
    faults.push_back({op, nth, dos_error, times});
}

void reset_faults() { faults.clear(); }

void reset_files()
{
    for (OpenFile& f : handles) {
        if (f.fd >= 0) calls.close(f.fd);
        f = OpenFile{};
    }
    drives_ready = false;
    open_failed = false;
}

}  // namespace pc
