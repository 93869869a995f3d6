// The kit's DOS file calls.
//
//   naming and reporting ... set_dos_file_name, report_dos_error, the texts of the diagnostics
//   plain calls ............ open (retried), create, read (retried), write, seek, close, delete,
//                            exists, rename, replace, current directory
//   append support ......... seek_before_eof_mark
//   tick clock ............. tick_clock_ms, tick_delay_ms
//
// A file another node holds for a moment is normal on a multi-node board, so a failure is
// written as one line naming the file and the operation, followed by a three-second pause
// that gives the other node time to finish; opens and locked reads are then tried again.
#include "kit/dos/dos_files.h"

#include <algorithm>
#include <string>

#include "kit/door_state.h"
#include "kit/util/control_chars.h"
#include "kit/util/dates.h"
#include "kit/util/numbers.h"
#include "kit/util/reporting.h"
#include "kit/util/strings.h"
#include "pc/clock.h"
#include "pc/env.h"
#include "pc/files.h"

namespace {

constexpr std::int16_t DEFAULT_RETRY_COUNT = 5;
constexpr std::int32_t FAILURE_PAUSE_MS = 3000;
constexpr std::int32_t MS_PER_TICK = 55;
constexpr std::uint16_t LAST_BLOCK_SIZE = 128;
constexpr std::int16_t FIRST_NAMED_HANDLE = 2;
constexpr std::int16_t LAST_NAMED_HANDLE = 10;

const char* const OP_NAMES[] = {"OPEN", "CREAT", "CLOSE", "TIMES", "READ", "WRITE", "RSEEK", "LSEEK", "LOCK", "UNLCK"};

BoundedString<20> error_text(std::uint16_t code)
{
    switch (code) {
    case pc::DOS_FILE_NOT_FOUND: return "FILE NOT FOUND";
    case pc::DOS_PATH_NOT_FOUND: return "DIR NOT FOUND";
    case pc::DOS_ACCESS_DENIED: return "ACCESS DENIED";
    default: return BoundedString<20>(word_str(code));
    }
}

bool named_handle(std::int16_t handle) { return handle >= FIRST_NAMED_HANDLE && handle <= LAST_NAMED_HANDLE; }

void remember_handle(std::int16_t handle)
{
    if (named_handle(handle)) door.dos.handle_names[handle - FIRST_NAMED_HANDLE] = door.dos.dos_file_name;
}

// Names the file of a call; false for an empty name, which DOS is never given.
bool name_file(const BoundedString<255>& name)
{
    set_dos_file_name(name);
    if (!door.dos.dos_file_name.empty()) return true;
    door.dos.last_dos_error = pc::DOS_FILE_NOT_FOUND;
    return false;
}

// A call that takes two names (rename, replace), both trimmed as names are: its DOS code.
std::uint16_t rename_call(int (*call)(std::string_view, std::string_view), const BoundedString<255>& from,
                          const BoundedString<255>& to)
{
    BoundedString<255> target(to);
    trim_right(target);
    if (!name_file(from) || target.empty()) return pc::DOS_FILE_NOT_FOUND;
    door.dos.last_dos_error = static_cast<std::uint16_t>(call(door.dos.dos_file_name.view(), target.view()));
    return door.dos.last_dos_error;
}

void write_report(const BoundedString<64>& file, DosOp op)
{
    std::string line(" DOS error [");
    line.append(error_text(door.dos.last_dos_error).view());
    line.append("] on file [");
    line.append(file.view());
    line.append("] during [");
    line.append(OP_NAMES[op]);
    line.append("]");
    diagnostic_line(line);
    tick_delay_ms(FAILURE_PAUSE_MS);
}

// Records the code of a call and reports it when it failed; true on success.
bool check(int code, DosOp op)
{
    door.dos.last_dos_error = static_cast<std::uint16_t>(code);
    report_dos_error(op);
    return code == pc::DOS_OK;
}

// The same for a call on a handle, whose line names the file the handle belongs to: with the
// caller log and a display file open together, the latest name is not always the one that failed.
bool check_handle(int code, DosOp op, std::int16_t handle)
{
    door.dos.last_dos_error = static_cast<std::uint16_t>(code);
    if (code == pc::DOS_OK) return true;
    write_report(dos_handle_name(handle), op);
    return false;
}

// RETRY_COUNT as a 16-bit number of at least 1; anything else keeps the default. Blanks
// around the number are allowed: a batch file's SET line easily ends in one.
std::int16_t parse_retry_count(std::string text)
{
    while (!text.empty() && text.back() == ' ') text.pop_back();
    while (!text.empty() && text.front() == ' ') text.erase(0, 1);
    if (text.empty() || text.size() > 6) return DEFAULT_RETRY_COUNT;
    std::size_t i = (text[0] == '+' || text[0] == '-') ? 1 : 0;
    if (i == text.size()) return DEFAULT_RETRY_COUNT;
    std::int32_t value = 0;
    for (; i < text.size(); ++i) {
        if (text[i] < '0' || text[i] > '9') return DEFAULT_RETRY_COUNT;
        value = value * 10 + (text[i] - '0');
    }
    if (text[0] == '-') value = -value;
    if (value < 1 || value > 32767) return DEFAULT_RETRY_COUNT;
    return static_cast<std::int16_t>(value);
}

}  // namespace

void dos_files_init() { door.dos.retry_count = parse_retry_count(pc::getenv("RETRY_COUNT")); }

const BoundedString<64>& dos_handle_name(std::int16_t handle)
{
    if (named_handle(handle)) return door.dos.handle_names[handle - FIRST_NAMED_HANDLE];
    return door.dos.dos_file_name;
}

void set_dos_file_name(const BoundedString<255>& name)
{
    BoundedString<255> trimmed(name);
    trim_right(trimmed);
    door.dos.dos_file_name = trimmed;
}

void report_dos_error(DosOp op)
{
    if (door.dos.last_dos_error == pc::DOS_OK) return;
    write_report(door.dos.dos_file_name, op);
}

// Error 2 is silent (callers probe for optional files) and error 3 is not retried: a missing
// directory will not appear within a few seconds. Every other failure may be another node's.
std::int16_t dos_open(const BoundedString<255>& name, std::uint8_t mode)
{
    if (!name_file(name)) return -1;
    std::int16_t attempts = door.dos.retry_count < 1 ? 1 : door.dos.retry_count;
    for (std::int16_t attempt = 1;; ++attempt) {
        int handle = -1;
        int code = pc::open_file(door.dos.dos_file_name.view(), mode | pc::SHARE_DENY_NONE, handle);
        door.dos.last_dos_error = static_cast<std::uint16_t>(code);
        if (code == pc::DOS_OK) {
            remember_handle(static_cast<std::int16_t>(handle));
            return static_cast<std::int16_t>(handle);
        }
        if (code == pc::DOS_FILE_NOT_FOUND) return -1;
        report_dos_error(OP_OPEN);
        if (code == pc::DOS_PATH_NOT_FOUND || attempt >= attempts) return -1;
    }
}

std::int16_t dos_create(const BoundedString<255>& name)
{
    if (!name_file(name)) return -1;
    int handle = -1;
    if (!check(pc::create_file(door.dos.dos_file_name.view(), handle), OP_CREAT)) return -1;
    remember_handle(static_cast<std::int16_t>(handle));
    return static_cast<std::int16_t>(handle);
}

std::int16_t dos_create_new(const BoundedString<255>& name)
{
    if (!name_file(name)) return -1;
    int handle = -1;
    int code = pc::create_new_file(door.dos.dos_file_name.view(), handle);
    if (code == pc::DOS_FILE_EXISTS) {
        door.dos.last_dos_error = static_cast<std::uint16_t>(code);
        return -1;
    }
    if (!check(code, OP_CREAT)) return -1;
    remember_handle(static_cast<std::int16_t>(handle));
    return static_cast<std::int16_t>(handle);
}

// Only a locked region (error 5) is worth waiting for; any other error will not go away.
std::int32_t dos_read(std::int16_t handle, void* buffer, std::uint16_t count)
{
    std::int16_t attempts = door.dos.retry_count < 1 ? 1 : door.dos.retry_count;
    for (std::int16_t attempt = 1;; ++attempt) {
        std::uint16_t done = 0;
        int code = pc::read_file(handle, buffer, count, done);
        if (check_handle(code, OP_READ, handle)) return done;
        if (code != pc::DOS_ACCESS_DENIED || attempt >= attempts) return -1;
    }
}

void dos_write(std::int16_t handle, const void* buffer, std::uint16_t count)
{
    door.dos.short_write = dos_write_count(handle, buffer, count) != count;
}

// A full disk (or a file-size limit) gives DOS a short write and no error; it is a write
// failure all the same, reported as a full disk.
std::int32_t dos_write_count(std::int16_t handle, const void* buffer, std::uint16_t count)
{
    std::uint16_t done = 0;
    if (!check_handle(pc::write_file(handle, buffer, count, done), OP_WRITE, handle)) return -1;
    if (done < count) check_handle(pc::DOS_DISK_FULL, OP_WRITE, handle);
    return done;
}

// A seek to the end on a handle open for writing holds off other nodes' appends, and waits for
// theirs: a node that holds the file longer is a sharing conflict, retried as a locked read is.
void dos_seek(std::int16_t handle, std::int32_t offset, std::uint8_t method)
{
    std::int16_t attempts = door.dos.retry_count < 1 ? 1 : door.dos.retry_count;
    for (std::int16_t attempt = 1;; ++attempt) {
        std::uint32_t position = 0;
        int code = pc::seek_file(handle, offset, method, position);
        bool ok = check_handle(code, OP_LSEEK, handle);
        door.dos.dos_position = ok ? static_cast<std::int32_t>(position) : -1;
        if (ok || code != pc::DOS_ACCESS_DENIED || attempt >= attempts) return;
    }
}

void dos_seek_record(std::int16_t handle, std::uint16_t index, std::uint16_t size, std::uint8_t method)
{
    std::uint32_t offset = static_cast<std::uint32_t>(index) * size;
    std::uint32_t position = 0;
    bool ok = check_handle(pc::seek_file(handle, static_cast<std::int32_t>(offset), method, position), OP_RSEEK,
                           handle);
    door.dos.dos_position = ok ? static_cast<std::int32_t>(position) : -1;
}

std::int32_t dos_position() { return door.dos.dos_position; }

void dos_close(std::int16_t handle) { door.dos.last_dos_error = static_cast<std::uint16_t>(pc::close_file(handle)); }

std::uint16_t dos_hold_writes(std::int16_t handle)
{
    door.dos.last_dos_error = static_cast<std::uint16_t>(pc::hold_writes(handle));
    return door.dos.last_dos_error;
}

bool dos_close_held(std::int16_t handle) { return check_handle(pc::close_file(handle), OP_WRITE, handle); }

std::uint16_t dos_commit(std::int16_t handle)
{
    door.dos.last_dos_error = static_cast<std::uint16_t>(pc::commit_file(handle));
    return door.dos.last_dos_error;
}

void dos_delete(const BoundedString<255>& name)
{
    if (!name_file(name)) return;
    door.dos.last_dos_error = static_cast<std::uint16_t>(pc::delete_file(door.dos.dos_file_name.view()));
}

bool dos_exists(const BoundedString<255>& name)
{
    if (!name_file(name)) return false;
    pc::FindResult found;
    bool exists = pc::find_first(door.dos.dos_file_name.view(), pc::ATTR_ALL, found) == pc::DOS_OK;
    if (door.out.debug_trace) {
        std::string line("dos_exists(");
        line.append(name.view());
        line.append(")? -> ");
        line.append(exists ? "TRUE" : "FALSE");
        trace_line(line);
    }
    return exists;
}

std::uint16_t dos_rename(const BoundedString<255>& from, const BoundedString<255>& to)
{
    return rename_call(pc::rename_file, from, to);
}

std::uint16_t dos_replace(const BoundedString<255>& from, const BoundedString<255>& to)
{
    return rename_call(pc::replace_file, from, to);
}

BoundedString<64> dos_current_dir() { return BoundedString<64>(pc::current_dir()); }

std::uint16_t dos_change_dir(const BoundedString<255>& dir)
{
    BoundedString<255> d(dir);
    trim_right(d);
    door.dos.last_dos_error = static_cast<std::uint16_t>(pc::change_dir(d.view()));
    return door.dos.last_dos_error;
}

// Text files written by DOS programs often end in a Ctrl-Z; appended text goes over it, or
// readers would stop there. Only the last 128-byte block is looked at. On a handle open for
// writing the seek to the end also holds other nodes' appends off until the handle closes.
bool seek_before_eof_mark(std::int16_t handle, std::int32_t* file_size, std::int16_t* byte_before)
{
    if (byte_before) *byte_before = -1;
    dos_seek(handle, 0, pc::SEEK_FROM_END);
    std::int32_t size = dos_position();
    if (file_size) *file_size = size;
    if (size < 0) return false;
    if (size == 0) return true;
    std::int32_t p = (size - 1) / LAST_BLOCK_SIZE * LAST_BLOCK_SIZE;
    dos_seek(handle, p, pc::SEEK_FROM_START);
    std::uint8_t block[LAST_BLOCK_SIZE];
    std::int32_t n = dos_read(handle, block, LAST_BLOCK_SIZE);
    if (n < 0) {
        dos_seek(handle, 0, pc::SEEK_FROM_END);
        return dos_position() >= 0;
    }
    std::int32_t i = 0;
    while (i < n && block[i] != CTRL_Z) ++i;
    if (byte_before && i > 0) *byte_before = block[i - 1];
    dos_seek(handle, p + i, pc::SEEK_FROM_START);
    return dos_position() >= 0;
}

std::int32_t tick_clock_ms() { return static_cast<std::int32_t>(pc::bios_ticks() * MS_PER_TICK); }

// The tick count starts again at midnight; a count below the start ends the pause there.
// The slice goes to the other tasks meanwhile, so a pause costs no processor time.
void tick_delay_ms(std::int32_t ms)
{
    std::int32_t start = tick_clock_ms();
    std::int64_t end = static_cast<std::int64_t>(start) + ms;
    for (;;) {
        std::int32_t now = tick_clock_ms();
        if (now > end || now < start) return;
        give_up_slice();
    }
}

BoundedString<255> replacement_name(const BoundedString<255>& name)
{
    BoundedString<255> trimmed(name);
    trim_right(trimmed);
    std::string_view text = trimmed.view();
    std::size_t base = text.find_last_of("\\/:");
    base = base == std::string_view::npos ? 0 : base + 1;
    std::size_t dot = text.find('.', base);
    BoundedString<255> fresh(text.substr(0, dot == std::string_view::npos ? text.size() : dot));
    fresh += REPLACEMENT_EXTENSION;
    return fresh;
}

// A stray of a run that ended before its rename, or a link someone planted: the name is freed,
// then taken exclusively. Taken again in between, it is refused as a create that failed.
std::int16_t dos_create_replacement(const BoundedString<255>& fresh)
{
    dos_delete(fresh);
    std::int16_t handle = dos_create_new(fresh);
    if (handle < 0 && door.dos.last_dos_error == pc::DOS_FILE_EXISTS) report_dos_error(OP_CREAT);
    return handle;
}
