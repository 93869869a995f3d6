// files: the DOS file services over the machine's disk (disk.h: the drives, paths, current
// directories, error codes, the host calls and their faults, which this header brings in).
//
//   handles .......... open_file, create_file, read_file, write_file, seek_file, close_file
//   records .......... hold_writes, commit_file
//   names ............ rename_file, replace_file, delete_file, find_first, find_next
//
// Every call answers 0 or a DOS error code and leaves its results in out parameters. A
// failed open or create is noted for last_failed_open (disk.h).
//
// Handles are small numbers as DOS gives them: 0-4 belong to the standard devices and
// are refused here (error 6), the first file opened gets 5, at most MAX_HANDLES - 5
// files are open at a time (error 4 beyond). Every open is shared: the sharing bits of
// the mode are accepted and never refuse an open. Host descriptors are close-on-exec.
//
// Locks. A read over a byte range that another process holds with a write lock (fcntl)
// answers error 5, as DOS does for a region another node has locked; the kit retries.
// Appending is atomic across processes: when a handle opened for writing seeks relative
// to the end (method 2), it takes an exclusive lock on the whole file (an fcntl lock on
// the open file) and holds it until the handle is closed. The kit's append path (open
// read/write, seek to the end, read the last block, seek, write, close) is then one step
// against other nodes appending the same way, on NFS as on a local disk. A handle that
// holds the lock reads without the lock check. The seek waits for another process's lock
// for APPEND_LOCK_WAIT_MS, as DOS retries a sharing conflict a few times itself, and then
// answers error 5, as a locked region does: the kit retries and reports it.
//
// Reads. A small read that continues the one before it (a text stream's 128 bytes at a
// time) reads a whole 8 KB block from the host, checked for another process's lock once,
// and the reads after it are served from that block; a read of its own elsewhere, a
// seek or a write on the handle ends that. So a locked range is seen when the host read
// that covers it is made, and bytes another process writes are seen from the next block.
//
// Held writes. A record that takes several writes (a text record through a 128-byte buffer)
// must reach its file whole or not at all, whatever ends the process between two of them. After
// hold_writes a handle's writes are kept in memory and reach the host file in one write when
// the handle is closed or committed; a process that ends before that leaves the file as it
// was. Everything the program sees behaves as if each write had gone out at once: reads, seeks
// and the size through the handle show the held bytes, a write of nothing cuts the file there,
// and a call through another handle of this process on the same file (a read, write or seek,
// or a find that gives its size) first puts them out. A full disk or a file-size limit (ulimit
// -f) answers the write that runs into it, short, exactly as an unheld write would: the disk
// space for every held byte beyond the file's last block is reserved as it is written (without
// changing the file's size), so the one write at the end finds it. Where the host cannot
// reserve space (or takes more for bytes in a block the file has, as a copy-on-write disk
// does), a last write that still comes up short is undone: the file is put back as it was.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "pc/disk.h"

namespace pc {

constexpr int MAX_HANDLES = 20;  // the size of a DOS job file table
// How long a seek to the end waits for another process's append lock: appends hold a file
// for a few milliseconds, so theirs never show; a lock held longer is a sharing conflict.
constexpr int APPEND_LOCK_WAIT_MS = 1000;
constexpr int FIRST_FILE_HANDLE = 5;

// Open modes: access in bits 0-2, sharing in bits 4-6 (accepted, never refused).
constexpr int OPEN_READ = 0;
constexpr int OPEN_WRITE = 1;
constexpr int OPEN_READ_WRITE = 2;
constexpr int SHARE_DENY_NONE = 0x40;

// Seek methods.
constexpr int SEEK_FROM_START = 0;
constexpr int SEEK_FROM_CURRENT = 1;
constexpr int SEEK_FROM_END = 2;

// File attributes.
constexpr std::uint8_t ATTR_READ_ONLY = 0x01;
constexpr std::uint8_t ATTR_HIDDEN = 0x02;
constexpr std::uint8_t ATTR_SYSTEM = 0x04;
constexpr std::uint8_t ATTR_VOLUME = 0x08;
constexpr std::uint8_t ATTR_DIRECTORY = 0x10;
constexpr std::uint8_t ATTR_ARCHIVE = 0x20;
constexpr std::uint8_t ATTR_ALL = 0x3F;

// ---- Handles --------------------------------------------------------------------

// Function 3Dh. mode: access (0, 1, 2) plus sharing bits. Errors: 2, 3, 4, 5
// (a directory, or no permission), 12 (access code above 2).
int open_file(std::string_view dos_path, int mode, int& handle);
// Function 3Ch: creates a new file or truncates an existing one (normal attributes),
// opened for reading and writing. A file found under another case is truncated.
int create_file(std::string_view dos_path, int& handle);
// Function 5Bh: creates a file that must not exist yet, opened for reading and writing.
// Answers 80 when a file of that name exists (in any case), so two nodes that both find a
// file missing cannot both create it and one truncate what the other wrote; and 80 when a
// symbolic link is there under the name, whatever it points at: nothing is ever created
// through one.
int create_new_file(std::string_view dos_path, int& handle);
// Function 3Fh: reads up to count bytes at the handle's position; done = 0 at the end.
// Errors: 5 (write-only handle, or a range locked by another process), 6.
int read_file(int handle, void* buffer, std::uint16_t count, std::uint16_t& done);
// Function 40h: writes count bytes; done < count when the disk is full (no error).
// A count of 0 truncates the file at the handle's position, as DOS does.
// Errors: 5 (read-only handle), 6.
int write_file(int handle, const void* buffer, std::uint16_t count, std::uint16_t& done);
// Function 42h: moves the position by offset from the start, the current position or
// the end, and gives the new position. Method 2 on a handle open for writing takes the
// append lock (above). Errors: 1 (method above 2), 5 (another process held the append
// lock through the wait), 6, 25 (a position before the start).
int seek_file(int handle, std::int32_t offset, int method, std::uint32_t& position);
// Function 3Eh. Puts out what the handle holds (hold_writes), then releases the append lock.
// Errors: 6; the host's code when held bytes could not be put out whole (the file is then as
// it was before them); the handle is closed either way.
int close_file(int handle);

// ---- Records ----------------------------------------------------------------------

// From now on the handle's writes are held (above) until it is closed or committed. Errors: 5
// (a handle open for reading only), 6.
int hold_writes(int handle);
// Function 68h: puts out what the handle holds, in one write, and flushes the file to the disk
// (fsync), so that it survives a power cut from here on; the hold, if any, goes on. Errors: 6,
// and the host's code when the bytes could not be put out or flushed.
int commit_file(int handle);

// ---- Names ----------------------------------------------------------------------

// Function 56h: renames or moves a file within a drive; never replaces one.
// Errors: 2 (no such file), 3, 5 (the new name exists), 17 (another drive).
int rename_file(std::string_view old_path, std::string_view new_path);
// Renames a new file over an existing one in one step, as the host's rename does: at every
// moment the old name names the old file or the new one, never neither and never a part, so
// a file replaced this way is found whole by every reader and survives a crash or a full
// disk. The new file takes the old one's permission bits. A missing old file is no error
// (the new file then takes the name as given). Errors: 2 (no new file), 3, 5 (the old file
// is read-only or a directory, or the new name is a directory), 17 (another drive).
int replace_file(std::string_view new_path, std::string_view old_path);
// Function 41h. A symbolic link is deleted as a name of its own (the link goes, never what it
// points at, even a directory, a read-only file or nothing). Errors: 2, 3, 5 (a directory, a
// read-only file, or not permitted).
int delete_file(std::string_view dos_path);

// One directory entry, as the find functions report it.
struct FindResult {
    std::string name;  // the host name
    std::uint8_t attributes = 0;
    std::uint32_t size = 0;
    std::uint16_t dos_time = 0;  // packed: hour << 11 | minute << 5 | second / 2
    std::uint16_t dos_date = 0;  // packed: (year - 1980) << 9 | month << 5 | day
    // Search state for find_next.
    std::string search_dir;
    std::string pattern;
    std::uint8_t search_attributes = 0;
    std::uint32_t next_index = 0;
};

// Function 4Eh: the first entry matching the last component of the path, which may
// hold the wildcards * and ? (matched without regard to case; "*.*" matches every
// name). Normal files are always found; directories, hidden and system entries only
// when their bits are in `attributes`. A name without wildcards is looked up as open
// does (exact match wins). Errors: 3 (missing directory), 18 (nothing matches).
int find_first(std::string_view dos_path, std::uint8_t attributes, FindResult& result);
// Function 4Fh. Errors: 18.
int find_next(FindResult& result);

// Test support: closes every handle and forgets drives, current directories and the latest
// failed open (reset_drives); the next call sets them up again from the settings (env.h).
void reset_files();

}  // namespace pc
