// The kit's layer over the DOS file services: every open is shared (deny-none), opens and reads
// that meet a sharing conflict are retried `retry_count` times three seconds apart, every failure
// writes one diagnostic line to diag_out, and the fatal variants end the run with a precise text.
//
//   naming and reporting ... DosOp, dos_files_init, set_dos_file_name, report_dos_error
//   plain calls ............ dos_open, dos_create, dos_create_new, dos_read, dos_write,
//                            dos_seek, dos_seek_record, dos_position, dos_close, dos_delete,
//                            dos_exists, dos_rename, dos_current_dir, dos_change_dir
//   append support ......... seek_before_eof_mark
//   tick clock ............. tick_clock_ms, tick_delay_ms
//   fatal variants ......... open_or_fail, read_exact, write_exact, read_record, write_record,
//                            write_record_at
//
// A reported failure is the line " DOS error [text] on file [name] during [OP]" on diag_out
// (text FILE NOT FOUND, DIR NOT FOUND, ACCESS DENIED or the code in decimal; name the file of
// the call, or the file a handle was opened under), then a 3-second pause. Every call that
// takes a file name (dos_change_dir aside) makes it the current DOS file name (dos_file_name),
// trailing blanks and control characters removed; an empty name fails at once without
// reaching DOS. last_dos_error holds the code of the latest call. The fatal variants end the
// run through fatal_error ("Error: " + the text, "$door.err", exit code 99) and never return
// on failure.
#pragma once

#include <cstdint>
#include <initializer_list>

#include "kit/util/bounded_string.h"

// The operations a diagnostic line names, in the order of their names (OPEN ... UNLCK).
enum DosOp : std::uint8_t { OP_OPEN, OP_CREAT, OP_CLOSE, OP_TIMES, OP_READ, OP_WRITE, OP_RSEEK, OP_LSEEK, OP_LOCK, OP_UNLCK };

// Module initialisation (process start): retry_count from RETRY_COUNT, 5 when it is unset, not
// a number, or outside 1-32767 (blanks around the number are allowed).
void dos_files_init();

// Makes name, without trailing characters up to code 32 and cut to 64, the current DOS file name.
void set_dos_file_name(const BoundedString<255>& name);
// Writes the diagnostic line for dos_file_name and op, and pauses, when last_dos_error is not 0.
void report_dos_error(DosOp op);

// Opens a file, shared, and answers its handle, or -1. A missing file (error 2) answers -1 at
// once, silently; a missing directory (3) after one report; any other error is reported and
// retried, up to retry_count attempts in all.
std::int16_t dos_open(const BoundedString<255>& name, std::uint8_t mode);  // 0 read, 1 write, 2 read/write
// Creates a file, or empties an existing one, open for reading and writing: the handle, or -1
// after a report. One attempt.
std::int16_t dos_create(const BoundedString<255>& name);
// Creates a file that must not exist yet (DOS function 5Bh), for the append path: -1 with
// last_dos_error DOS_FILE_EXISTS and no report when another node made it first.
std::int16_t dos_create_new(const BoundedString<255>& name);
// Reads up to count bytes (0 at the end of the file); -1 after a report. Only a region another
// node holds locked (error 5) is retried, up to retry_count attempts in all.
std::int32_t dos_read(std::int16_t handle, void* buffer, std::uint16_t count);  // bytes read, or -1
// Writes count bytes, one attempt (an error is reported); short_write is set when fewer were
// written. A short write (a full disk, a file-size limit) is reported as a failed one, with the
// code DOS_DISK_FULL.
void dos_write(std::int16_t handle, const void* buffer, std::uint16_t count);
// Moves the position (reported as LSEEK); dos_position then gives it, or -1 after a failure.
// 0 start, 1 current, 2 end. On a handle open for writing a seek to the end waits for other
// nodes' appends: one that holds the file too long is reported and retried, as a locked read.
void dos_seek(std::int16_t handle, std::int32_t offset, std::uint8_t method);
// dos_seek to index * size (32-bit), reported as RSEEK.
void dos_seek_record(std::int16_t handle, std::uint16_t index, std::uint16_t size, std::uint8_t method);
// The position the latest seek left (-1 when it failed).
std::int32_t dos_position();
void dos_close(std::int16_t handle);                 // no report
void dos_delete(const BoundedString<255>& name);     // no report
// True when any directory entry matches the name (hidden, system and directories included);
// with debug_trace on, writes "dos_exists(name)? -> TRUE" (or FALSE) to diag_out.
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
// Current directory of the default drive as "C:\DIR", and changing it (the DOS error code, 0
// on success; no report).
BoundedString<64> dos_current_dir();
std::uint16_t dos_change_dir(const BoundedString<255>& dir);
// For appending: positions the handle on the first Ctrl-Z of the file's last 128-byte block,
// or at the end when that block has none (or cannot be read); the file's size goes to
// file_size when given. On a handle open for writing the seek to the end takes the append
// lock, which holds until the handle is closed. False when that seek failed (another node held
// the file through every retry).
bool seek_before_eof_mark(std::int16_t handle, std::int32_t* file_size = nullptr);

// Milliseconds since midnight from the BIOS tick count (55 ms steps).
std::int32_t tick_clock_ms();
// Waits ms milliseconds on the tick count, releasing the time slice; ends at midnight.
void tick_delay_ms(std::int32_t ms);

// Fatal variants.
// The "Can't open" codes of the record files (USERS): opened for reading, for writing.
constexpr std::uint16_t RECORD_READ_OPEN_CODE = 9999;
constexpr std::uint16_t RECORD_WRITE_OPEN_CODE = 9998;
// dos_open, or fatal_open_error(code): "Error: [code] Can't open: name".
std::int16_t open_or_fail(const BoundedString<255>& name, std::uint8_t mode, std::uint16_t code);
// Exactly count bytes, or fatal "READ FAILURE, FN=name B=count N=read P=position".
void read_exact(std::int16_t handle, void* buffer, std::uint16_t count);
// Exactly count bytes, or fatal "WRITE FAILURE, FN=name AX=written CX=count".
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
// Record `index` (from 0) of `size` bytes of the named file, opened and closed here. Open
// failure: code 9999; an index beyond the records: "ATTEMPTED READ BEYOND EOF, FN= N= EOF=";
// an index equal to the count passes and fails as a READ FAILURE.
void read_record(const BoundedString<255>& name, std::uint16_t index, void* buffer, std::uint16_t size);
// write_record_at on the named file, opened (code 9998 on failure) and closed here.
void write_record(const BoundedString<255>& name, std::uint16_t index, const void* buffer, std::uint16_t size);
// Writes record `index` on an open handle; an index equal to the count appends one record, a
// larger one is fatal "ATTEMPTED WRITE BEYOND EOF, FN= N= EOF=", and a file another node held
// through every retry of the seek to its end fails as one that cannot be opened (9998).
void write_record_at(std::int16_t handle, std::uint16_t index, const void* buffer, std::uint16_t size);
