// The kit's text streams. The standard text-file layer (line reading, number reading, writing,
// end-of-file detection, the 128-byte buffer) is here, and so is the kit's own disk driver: its
// open, fill, drain and close operations go through the DOS file calls with retries, so every
// text file is opened shared and appended over a trailing end-of-file mark.
//
// A stream carries four operation slots, as the standard layer of a DOS compiler does. The disk
// driver fills them on open; the local console installs its own (the ANSI interpreter) under
// standard output. Every Write/Writeln ends with a call of the flush slot.
//
//   streams .......... TextMode and TextFile (their record in dos_state.h), the I/O results IO_*
//   buffers .......... text_buffer, set_text_buffer
//   disk driver ...... assign_text
//   standard layer ... text_reset, text_rewrite, text_append, text_append_record, text_close,
//                      text_flush, text_eof, text_eoln, text_readln, text_read_int,
//                      text_skip_line, text_read_char, text_write, text_writeln, io_check
//   standard output .. std_output, diag_write, diag_writeln
//
// The disk driver's flush does nothing, so a disk file receives its text when the buffer
// fills and when the stream closes. Its failed reads end the input as if the file ended. A
// failed or short write is reported on diag_out (dos_files.h) and fails the stream with
// IO_DISK_WRITE_ERROR; a record appended with text_append_record is then taken back whole (it
// reaches the file only at its close, in one step).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "kit/dos/dos_state.h"
#include "kit/util/bounded_string.h"

// I/O results, numbered as a DOS compiler's runtime numbers them. A failed open answers the
// DOS error code of the call that failed (2 for a missing file on reset, 3 for a missing
// directory, 5 when access is denied, ...); the standard layer adds these:
constexpr std::int16_t IO_FILE_NOT_FOUND = 2;            // the open of a file that is not there
constexpr std::int16_t IO_DISK_READ_ERROR = 100;         // a fill slot that cannot read (not the disk
                                                         // driver: its failed reads end the input)
constexpr std::int16_t IO_DISK_WRITE_ERROR = 101;        // a drain slot that cannot write all it holds
constexpr std::int16_t IO_FILE_NOT_ASSIGNED = 102;       // opened without assign_text (no open slot)
constexpr std::int16_t IO_FILE_NOT_OPEN = 103;           // read, write or close of a closed stream
constexpr std::int16_t IO_NOT_OPEN_FOR_INPUT = 104;      // a read from an output stream
constexpr std::int16_t IO_NOT_OPEN_FOR_OUTPUT = 105;     // a write to an input stream
constexpr std::int16_t IO_INVALID_NUMERIC_FORMAT = 106;  // text_read_int met a word that is no number

// The buffer in use (the installed one, or the stream's own 128 bytes).
inline std::uint8_t* text_buffer(TextFile& f) { return f.buf_ptr ? f.buf_ptr : f.own_buffer; }
// Installs a larger buffer (the line reader's 8704 bytes); the stream does not own it. A null
// buffer or a size of 0 puts the stream's own 128 bytes back. Either way the buffer starts
// empty: bytes still waiting in it are dropped.
void set_text_buffer(TextFile& f, std::uint8_t* buffer, std::uint16_t size);

// The kit's disk driver: prepares a closed stream on the name (cut to 64; also the current
// DOS file name), with its own buffer. Opening it then opens the file shared: input through
// dos_open; rewrite through dos_create; append opens an existing file for reading and writing
// (a missing one is created, or opened when another node has just created it) and seeks over
// a trailing Ctrl-Z (seek_before_eof_mark). A stream that is still open is forgotten, not
// closed.
void assign_text(TextFile& f, const BoundedString<64>& name);

// Standard layer. Each returns the I/O result (0 = success) and leaves the stream usable as the
// standard layer would. I/O results the callers do not test are turned into runtime errors with
// io_check (the kit's code tests every result at once).
//
// Opening closes a stream that is still open first; a stream never assigned answers 102, and
// a failed open leaves the stream closed.
std::int16_t text_reset(TextFile& f);    // open for input
std::int16_t text_rewrite(TextFile& f);  // create for output
std::int16_t text_append(TextFile& f);   // open for appending (created when missing)
// Opens for appending one record that reaches the file whole or not at all (a caller-log line,
// an answers record, an error-log entry): its writes are held until the close (dos_hold_writes),
// which puts the whole record out in one step, so a crash or a kill between two of them leaves
// no part of it; and when a write fails, the file is put back as it was at the open, so a full
// disk or a file-size limit never leaves a torn record for the next one to be glued to. A file
// whose last line has no line end (torn by another program) gets one first: the record starts
// on a line of its own.
std::int16_t text_append_record(TextFile& f);
std::int16_t text_close(TextFile& f);  // drains buffered output, then closes; 103 when closed
std::int16_t text_flush(TextFile& f);  // calls the flush slot (output only); 103 when closed

// A line ends at CR LF, at a lone CR or LF (files written on the host), or at the end of the
// data; a Ctrl-Z ends the data. The reading calls answer 103 on a closed stream and 104 on an
// output stream.
bool text_eof(TextFile& f);   // at the end of the data, or at a Ctrl-Z; true when not open for input
bool text_eoln(TextFile& f);  // at a line end or the end of the data
// Readln into a string: the characters up to the line end, cut to the capacity; the rest of
// the line and its end are skipped.
std::int16_t text_readln(TextFile& f, std::string& out, std::size_t capacity);
// The same into `capacity` characters at out; `length` of them are the line's.
std::int16_t text_readln(TextFile& f, char* out, std::size_t capacity, std::size_t& length);
template <std::size_t N>
std::int16_t text_readln(TextFile& f, BoundedString<N>& s)
{
    std::size_t length = 0;
    std::int16_t r = text_readln(f, s.data(), N, length);
    s.set_length(length);
    return r;
}
// Read of an integer: skips blanks, tabs and line ends, takes the next run of non-blank
// characters (the first 32 count) and converts it as a signed decimal. A word that is not a
// number gives I/O result 106; the end of the file before any number gives 0 and value 0.
std::int16_t text_read_int(TextFile& f, std::int32_t& value);
// Readln with no variable: skips to the start of the next line.
std::int16_t text_skip_line(TextFile& f);
// Reads one character (Ctrl-Z at the end).
std::int16_t text_read_char(TextFile& f, char& c);

// Puts s (and CR LF) into the buffer, draining it through the in-out slot each time it fills,
// then calls the flush slot. 103 on a closed stream, 105 on an input stream.
std::int16_t text_write(TextFile& f, std::string_view s);
std::int16_t text_writeln(TextFile& f, std::string_view s = {});

// Turns a non-zero I/O result into a runtime error (fatal path, "Runtime error: ...").
void io_check(std::int16_t result);

// The process's standard output text file, open for output from the start. The local console
// installs the ANSI interpreter under it at start-up, so everything written here reaches the
// sysop's screen; until then its slots drop what is written (the machine has no host output
// of its own for it).
extern TextFile std_output;

// Writes to diag_out (door.out.diag_out: the file-out copy while it is open, standard output
// otherwise): DOS-call diagnostics, traces and heap warnings. Never fails: a stream that
// cannot take the text drops it.
void diag_write(std::string_view text);
void diag_writeln(std::string_view text);
