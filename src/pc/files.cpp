// files: the DOS file services over the machine's disk (disk.h).
//
//   failed opens ....... each failed open or create noted for last_failed_open
//   handles ............ the job file table, open/create/read/write/seek/close
//   locks .............. the read check and the append lock
//   held writes ........ the writes of a record kept back until they go out in one write
//   names .............. rename, replace, delete, find
#include "pc/files.h"

#include <errno.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <chrono>
#include <vector>

#include "pc/process.h"

namespace pc {

namespace {

HostCalls& calls = host_calls();

int noted(std::string_view dos_path, int error)
{
    if (error != DOS_OK) note_failed_open(dos_path, error);
    return error;
}

// ---- Handles ----------------------------------------------------------------------

// Small reads that follow one another (a text stream's 128 bytes at a time) are served
// from one host read of this size: the descriptor is read, and checked for another
// node's lock, once for all of them.
constexpr std::size_t READ_AHEAD_SIZE = 8192;

// The writes a handle holds back (hold_writes): one run of bytes from `base` on as they are to
// be, over the host file, which keeps its own bytes until the commit. `size` is the file's size
// as the handle sees it. The host file had `host_size` bytes when the hold began (or at the
// last commit); its bytes count up to `host_end` (lower once a write of nothing cut the file).
// The disk has room for the file up to `room_end` without giving it more (the rest of its last
// block), and space was reserved for it up to `reserved_end`.
struct HeldWrites {
    bool on = false;
    long base = 0;
    std::vector<std::uint8_t> bytes;
    long size = 0;
    long host_size = 0;
    long host_end = 0;
    long room_end = 0;
    long reserved_end = 0;
    bool can_reserve = true;  // false once the host said it cannot reserve space
};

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
    HeldWrites held;
};
std::array<OpenFile, MAX_HANDLES> handles;
// How many handles hold their writes: with none, no read or seek has anything to settle.
int holding_handles = 0;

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
    sigevent event{};
    event.sigev_notify = SIGEV_SIGNAL;
    event.sigev_signo = SIGRTMIN;
    lock_timer.ready = timer_create(CLOCK_MONOTONIC, &event, &lock_timer.id) == 0;
    return lock_timer.ready;
}

void set_lock_timer(bool on)
{
    itimerspec spec{};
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

// ---- Held writes ------------------------------------------------------------------

// The host file's bytes [at, at + count) into out, as far as the host file has them.
bool read_host_range(OpenFile& file, long at, std::uint8_t* out, std::size_t count)
{
    if (count == 0) return true;
    if (calls.lseek(file.fd, at, SEEK_SET) < 0) return false;
    file.host_position = at;
    return host_read_at_position(file, out, count) >= 0;
}

// The file's bytes [at, at + count) as the handle sees them where nothing is held: the host's
// own while they still count (below a cut and below the handle's size), zeros beyond.
bool unheld_bytes(OpenFile& file, long at, std::uint8_t* out, std::size_t count)
{
    std::fill_n(out, count, 0);
    long host_part = std::min(at + static_cast<long>(count), std::min(file.held.size, file.held.host_end)) - at;
    return host_part <= 0 || read_host_range(file, at, out, static_cast<std::size_t>(host_part));
}

long held_end(const HeldWrites& held) { return held.base + static_cast<long>(held.bytes.size()); }

// Widens the held run to cover [at, at + count), so that it stays one run: what lies between it
// and the new bytes is taken as the handle sees it.
bool cover(OpenFile& file, long at, long count)
{
    HeldWrites& held = file.held;
    if (held.bytes.empty()) held.base = at;
    if (at < held.base) {
        std::vector<std::uint8_t> before(static_cast<std::size_t>(held.base - at));
        if (!unheld_bytes(file, at, before.data(), before.size())) return false;
        held.bytes.insert(held.bytes.begin(), before.begin(), before.end());
        held.base = at;
    }
    long end = held_end(held);
    if (at + count > end) {
        std::size_t old = held.bytes.size();
        held.bytes.resize(static_cast<std::size_t>(at + count - held.base));
        if (at > end && !unheld_bytes(file, end, held.bytes.data() + old, static_cast<std::size_t>(at - end)))
            return false;
    }
    return true;
}

// Reserves disk space for the file up to `to` without changing its size; false when the host
// has none (errno says why) or cannot reserve at all (can_reserve is then cleared).
bool reserve(OpenFile& file, long from, long to)
{
    if (calls.fallocate(file.fd, FALLOC_FL_KEEP_SIZE, from, to - from) == 0) {
        file.held.reserved_end = std::max(file.held.reserved_end, to);
        return true;
    }
    if (errno != ENOSPC && errno != EDQUOT && errno != EFBIG && errno != EINTR) file.held.can_reserve = false;
    return false;
}

// How many of `count` bytes at `at` a write would take now: all, or as many as fit below the
// file-size limit (ulimit -f) and in the space left on the disk, which is reserved for them so
// that the commit finds it. -1 (errno set) when the host fails otherwise.
long room_for(OpenFile& file, long at, long count)
{
    HeldWrites& held = file.held;
    long end = at + count;
    rlimit limit{};
    if (getrlimit(RLIMIT_FSIZE, &limit) == 0 && limit.rlim_cur != RLIM_INFINITY)
        end = std::min(end, std::max(at, static_cast<long>(limit.rlim_cur)));
    long have = std::max({held.host_size, held.room_end, held.reserved_end});
    if (end <= have || !held.can_reserve || reserve(file, have, end)) return end - at;
    if (!held.can_reserve) return end - at;
    if (errno != ENOSPC && errno != EDQUOT && errno != EFBIG) return -1;
    // A write that runs into a full disk takes what fits.
    long fits = have;
    long beyond = end;
    while (beyond - fits > 1) {
        long middle = fits + (beyond - fits) / 2;
        if (reserve(file, have, middle)) fits = middle;
        else beyond = middle;
    }
    return std::max(0L, fits - at);
}

int write_held(OpenFile& file, const std::uint8_t* bytes, std::uint16_t count, std::uint16_t& done)
{
    HeldWrites& held = file.held;
    long at = file.position;
    if (count == 0) {
        // The cut of a write of nothing: the host's bytes from here on no longer count.
        held.size = at;
        held.host_end = std::min(held.host_end, at);
        if (at <= held.base) held.bytes.clear();
        else if (at < held_end(held)) held.bytes.resize(static_cast<std::size_t>(at - held.base));
        return DOS_OK;
    }
    long room = room_for(file, at, count);
    if (room < 0) return dos_error_from(errno);
    if (room == 0) return DOS_OK;  // nothing fits: the write comes back empty, as on a full disk
    if (!cover(file, at, room)) return dos_error_from(errno);
    std::copy_n(bytes, room, held.bytes.begin() + (at - held.base));
    file.position = at + room;
    held.size = std::max(held.size, file.position);
    done = static_cast<std::uint16_t>(room);
    return DOS_OK;
}

int read_held(OpenFile& file, std::uint8_t* bytes, std::uint16_t count, std::uint16_t& done)
{
    const HeldWrites& held = file.held;
    long start = file.position;
    long end = std::min(start + static_cast<long>(count), held.size);
    if (end <= start) return DOS_OK;
    if (!unheld_bytes(file, start, bytes, static_cast<std::size_t>(end - start))) return dos_error_from(errno);
    long from = std::max(start, held.base);
    long to = std::min(end, held_end(held));
    if (from < to)
        std::copy(held.bytes.begin() + (from - held.base), held.bytes.begin() + (to - held.base),
                  bytes + (from - start));
    done = static_cast<std::uint16_t>(end - start);
    file.position = end;
    return DOS_OK;
}

// Writes count bytes at `at` in one host write (more only if the host takes them in part);
// the count written.
std::size_t put_at(OpenFile& file, long at, const std::uint8_t* bytes, std::size_t count)
{
    if (file.host_position != at && calls.lseek(file.fd, at, SEEK_SET) < 0) return 0;
    std::size_t written = 0;
    while (written < count) {
        long n = calls.write(file.fd, bytes + written, count - written);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            if (n == 0) errno = ENOSPC;
            break;
        }
        written += static_cast<std::size_t>(n);
    }
    file.host_position = at + static_cast<long>(written);
    return written;
}

// The held run on the host in one write. One that cannot be made whole (a disk that could not
// reserve the space) is undone: the bytes it overwrote go back and the file its old size.
int write_run(OpenFile& file)
{
    HeldWrites& held = file.held;
    long overwritten = std::min(held_end(held), held.host_size) - held.base;
    std::vector<std::uint8_t> before(static_cast<std::size_t>(std::max(0L, overwritten)));
    if (!read_host_range(file, held.base, before.data(), before.size())) return dos_error_from(errno);
    if (put_at(file, held.base, held.bytes.data(), held.bytes.size()) == held.bytes.size()) return DOS_OK;
    int error = dos_error_from(errno);
    put_at(file, held.base, before.data(), before.size());
    calls.ftruncate(file.fd, held.host_size);
    return error;
}

// The end of the file's last block when that block is on the disk (a file not sparse at its
// end): the bytes up to there take no more space. Else its end.
long last_block_end(const struct stat& info)
{
    long size = static_cast<long>(info.st_size);
    long block = info.st_blksize > 0 ? static_cast<long>(info.st_blksize) : 512;
    long rounded = (size + block - 1) / block * block;
    return static_cast<long>(info.st_blocks) * 512 >= rounded ? rounded : size;
}

// Holds the handle's writes from here, over the host file as it is now.
bool begin_hold(OpenFile& file)
{
    struct stat info {};
    if (calls.fstat(file.fd, &info) != 0) return false;
    HeldWrites& held = file.held;
    bool can_reserve = held.can_reserve;
    held = HeldWrites{};
    held.on = true;
    held.can_reserve = can_reserve;
    held.size = held.host_size = held.host_end = held.reserved_end = static_cast<long>(info.st_size);
    held.room_end = last_block_end(info);
    file.ahead_length = 0;
    file.last_read_end = -1;
    return true;
}

// Gives the host file what the handle holds, in one write, and the size the handle sees (a
// size cut here, and reserved space beyond the end released). With go_on the hold goes on
// from there (else the handle is about to close).
int commit_held(OpenFile& file, bool go_on)
{
    HeldWrites& held = file.held;
    // Host bytes that a cut took away and that lie below the size again read as zeros.
    long stale_end = std::min(held.size, held.host_size);
    if (held.host_end < stale_end && !cover(file, held.host_end, stale_end - held.host_end))
        return dos_error_from(errno);
    int error = held.bytes.empty() ? DOS_OK : write_run(file);
    if (error == DOS_OK) {
        long host_size = held.bytes.empty() ? held.host_size : std::max(held.host_size, held_end(held));
        if (held.size < host_size || held.reserved_end > held.size) calls.ftruncate(file.fd, held.size);
    }
    if (go_on && !begin_hold(file) && error == DOS_OK) error = dos_error_from(errno);
    return error;
}

bool same_file(const OpenFile& file, dev_t device, ino_t inode) { return file.device == device && file.inode == inode; }

// What other handles of this process hold for the file goes out first: DOS shows a write
// through one handle to every other at once. True when any did.
bool settle_file(dev_t device, ino_t inode, const OpenFile* except = nullptr)
{
    bool any = false;
    if (holding_handles == 0) return any;
    for (OpenFile& other : handles) {
        if (&other == except || other.fd < 0 || !other.held.on || !same_file(other, device, inode)) continue;
        if (other.held.bytes.empty() && other.held.size == other.held.host_size) continue;
        commit_held(other, true);
        any = true;
    }
    return any;
}

void settle_others(const OpenFile& file) { settle_file(file.device, file.inode, &file); }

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
    if (pattern.front() != '?' && std::toupper(static_cast<unsigned char>(pattern.front())) !=
                                      std::toupper(static_cast<unsigned char>(name.front())))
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
    std::vector<std::string> names = list_host_dir(result.search_dir, ok);
    if (!ok) return DOS_NO_MORE_FILES;
    while (result.next_index < names.size()) {
        const std::string& name = names[result.next_index++];
        if (!wildcard_match(result.pattern, name)) continue;
        struct stat info {};
        std::string host = host_join(result.search_dir, name);
        if (calls.stat(host.c_str(), &info) != 0) continue;
        if (settle_file(info.st_dev, info.st_ino) && calls.stat(host.c_str(), &info) != 0) continue;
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
    if (int error = resolve_dos_path(old_path, from_path, from, found)) return error;
    if (!from.exists) return from_path.ends_with_name ? DOS_FILE_NOT_FOUND : DOS_PATH_NOT_FOUND;
    if (int error = resolve_dos_path(new_path, to_path, to, found)) return error;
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
    if (int error = resolve_dos_path(dos_path, path, where, found)) return error;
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
    if (int error = resolve_dos_path(dos_path, path, where, found)) return error;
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
    if (int error = resolve_dos_path(dos_path, path, where, found)) return error;
    if (!path.ends_with_name) return DOS_PATH_NOT_FOUND;
    if (where.exists) return DOS_FILE_EXISTS;
    // Exclusive: never through a symbolic link under the name, whatever it points at.
    int error = open_host(where.host, O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW, OPEN_READ_WRITE, handle);
    // Another process created it since the look-up (or a link is there).
    if (error != DOS_OK && errno == EEXIST) return DOS_FILE_EXISTS;
    return error;
}

}  // namespace

// ---- Handles ----------------------------------------------------------------------

int open_file(std::string_view dos_path, int mode, int& handle)
{
    return noted(dos_path, try_open(dos_path, mode, handle));
}

int create_file(std::string_view dos_path, int& handle) { return noted(dos_path, try_create(dos_path, handle)); }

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
    settle_others(*file);
    auto* bytes = static_cast<std::uint8_t*>(buffer);
    if (file->held.on) return read_held(*file, bytes, count, done);
    if (!know_position(*file)) return dos_error_from(errno);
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
    settle_others(*file);
    if (file->held.on) {
        auto wanted = fault == DOS_DISK_FULL ? static_cast<std::uint16_t>(count / 2) : count;
        return write_held(*file, static_cast<const std::uint8_t*>(buffer), count == 0 ? 0 : wanted, done);
    }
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
    settle_others(*file);
    if (!know_position(*file)) return dos_error_from(errno);
    long base = 0;
    if (method == SEEK_FROM_CURRENT) {
        base = file->position;
    } else if (method == SEEK_FROM_END && file->held.on) {
        base = file->held.size;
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
    int error = DOS_OK;
    if (file->held.on) {
        error = commit_held(*file, false);
        --holding_handles;
    }
    calls.close(file->fd);  // the append lock goes with the open file, after the held bytes
    *file = OpenFile{};
    return error;
}

int hold_writes(int handle)
{
    OpenFile* file = handle_file(handle);
    if (!file) return DOS_INVALID_HANDLE;
    if (file->access == OPEN_READ) return DOS_ACCESS_DENIED;
    if (file->held.on) return DOS_OK;
    settle_others(*file);
    if (!know_position(*file) || !begin_hold(*file)) return dos_error_from(errno);
    ++holding_handles;
    return DOS_OK;
}

int commit_file(int handle)
{
    OpenFile* file = handle_file(handle);
    if (!file) return DOS_INVALID_HANDLE;
    if (file->held.on)
        if (int error = commit_held(*file, true)) return error;
    // A descriptor with nothing to flush (a device, a pipe) has nothing to commit.
    if (calls.fsync(file->fd) != 0 && errno != EINVAL && errno != EROFS) return dos_error_from(errno);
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
        if (errno != EPERM && errno != ENOTSUP && errno != EOPNOTSUPP && errno != EMLINK) return dos_error_from(errno);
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
    if (int error = resolve_dos_path(dos_path, path, where, found)) return error;
    // A symbolic link is a name of its own: deleting it removes the link, never what it points
    // at, and a link that points nowhere is there to be deleted.
    struct stat info {};
    bool link = path.ends_with_name && calls.lstat(where.host.c_str(), &info) == 0 && S_ISLNK(info.st_mode);
    if (!link) {
        if (!where.exists) return path.ends_with_name ? DOS_FILE_NOT_FOUND : DOS_PATH_NOT_FOUND;
        if (where.directory) return DOS_ACCESS_DENIED;
        if (calls.stat(where.host.c_str(), &info) == 0 && (info.st_mode & 0222) == 0) return DOS_ACCESS_DENIED;
    }
    if (calls.unlink(where.host.c_str()) != 0) return dos_error_from(errno);
    return DOS_OK;
}

int find_first(std::string_view dos_path, std::uint8_t attributes, FindResult& result)
{
    if (int error = injected(Op::FIND)) return error;
    DosPath path;
    ResolvedPath where;
    std::vector<std::string> found;
    if (int error = split_dos_path(dos_path, path)) return error;
    std::string pattern = path.ends_with_name && !path.parts.empty() ? path.parts.back() : std::string("*.*");
    if (!has_wildcards(pattern)) {
        if (int error = walk_dos_path(path, where, found)) return error;
        if (!where.exists || !path.ends_with_name) return DOS_NO_MORE_FILES;
        struct stat info {};
        if (calls.stat(where.host.c_str(), &info) != 0) return DOS_NO_MORE_FILES;
        if (settle_file(info.st_dev, info.st_ino) && calls.stat(where.host.c_str(), &info) != 0)
            return DOS_NO_MORE_FILES;
        std::string name = found.back();
        if (!attributes_allowed(attributes_of(name, info), attributes)) return DOS_NO_MORE_FILES;
        fill_entry(name, info, result);
        result.search_dir.clear();  // nothing follows a search for one name
        return DOS_OK;
    }
    if (path.ends_with_name) path.parts.pop_back();
    if (int error = walk_dos_path(path, where, found)) return error;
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

// ---- Test support -----------------------------------------------------------------

void reset_files()
{
    for (OpenFile& f : handles) {
        if (f.fd >= 0) calls.close(f.fd);
        f = OpenFile{};
    }
    holding_handles = 0;
    reset_drives();
}

}  // namespace pc
