// disk: the machine's drives on host directories.
//
//   host call table .... the POSIX calls behind HostCalls, errno to DOS codes
//   fault injection .... fail_call, injected
//   drives ............. set up from PC_DRIVE_X and the host's working directory
//   path resolution .... split, look up each component without regard to case
//   failed opens ....... where the latest open or create that failed looked on the host
//   directories ........ current directory per drive
#include "pc/disk.h"

#include <dirent.h>
#include <errno.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <climits>
#include <cstdlib>
#include <vector>

#include "pc/env.h"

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
int host_lstat(const char* path, struct stat* info) { return ::lstat(path, info); }
int host_fallocate(int fd, int mode, long offset, long length) { return ::fallocate(fd, mode, offset, length); }
int host_fsync(int fd) { return ::fsync(fd); }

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
                                   host_link,       host_unlink, host_chmod, host_list_dir, host_lstat,
                                   host_fallocate,  host_fsync};
HostCalls calls = POSIX_CALLS;

// ---- Fault injection ------------------------------------------------------------

struct Fault {
    Op op;
    int countdown;  // calls of op until it fires; 1 = the next call
    int error;
    int times;      // calls it fires for; -1 = for ever
};
std::vector<Fault> faults;

// ---- Drives -----------------------------------------------------------------------

struct Drive {
    std::string root;                 // host directory; empty: no such drive
    std::vector<std::string> cwd;     // current directory, components as on the host
};
std::array<Drive, 26> drives;
int default_drive_index = 2;  // C:
bool drives_ready = false;

bool is_separator(char c) { return c == '\\' || c == '/'; }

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

std::string_view asciiz(std::string_view path)
{
    std::size_t nul = path.find('\0');
    return nul == std::string_view::npos ? path : path.substr(0, nul);
}

bool same_ignoring_case(std::string_view a, std::string_view b)
{
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (std::toupper(static_cast<unsigned char>(a[i])) != std::toupper(static_cast<unsigned char>(b[i])))
            return false;
    return true;
}

// The host name of `name` in `dir`: the exact name when it exists, else the first
// (in byte order) that differs only in case. Empty when none.
std::string find_name(const std::string& dir, const std::string& name, struct stat& info)
{
    if (calls.stat(host_join(dir, name).c_str(), &info) == 0) return name;
    bool ok = false;
    for (const std::string& candidate : list_host_dir(dir, ok)) {
        if (same_ignoring_case(candidate, name) && calls.stat(host_join(dir, candidate).c_str(), &info) == 0)
            return candidate;
    }
    return {};
}

// ---- The latest failed open ---------------------------------------------------------

FailedOpen failed_open;
bool open_failed = false;

}  // namespace

// ---- Host calls and faults --------------------------------------------------------

HostCalls& host_calls() { return calls; }

void reset_host_calls() { calls = POSIX_CALLS; }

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

void fail_call(Op op, int nth, int dos_error, int times)
{
    if (nth < 1 || times == 0) return;
    faults.push_back({op, nth, dos_error, times});
}

void reset_faults() { faults.clear(); }

// ---- Path resolution --------------------------------------------------------------

std::string host_join(const std::string& dir, const std::string& name)
{
    if (dir.empty() || dir.back() == '/') return dir + name;
    return dir + "/" + name;
}

int split_dos_path(std::string_view path, DosPath& out)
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

std::vector<std::string> list_host_dir(const std::string& dir, bool& ok)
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

// Walks the components on the host. `found` receives the host names of the components
// that exist (all of them, or all but the last).
int walk_dos_path(const DosPath& path, ResolvedPath& result, std::vector<std::string>& found)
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

int resolve_dos_path(std::string_view dos_path, DosPath& path, ResolvedPath& result, std::vector<std::string>& found)
{
    int error = split_dos_path(dos_path, path);
    if (error) return error;
    return walk_dos_path(path, result, found);
}

// ---- Paths ------------------------------------------------------------------------

int resolve_path(std::string_view dos_path, ResolvedPath& result)
{
    DosPath path;
    std::vector<std::string> found;
    return resolve_dos_path(dos_path, path, result, found);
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
    if (int error = resolve_dos_path(dos_path, path, where, found)) return error;
    if (!where.exists || !where.directory) return DOS_PATH_NOT_FOUND;
    drives[static_cast<std::size_t>(path.drive)].cwd = found;
    return DOS_OK;
}

// ---- The latest failed open ---------------------------------------------------------

// Where a path that could not be opened was looked for: the host names of the components
// that exist, then the rest as given. For a missing directory on the way, that directory.
void note_failed_open(std::string_view dos_path, int error)
{
    DosPath path;
    failed_open = FailedOpen{};
    open_failed = true;
    failed_open.dos_path = std::string(asciiz(dos_path));
    failed_open.error = error;
    int split = split_dos_path(dos_path, path);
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

bool last_failed_open(FailedOpen& out)
{
    if (open_failed) out = failed_open;
    return open_failed;
}

void reset_drives()
{
    drives_ready = false;
    open_failed = false;
}

}  // namespace pc
