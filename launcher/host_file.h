// host_file: the few file services the launcher needs on the host: whole small files read
// and replaced, names looked up without regard to case (as the door looks them up), and DOS
// paths of the board turned into host paths.
//
// A file is replaced through a temporary beside it, opened exclusively under a name of its
// own (the file's name, TEMPORARY_MARK, the process and a count), never through a link; a
// launcher killed between the two steps leaves such a temporary, which the node's next call
// removes (remove_temporaries).
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "pc/host_paths.h"

struct stat;

namespace launcher {

// What a file was when it was read: a file replaced, rewritten or touched since differs in
// one of these.
struct FileStamp {
    std::uint64_t device = 0;
    std::uint64_t inode = 0;
    long long size = -1;  // -1: no such file
    long long modified_ns = -1;
    bool operator==(const FileStamp&) const = default;
};

constexpr long long NS_PER_SECOND = 1'000'000'000LL;
// The stamp of what stat or fstat found.
FileStamp stamp_of(const struct stat& info);
// The real-time clock now, in nanoseconds since 1970, as file times count.
long long real_time_ns();

// Part of the name of every temporary the launcher makes.
constexpr const char* TEMPORARY_MARK = ".quizzel-new";

struct ReplaceOptions {
    bool durable = false;    // the file and its directory on the disk before the answer (the
                             // BBS's files: they must outlive a power cut)
    bool backdated = false;  // its modification time a second in the past, so that any write
                             // after this one, however soon, shows in its stamp
};

// Reads a whole file of at most max_bytes. Answers "" or what went wrong ("no such file",
// "larger than 65536 bytes", the system's reason); `missing` tells a file that is not there,
// `stamp` (when given) is the file as it was read.
std::string read_small_file(const std::string& path, std::size_t max_bytes, std::string& bytes, bool* missing = nullptr,
                            FileStamp* stamp = nullptr);
// Reads at most max_bytes from the start of a regular file; `whole` tells whether that was all
// of it. Never waits on a FIFO or a device: a file that is not regular is refused at once.
// Answers "" or what went wrong, as read_small_file does.
std::string read_file_start(const std::string& path, std::size_t max_bytes, std::string& bytes, bool& whole,
                            bool* missing = nullptr);
// The same for the entry `name` of an open directory, never through a link, never waiting.
std::string read_small_file_at(int dir_fd, const std::string& name, std::size_t max_bytes, std::string& bytes,
                               FileStamp* stamp = nullptr);
// The stamp of a file now (size -1 when it is not there). Answers "" or the system's reason.
std::string stamp_file(const std::string& path, FileStamp& stamp);
// Writes a file whole, so that a reader, or a kill at any point, never leaves half of it: a
// temporary beside it (see above), renamed over it. An existing file keeps its permissions
// and, where the system lets it, its owner; a link under the name is replaced, not followed.
// Answers "" or the system's reason (the file is then as it was).
std::string replace_file(const std::string& path, const std::string& bytes, const ReplaceOptions& options = {});
// The same for the entry `name` of an open directory.
std::string replace_file_at(int dir_fd, const std::string& name, const std::string& bytes,
                            const ReplaceOptions& options = {});
// Removes the temporaries a killed launcher left in a directory (entries whose name holds
// TEMPORARY_MARK; a link is removed, never followed), but not one whose name carries the pid
// of a launcher still running, which may be writing it now. Answers "" or the system's reason.
std::string remove_temporaries(const std::string& dir);
std::string remove_temporaries_at(int dir_fd);
// Sets the open file's modification time a second before now (see ReplaceOptions::backdated);
// false (errno set) when it cannot.
bool backdate(int fd);
// Writes all of `bytes` to fd, through interrupted and partial writes; false (errno set) when
// it could not.
bool write_all(int fd, const std::string& bytes);
// Makes a directory and its parents. Answers "" or the system's reason.
std::string make_directories(const std::string& path);

// The stats of one planning, each path stat'ed once: while a StatMemo lives, stat_path (and
// every test and look-up below that stats) answers a path it stat'ed before from what the
// system said then, errno included. Planning a call reads and writes nothing, so what it
// learnt of a path at its start still holds at its end; a memo must not outlive a write.
// Memos nest: the innermost one answers until it ends.
class StatMemo {
public:
    StatMemo();
    ~StatMemo();
    StatMemo(const StatMemo&) = delete;
    StatMemo& operator=(const StatMemo&) = delete;
    // The answer for `path` when the memo has one, else the system's, kept: stat's result.
    int stat(const char* path, struct stat* info);

private:
    struct Entry;
    std::vector<Entry> entries_;
    StatMemo* outer_;
};
// stat(2), answered by the innermost live StatMemo when there is one.
int stat_path(const char* path, struct stat* info);
// The door's look-ups (pc/host_paths.h) with stat_path for their stat.
pc::HostLookup memo_lookup();

bool is_directory(const std::string& path);
bool is_executable_file(const std::string& path);
// The entry of `dir` spelled `name` without regard to case, as the door finds it (an exact
// match first, else the first in byte order; through links); "" when none.
std::string find_name(const std::string& dir, const std::string& name);
// `dir` + "/" + `name`, or `name` when it is already absolute.
std::string join_path(const std::string& dir, const std::string& name);
// The path made absolute against the working directory.
std::string absolute_path(const std::string& path);
// The directory part of a path ("." when it has none) and the name part.
std::string directory_of(const std::string& path);
std::string name_of(const std::string& path);

// DOS drives: the host directory of each letter ('C' -> the board).
using Drives = std::map<char, std::string>;
// The host path of a DOS path ("C:\PCB\USERS") by the door's own rules (pc/host_paths.h):
// `.` and `..` applied within the drive, each component found without regard to case, a
// missing one as given. With `door_dir`, the host directory the door starts in, a path
// relative to a drive's current directory and one without a drive lie where the door finds
// them; without it each drive's current directory is its root and a path must name its
// drive. "" when its drive is not one of `drives`, or, without `door_dir`, when it names none.
std::string host_path_of(const Drives& drives, const std::string& dos_path, const std::string& door_dir = "");

// The same drives made ready for many look-ups: each drive's directory (and `door_dir`) is
// made absolute, its links resolved, once here instead of at every path.
class DoorPaths {
public:
    explicit DoorPaths(const Drives& drives, const std::string& door_dir = "");
    // As host_path_of above.
    std::string host_path_of(const std::string& dos_path) const;

private:
    Drives drives_;
    bool door_dir_given_;
    pc::DriveTable table_;
};

}  // namespace launcher
