// The kit's layer over the DOS file services: every open is shared (deny-none), opens and reads
// that meet a sharing conflict are retried `retry_count` times three seconds apart, every failure
// writes one diagnostic line to diag_out, and the fatal variants end the run with a precise text.
#pragma once

#include <cstdint>
#include <initializer_list>

#include "kit/util/bounded_string.h"

enum DosOp : std::uint8_t { OP_OPEN, OP_CREAT, OP_CLOSE, OP_TIMES, OP_READ, OP_WRITE, OP_RSEEK, OP_LSEEK, OP_LOCK, OP_UNLCK };

// Module initialisation (process start): retry_count from RETRY_COUNT.
void dos_files_init();

void set_dos_file_name(const BoundedString<255>& name);
void report_dos_error(DosOp op);

std::int16_t dos_open(const BoundedString<255>& name, std::uint8_t mode);  // 0 read, 1 write, 2 read/write
std::int16_t dos_create(const BoundedString<255>& name);
// Creates a file that must not exist yet (DOS function 5Bh), for the append path: -1 with
// last_dos_error DOS_FILE_EXISTS and no report when another node made it first.
std::int16_t dos_create_new(const BoundedString<255>& name);
std::int32_t dos_read(std::int16_t handle, void* buffer, std::uint16_t count);  // bytes read, or -1
// Sets short_write. A short write (a full disk, a file-size limit) is reported as a failed one,
// with the code DOS_DISK_FULL.
void dos_write(std::int16_t handle, const void* buffer, std::uint16_t count);
// 0 start, 1 current, 2 end. On a handle open for writing a seek to the end waits for other
// nodes' appends: one that holds the file too long is reported and retried, as a locked read.
void dos_seek(std::int16_t handle, std::int32_t offset, std::uint8_t method);
void dos_seek_record(std::int16_t handle, std::uint16_t index, std::uint16_t size, std::uint8_t method);
std::int32_t dos_position();
void dos_close(std::int16_t handle);
void dos_delete(const BoundedString<255>& name);
bool dos_exists(const BoundedString<255>& name);
// Renames (DOS function 56h); the DOS error code, 0 on success. No report.
std::uint16_t dos_rename(const BoundedString<255>& from, const BoundedString<255>& to);
// Renames a new file over an existing one in one step (pc::replace_file); the DOS error code,
// 0 on success. No report.
std::uint16_t dos_replace(const BoundedString<255>& from, const BoundedString<255>& to);
// The new file that replaces `name` whole is written beside it, under its name with this
// extension: "C:\PCB\PCBOARD.SYS" is replaced by "C:\PCB\PCBOARD.$$$".
constexpr const char* REPLACEMENT_EXTENSION = ".$$$";
BoundedString<255> replacement_name(const BoundedString<255>& name);
// Current directory of the default drive as "C:\DIR", and changing it.
BoundedString<64> dos_current_dir();
std::uint16_t dos_change_dir(const BoundedString<255>& dir);
// Positions an append: before a Ctrl-Z in the file's last 128 bytes, else at the end; the
// file's size goes to file_size when given. False when the seek to the end failed (another
// node held the file through every retry).
bool seek_before_eof_mark(std::int16_t handle, std::int32_t* file_size = nullptr);

std::int32_t tick_clock_ms();
void tick_delay_ms(std::int32_t ms);

// Fatal variants.
// The "Can't open" codes of the record files (USERS): opened for reading, for writing.
constexpr std::uint16_t RECORD_READ_OPEN_CODE = 9999;
constexpr std::uint16_t RECORD_WRITE_OPEN_CODE = 9998;
std::int16_t open_or_fail(const BoundedString<255>& name, std::uint8_t mode, std::uint16_t code);
void read_exact(std::int16_t handle, void* buffer, std::uint16_t count);
void write_exact(std::int16_t handle, const void* buffer, std::uint16_t count);
// Replaces a file whole: the blocks go to a new file beside it (replacement_name), which is
// renamed over it only once every byte is written, so a full disk, a file-size limit or a
// crash leaves the file as it was. The failures end the run as creating and writing the file
// itself would, naming it: "[open_code] Can't open" when the new file cannot be created or put
// in its place, WRITE FAILURE after a short write. The new file is deleted first.
struct WriteBlock {
    const void* data;
    std::uint16_t count;
};
void replace_whole(const BoundedString<255>& name, std::uint16_t open_code, std::initializer_list<WriteBlock> blocks);
void read_record(const BoundedString<255>& name, std::uint16_t index, void* buffer, std::uint16_t size);
void write_record(const BoundedString<255>& name, std::uint16_t index, const void* buffer, std::uint16_t size);
void write_record_at(std::int16_t handle, std::uint16_t index, const void* buffer, std::uint16_t size);
