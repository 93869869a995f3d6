// The kit's layer over the DOS file services: every open is shared (deny-none), opens and reads
// that meet a sharing conflict are retried `retry_count` times three seconds apart, and every
// failure writes one diagnostic line to diag_out (record_files.h has the calls that end the
// run instead of failing).
//
//   naming and reporting ... DosOp, dos_files_init, set_dos_file_name, report_dos_error,
//                            dos_handle_name
//   plain calls ............ dos_open, dos_create, dos_create_new, dos_read, dos_write,
//                            dos_write_count, dos_seek, dos_seek_record, dos_position,
//                            dos_close, dos_delete, dos_exists, dos_rename, dos_replace,
//                            replacement_name, dos_create_replacement, dos_current_dir,
//                            dos_change_dir
//   whole records .......... dos_hold_writes, dos_close_held, dos_commit
//   append support ......... seek_before_eof_mark
//   tick clock ............. tick_clock_ms, tick_delay_ms
//
// A reported failure is the line " DOS error [text] on file [name] during [OP]" on diag_out
// (text FILE NOT FOUND, DIR NOT FOUND, ACCESS DENIED or the code in decimal; name the file of
// the call, or the file a handle was opened under), then a 3-second pause. Every call that
// takes a file name (dos_change_dir aside) makes it the current DOS file name (dos_file_name),
// trailing blanks and control characters removed; an empty name fails at once without
// reaching DOS. last_dos_error holds the code of the latest call. The line reaches diag_out
// through the diagnostics hook (util/reporting.h).
#pragma once

#include <cstdint>

#include "kit/util/bounded_string.h"

// The operations a diagnostic line names, in the order of their names (OPEN ... UNLCK).
enum DosOp : std::uint8_t {
    OP_OPEN,
    OP_CREAT,
    OP_CLOSE,
    OP_TIMES,
    OP_READ,
    OP_WRITE,
    OP_RSEEK,
    OP_LSEEK,
    OP_LOCK,
    OP_UNLCK
};

// Module initialisation (process start): retry_count from RETRY_COUNT, 5 when it is unset, not
// a number, or outside 1-32767 (blanks around the number are allowed).
void dos_files_init();

// Makes name, without trailing characters up to code 32 and cut to 64, the current DOS file name.
void set_dos_file_name(const BoundedString<255>& name);
// Writes the diagnostic line for dos_file_name and op, and pauses, when last_dos_error is not 0.
void report_dos_error(DosOp op);
// The name a handle (2 to 10) was opened under, for messages; the current DOS file name for
// any other handle.
const BoundedString<64>& dos_handle_name(std::int16_t handle);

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
// The same write, answering the count written (-1 after an error); short_write is left alone.
std::int32_t dos_write_count(std::int16_t handle, const void* buffer, std::uint16_t count);
// Moves the position (reported as LSEEK); dos_position then gives it, or -1 after a failure.
// 0 start, 1 current, 2 end. On a handle open for writing a seek to the end waits for other
// nodes' appends: one that holds the file too long is reported and retried, as a locked read.
void dos_seek(std::int16_t handle, std::int32_t offset, std::uint8_t method);
// dos_seek to index * size (32-bit), reported as RSEEK.
void dos_seek_record(std::int16_t handle, std::uint16_t index, std::uint16_t size, std::uint8_t method);
// The position the latest seek left (-1 when it failed).
std::int32_t dos_position();
void dos_close(std::int16_t handle);              // no report
void dos_delete(const BoundedString<255>& name);  // no report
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
// Creates that new file (`fresh`, a replacement_name): whatever a crash or anyone else left under
// the name is deleted first (a symbolic link itself, never what it points at), and the file is
// then created exclusively (dos_create_new), so nothing is ever written through a link planted
// there. The handle, or -1 after a report (CREAT).
std::int16_t dos_create_replacement(const BoundedString<255>& fresh);
// Holds the handle's writes until it is closed (pc::hold_writes): a record written through it
// in many writes reaches the file in one step, whole, or not at all when the run ends first.
// The DOS error code, 0 on success; no report.
std::uint16_t dos_hold_writes(std::int16_t handle);
// Closes a handle whose writes are held: false after a report (WRITE, naming the handle's file)
// when they could not be put out whole; the file is then as it was before them.
bool dos_close_held(std::int16_t handle);
// DOS function 68h, commit file: what the handle holds goes out and the file is flushed to the
// disk, for a file of the BBS's that must survive a power cut. The DOS error code, 0 on
// success; no report.
std::uint16_t dos_commit(std::int16_t handle);
// Current directory of the default drive as "C:\DIR", and changing it (the DOS error code, 0
// on success; no report).
BoundedString<64> dos_current_dir();
std::uint16_t dos_change_dir(const BoundedString<255>& dir);
// For appending: positions the handle on the first Ctrl-Z of the file's last 128-byte block,
// or at the end when that block has none (or cannot be read); the file's size goes to
// file_size when given. On a handle open for writing the seek to the end takes the append
// lock, which holds until the handle is closed. False when that seek failed (another node held
// the file through every retry). The byte before the new position goes to byte_before when
// given, as the block read showed it; -1 when the block did not show it (or the position is 0).
bool seek_before_eof_mark(std::int16_t handle, std::int32_t* file_size = nullptr, std::int16_t* byte_before = nullptr);

// Milliseconds since midnight from the BIOS tick count (55 ms steps).
std::int32_t tick_clock_ms();
// Waits ms milliseconds on the tick count, releasing the time slice; ends at midnight.
void tick_delay_ms(std::int32_t ms);
