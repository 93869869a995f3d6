// disk: the machine's drives on host directories.
//
//   host call table .... the POSIX calls behind HostCalls, errno to DOS codes
//   fault injection .... fail_call, injected
//   drives ............. set up from PC_DRIVE_X and the host's working directory
//   path resolution .... host_paths.h's rules over the drives and the host call table
//   failed opens ....... where the latest open or create that failed looked on the host
//   directories ........ current directory per drive
#include "pc/disk.h"

#include <errno.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <climits>
#include <utility>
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

constexpr HostCalls POSIX_CALLS = {host_open,      host_close,      host_read,  host_write,     host_lseek,
                                   host_ftruncate, host_fcntl_lock, host_fstat, host_stat,      host_rename,
                                   host_link,      host_unlink,     host_chmod, list_dir_names, host_lstat,
                                   host_fallocate, host_fsync};
HostCalls calls = POSIX_CALLS;

// ---- Fault injection ------------------------------------------------------------

struct Fault {
    Op op;
    int countdown;  // calls of op until it fires; 1 = the next call
    int error;
    int times;  // calls it fires for; -1 = for ever
};
std::vector<Fault> faults;

// ---- Drives -----------------------------------------------------------------------

DriveTable drives;
bool drives_ready = false;

// The drives of the settings, as the program finds them started in the host's working
// directory.
void ensure_drives()
{
    if (drives_ready) return;
    drives_ready = true;
    DriveSettings settings;
    for (int i = 0; i < DRIVE_COUNT; ++i)
        settings[static_cast<std::size_t>(i)] = getenv(std::string("PC_DRIVE_") + static_cast<char>('A' + i));
    char buffer[PATH_MAX];
    drives = make_drive_table(settings, getcwd(buffer, sizeof buffer) ? buffer : "/");
}

// The host calls of a look-up, as the table holds them now.
HostLookup lookup() { return {calls.stat, calls.list_dir}; }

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

int split_dos_path(std::string_view path, DosPath& out)
{
    ensure_drives();
    if (parse_dos_path(drives, path, out)) return DOS_OK;
    return out.bare_drive ? DOS_INVALID_DRIVE : DOS_PATH_NOT_FOUND;
}

std::vector<std::string> list_host_dir(const std::string& dir, bool& ok) { return list_host_dir(lookup(), dir, ok); }

int walk_dos_path(const DosPath& path, ResolvedPath& result, std::vector<std::string>& found)
{
    HostWalk walk = walk_host_path(lookup(), drives.roots[static_cast<std::size_t>(path.drive)], path.parts);
    result = ResolvedPath{};
    result.drive = static_cast<char>('A' + path.drive);
    result.host = std::move(walk.host);
    found = std::move(walk.found);
    if (!walk.reached_last) return DOS_PATH_NOT_FOUND;
    if (path.parts.empty() && !walk.directory) return DOS_PATH_NOT_FOUND;  // the drive's directory is gone
    result.exists = walk.exists;
    result.directory = walk.directory;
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
    return drives.exists(index) ? drives.roots[static_cast<std::size_t>(index)] : std::string();
}

int get_default_drive()
{
    ensure_drives();
    return drives.default_drive;
}

int set_default_drive(int drive)
{
    ensure_drives();
    if (!drives.exists(drive)) return DOS_INVALID_DRIVE;
    drives.default_drive = drive;
    return DOS_OK;
}

int get_current_dir(int drive, std::string& dir)
{
    ensure_drives();
    int index = drive == 0 ? drives.default_drive : drive - 1;
    if (!drives.exists(index)) return DOS_INVALID_DRIVE;
    dir.clear();
    for (const std::string& part : drives.cwd[static_cast<std::size_t>(index)]) {
        if (!dir.empty()) dir += '\\';
        dir += part;
    }
    return DOS_OK;
}

std::string current_dir()
{
    std::string dir;
    get_current_dir(0, dir);
    return std::string(1, static_cast<char>('A' + drives.default_drive)) + ":\\" + dir;
}

int change_dir(std::string_view dos_path)
{
    if (int error = injected(Op::CHDIR)) return error;
    DosPath path;
    ResolvedPath where;
    std::vector<std::string> found;
    if (int error = resolve_dos_path(dos_path, path, where, found)) return error;
    if (!where.exists || !where.directory) return DOS_PATH_NOT_FOUND;
    drives.cwd[static_cast<std::size_t>(path.drive)] = found;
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
    failed_open.dos_path = std::string(dos_path.substr(0, dos_path.find('\0')));
    failed_open.error = error;
    int split = split_dos_path(dos_path, path);
    failed_open.drive = static_cast<char>('A' + path.drive);
    if (split != DOS_OK) return;  // no such drive: nothing on the host was looked at
    HostWalk walk = walk_host_path(lookup(), drives.roots[static_cast<std::size_t>(path.drive)], path.parts);
    failed_open.host_path = std::move(walk.host);
    failed_open.missing_dir = std::move(walk.missing_dir);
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
