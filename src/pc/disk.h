// disk: the machine's drives on host directories, and what every file service shares.
//
//   error codes ...... DOS_* constants
//   paths ............ resolve_path, drives and current directories
//   directories ...... get_current_dir, current_dir, change_dir, default drive
//   failed opens ..... last_failed_open
//   host calls ....... HostCalls (the replaceable table), fail_call, reset_faults
//   for files.cpp .... DosPath and the steps of a resolution, the DOS code of a host error,
//                      the injected fault of a call, note_failed_open, reset_drives
//
// DOS paths follow the rules of host_paths.h. `X:` names the host directory of PC_DRIVE_X;
// without that setting C: is the host root and other letters do not exist. Each drive's
// current directory starts at the host's working directory when that lies under the drive.
// A new file is created with the name as given.
//
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "pc/host_paths.h"

struct stat;
struct flock;

namespace pc {

// DOS error codes (the extended error numbers DOS returns with the carry flag).
constexpr int DOS_OK = 0;
constexpr int DOS_INVALID_FUNCTION = 1;
constexpr int DOS_FILE_NOT_FOUND = 2;
constexpr int DOS_PATH_NOT_FOUND = 3;
constexpr int DOS_TOO_MANY_OPEN_FILES = 4;
constexpr int DOS_ACCESS_DENIED = 5;
constexpr int DOS_INVALID_HANDLE = 6;
constexpr int DOS_INSUFFICIENT_MEMORY = 8;
constexpr int DOS_INVALID_BLOCK = 9;
constexpr int DOS_INVALID_ACCESS_CODE = 12;
constexpr int DOS_INVALID_DRIVE = 15;
constexpr int DOS_NOT_SAME_DEVICE = 17;
constexpr int DOS_NO_MORE_FILES = 18;
constexpr int DOS_WRITE_PROTECTED = 19;
constexpr int DOS_SEEK_ERROR = 25;
constexpr int DOS_GENERAL_FAILURE = 31;
constexpr int DOS_LOCK_VIOLATION = 33;
constexpr int DOS_FILE_EXISTS = 80;
// Not an error DOS returns: a full disk shows as a short write with no error. Given to
// fail_call for Op::WRITE it makes that write short (half the bytes are written).
constexpr int DOS_DISK_FULL = 39;

// ---- Paths ----------------------------------------------------------------------

// Where a DOS path lies on the host.
struct ResolvedPath {
    std::string host;        // host path of the file (its last component as found, or as given)
    bool exists = false;     // the last component was found
    bool directory = false;  // ... and it is a directory
    char drive = 'C';        // drive letter, upper case
};

// Resolves a DOS path. Errors: 3 when a directory on the way is missing or the drive
// does not exist (15 for a bare drive such as "D:"); a missing last component is not
// an error (exists = false).
int resolve_path(std::string_view dos_path, ResolvedPath& result);

// Host directory of a drive ('A'-'Z'), or empty when the drive does not exist.
std::string drive_root(char drive);

// Default drive as DOS numbers it for function 19h: 0 = A, 2 = C.
int get_default_drive();
// Function 0Eh: answers 15 when the drive does not exist.
int set_default_drive(int drive);

// Current directory of `drive` (0 = default, 1 = A, 3 = C) as DOS function 47h gives it:
// without the drive and the leading backslash, so "PCB" for C:\PCB and "" at the root.
// Answers 15 for a drive that does not exist.
int get_current_dir(int drive, std::string& dir);
// The full form of the default drive's current directory, "C:\PCB" (or "C:\" at the
// root), as a program's GetDir(0) shows it and as start_dir keeps it. Components keep
// the case they have on the host.
std::string current_dir();
// Function 3Bh: changes the current directory of the drive the path names (the default
// drive when it names none); the default drive stays. Answers 3 when the directory
// does not exist, 15 for a drive that does not exist.
int change_dir(std::string_view dos_path);

// ---- The latest failed open ---------------------------------------------------------

// Where an open or create that failed looked on the host, for the machine's own report
// after a fatal end: a program that cannot go on without a file names its DOS path, and
// a person needs the host path and the drive behind it.
struct FailedOpen {
    std::string dos_path;     // as the program gave it
    int error = DOS_OK;       // the DOS error code it got
    char drive = 'C';         // the drive the path lies on, upper case
    std::string host_path;    // the host path looked for; "" when the drive does not exist
    std::string missing_dir;  // error 3: the first host directory on the way that is missing
};
// The latest open_file, create_file or create_new_file that failed; false when none has
// since the files were set up.
bool last_failed_open(FailedOpen& out);

// ---- Host calls and fault injection -----------------------------------------------

// Every host call of the file services goes through this table, so tests can stand in for
// the host (a locked region, a full disk, an interrupted call). Each entry behaves as
// the POSIX call of the same name; the defaults are those calls.
struct HostCalls {
    int (*open)(const char* path, int flags, unsigned mode);
    int (*close)(int fd);
    long (*read)(int fd, void* buffer, unsigned long count);
    long (*write)(int fd, const void* buffer, unsigned long count);
    long (*lseek)(int fd, long offset, int whence);
    int (*ftruncate)(int fd, long length);
    int (*fcntl_lock)(int fd, int command, struct flock* lock);
    int (*fstat)(int fd, struct stat* info);
    int (*stat)(const char* path, struct stat* info);
    int (*rename)(const char* from, const char* to);
    int (*link)(const char* from, const char* to);
    int (*unlink)(const char* path);
    int (*chmod)(const char* path, unsigned mode);
    // Lists the names in a directory (without . and ..) into `names`, separated by
    // 0 bytes; answers 0 or -1 with errno set.
    int (*list_dir)(const char* path, std::string* names);
    int (*lstat)(const char* path, struct stat* info);
    int (*fallocate)(int fd, int mode, long offset, long length);
    int (*fsync)(int fd);
};
HostCalls& host_calls();  // the table in use; entries may be replaced
void reset_host_calls();  // back to the POSIX calls

// The DOS operations fault injection counts.
// Op::RENAME counts rename_file and replace_file.
enum class Op { OPEN, CREATE, READ, WRITE, SEEK, CLOSE, RENAME, DELETE, FIND, CHDIR };

// Makes the nth call of `op` from now (1 = the next one) fail with `dos_error`, for
// `times` calls in a row (-1: every call from then on). Op::WRITE with DOS_DISK_FULL
// makes the write short instead. Several faults may be pending at once.
void fail_call(Op op, int nth, int dos_error, int times = 1);
void reset_faults();

// ---- For the file services (files.cpp) ------------------------------------------

// Takes a path apart against the drive's current directory (host_paths.h); 3 (15 for a bare
// drive) when the drive does not exist.
int split_dos_path(std::string_view path, DosPath& out);
// Looks the components up on the host, as resolve_path does; `found` receives the host
// names of those that exist (all of them, or all but the last).
int walk_dos_path(const DosPath& path, ResolvedPath& result, std::vector<std::string>& found);
// split_dos_path, then walk_dos_path.
int resolve_dos_path(std::string_view dos_path, DosPath& path, ResolvedPath& result, std::vector<std::string>& found);
// The names in a host directory (without . and ..), in byte order, through the host call
// table; ok false when it cannot be read.
std::vector<std::string> list_host_dir(const std::string& dir, bool& ok);
// The DOS code for a failed host call's errno.
int dos_error_from(int error);
// The DOS error fail_call injected into this call of op, or 0.
int injected(Op op);
// Notes a failed open or create of dos_path for last_failed_open.
void note_failed_open(std::string_view dos_path, int error);
// Forgets drives, current directories and the latest failed open (reset_files).
void reset_drives();

}  // namespace pc
