// Text streams.
//
//   buffers ........... text_buffer, set_text_buffer
//   disk driver ....... assign_text and the open, fill, drain, flush and close slots
//   standard layer .... opening and closing, reading lines, numbers and characters, writing
//   standard output ... std_output and its default slots, the diagnostics writers
//
// The standard layer only moves bytes between the caller and the stream's buffer; the slots
// move the buffer to and from wherever the stream leads. Output reaches the disk when the
// buffer fills and when the stream closes: the disk driver's flush does nothing, so a shared
// file is written in as few calls as possible while this node holds it.
#include "kit/dos/text_file.h"

#include <algorithm>
#include <cstring>

#include "kit/door_state.h"
#include "kit/dos/dos_files.h"
#include "kit/util/control_chars.h"
#include "kit/util/numbers.h"
#include "kit/util/reporting.h"
#include "pc/files.h"

namespace {

constexpr std::size_t MAX_NAME = 64;
constexpr std::size_t MAX_NUMBER_CHARS = 32;

bool is_output(const TextFile& f) { return f.mode == TextMode::output || f.mode == TextMode::append; }

// The usable size of the buffer in use: the stream's own buffer never holds more than 128.
std::uint16_t buffer_capacity(const TextFile& f)
{
    if (f.buf_ptr) return f.buf_size;
    return f.buf_size < TEXT_OWN_BUFFER ? f.buf_size : static_cast<std::uint16_t>(TEXT_OWN_BUFFER);
}

// ---- Disk driver --------------------------------------------------------------------

std::int16_t disk_fill(TextFile& f)
{
    std::int32_t n = dos_read(f.handle, text_buffer(f), buffer_capacity(f));
    f.buf_end = n < 0 ? 0 : static_cast<std::uint16_t>(n);  // a failed read ends the input
    f.buf_pos = 0;
    return 0;
}

// Puts the file back as it was when the record began: the bytes that followed its start are
// written again and the file is cut at its old size. Those bytes were the file's before, so
// their space is there even on a full disk.
void put_back_record(TextFile& f)
{
    dos_seek(f.handle, f.record_start, pc::SEEK_FROM_START);
    auto tail = static_cast<std::uint16_t>(f.record_end - f.record_start);
    if (tail > 0) dos_write(f.handle, f.record_tail, tail);
    dos_seek(f.handle, f.record_end, pc::SEEK_FROM_START);
    dos_write(f.handle, f.record_tail, 0);  // a write of no bytes cuts the file here
}

// An empty buffer is not written: a DOS write of no bytes cuts the file at the position. The
// buffer is emptied before the write, so that nothing written while the write reports its
// failure can run past its end.
std::int16_t disk_drain(TextFile& f)
{
    std::uint16_t count = f.buf_pos;
    f.buf_pos = 0;
    f.buf_end = 0;
    if (f.write_failed) return IO_DISK_WRITE_ERROR;
    if (count == 0) return 0;
    f.draining = true;
    dos_write(f.handle, text_buffer(f), count);
    f.draining = false;
    if (!door.dos.short_write) return 0;
    f.write_failed = true;
    if (f.whole_record) put_back_record(f);
    return IO_DISK_WRITE_ERROR;
}

std::int16_t disk_flush(TextFile& f) { return f.write_failed ? IO_DISK_WRITE_ERROR : 0; }

// A record's writes go out at the close (they are held): one that cannot be put out whole there
// fails as its write would have.
std::int16_t disk_close(TextFile& f)
{
    if (!f.whole_record) dos_close(f.handle);
    else if (!dos_close_held(f.handle)) f.write_failed = true;
    f.handle = -1;
    f.buf_pos = 0;
    f.buf_end = 0;
    return f.write_failed ? IO_DISK_WRITE_ERROR : 0;
}

// Where a record begins, for putting the file back: the position the append starts at, the
// file's size, and the bytes between (at most the last block's); and the byte before the record
// (`last`, 0 in an empty file), to see whether the file ends with a whole line. The search for
// the end-of-file mark mostly saw that byte (`before`); else it is read with the others.
bool note_record_start(TextFile& f, std::int32_t file_size, std::int16_t before, std::uint8_t& last)
{
    last = before < 0 ? 0 : static_cast<std::uint8_t>(before);
    f.record_start = dos_position();
    f.record_end = file_size;
    if (f.record_start < 0 || f.record_end < f.record_start ||
        f.record_end - f.record_start > static_cast<std::int32_t>(sizeof f.record_tail))
        return false;
    std::int32_t from = f.record_start > 0 && before < 0 ? f.record_start - 1 : f.record_start;
    auto count = static_cast<std::uint16_t>(f.record_end - from);
    if (count == 0) return true;
    std::uint8_t bytes[sizeof f.record_tail + 1];
    dos_seek(f.handle, from, pc::SEEK_FROM_START);
    if (dos_read(f.handle, bytes, count) != count) return false;
    if (from < f.record_start) last = bytes[0];
    std::memcpy(f.record_tail, bytes + (f.record_start - from),
                static_cast<std::size_t>(f.record_end - f.record_start));
    dos_seek(f.handle, f.record_start, pc::SEEK_FROM_START);
    return dos_position() == f.record_start;
}

// A record starts on a line of its own: after a last line that another program (or a run cut
// short by an older version) left without its end, the line end comes first, so the record is
// never glued onto what was there.
void start_on_own_line(TextFile& f, std::uint8_t last)
{
    if (f.record_start == 0 || last == LF) return;
    std::uint8_t* buffer = text_buffer(f);
    if (last != CR) buffer[f.buf_pos++] = CR;
    buffer[f.buf_pos++] = LF;
}

// Appending from several nodes at once. The file is opened for writing and the seek to its
// end (inside seek_before_eof_mark) holds every other node's append off until this handle
// closes, so lines neither interleave nor overwrite each other. A missing file is created
// only if nobody created it meanwhile: a plain create would cut away what another node
// has just appended. Either way the new handle goes through the same seek.
std::int16_t open_for_append(const BoundedString<255>& name, std::int32_t& file_size,
                             std::int16_t* byte_before = nullptr)
{
    bool exists = dos_exists(name);
    std::int16_t handle = exists ? dos_open(name, pc::OPEN_READ_WRITE) : -1;
    if (handle < 0 && (!exists || door.dos.last_dos_error == pc::DOS_FILE_NOT_FOUND)) {
        handle = dos_create_new(name);
        if (handle < 0 && door.dos.last_dos_error == pc::DOS_FILE_EXISTS) handle = dos_open(name, pc::OPEN_READ_WRITE);
    }
    if (handle >= 0 && !seek_before_eof_mark(handle, &file_size, byte_before)) {
        std::uint16_t error = door.dos.last_dos_error;
        dos_close(handle);
        door.dos.last_dos_error = error;  // the open answers the seek's error
        handle = -1;
    }
    return handle;
}

// A record's writes are held until the close: the file gets it in one step, so no crash
// leaves part of it (the file then stays as it was). One that cannot be held goes as written.
std::int16_t open_record(TextFile& f, const BoundedString<255>& name)
{
    std::int32_t file_size = 0;
    std::int16_t before = -1;
    std::int16_t handle = open_for_append(name, file_size, &before);
    if (handle < 0) return handle;
    f.handle = handle;
    std::uint8_t last = 0;
    if (!note_record_start(f, file_size, before, last)) {
        // A record that could not be put back is not begun.
        std::uint16_t error = door.dos.last_dos_error;
        dos_close(handle);
        door.dos.last_dos_error = error != 0 ? error : static_cast<std::uint16_t>(pc::DOS_GENERAL_FAILURE);
        return -1;
    }
    dos_hold_writes(handle);
    start_on_own_line(f, last);
    return handle;
}

std::int16_t disk_open(TextFile& f)
{
    f.flush_func = disk_flush;
    f.close_func = disk_close;
    BoundedString<255> name(std::string_view(f.name, strnlen(f.name, sizeof f.name)));
    std::int16_t handle = -1;
    std::int32_t file_size = 0;
    switch (f.mode) {
    case TextMode::input:
        handle = dos_open(name, pc::OPEN_READ);
        f.inout_func = disk_fill;
        break;
    case TextMode::append:
        f.mode = TextMode::output;
        f.inout_func = disk_drain;
        handle = f.whole_record ? open_record(f, name) : open_for_append(name, file_size);
        break;
    default:
        handle = dos_create(name);
        f.inout_func = disk_drain;
        break;
    }
    f.handle = handle;
    if (handle >= 0) return 0;
    // The DOS code of the call that failed, so a runtime error names the cause.
    return door.dos.last_dos_error != 0 ? static_cast<std::int16_t>(door.dos.last_dos_error) : IO_FILE_NOT_FOUND;
}

// ---- Standard output ------------------------------------------------------------------

std::int16_t std_output_drop(TextFile& f)
{
    f.buf_pos = 0;
    return 0;
}

// Standard output stays where it leads: reopening keeps the slots the console installed.
std::int16_t std_output_open(TextFile& f)
{
    if (f.mode == TextMode::append) f.mode = TextMode::output;
    f.buf_pos = 0;
    f.buf_end = 0;
    return 0;
}

std::int16_t std_output_close(TextFile& f)
{
    f.buf_pos = 0;
    return 0;
}

// ---- Standard layer: reading ------------------------------------------------------------

std::int16_t input_state(const TextFile& f)
{
    if (f.mode == TextMode::input) return 0;
    return f.mode == TextMode::closed ? IO_FILE_NOT_OPEN : IO_NOT_OPEN_FOR_INPUT;
}

// Fills the empty buffer through the in-out slot: false at the end of the data (or when the
// slot failed, its result in r).
[[gnu::noinline]] bool refill(TextFile& f, std::int16_t& r)
{
    if (!f.inout_func) return false;
    r = f.inout_func(f);
    return r == 0 && f.buf_pos < f.buf_end;
}

// The next character without taking it; false at the end of the data (or when the fill slot
// failed, its result in r).
bool peek(TextFile& f, char& c, std::int16_t& r)
{
    if (f.buf_pos >= f.buf_end && !refill(f, r)) [[unlikely]]
        return false;
    c = static_cast<char>(text_buffer(f)[f.buf_pos]);
    return true;
}

bool is_line_end(char c) { return c == CR || c == LF; }
bool is_blank(char c) { return c == ' ' || c == '\t'; }

// Cuts text[0, n) at the first c in it.
void cut_at(const std::uint8_t* text, std::size_t& n, char c)
{
    if (const void* at = std::memchr(text, c, n))
        n = static_cast<std::size_t>(static_cast<const std::uint8_t*>(at) - text);
}

// Where a line's text stops in buffer[start, end): the first line end or Ctrl-Z, else end.
// Each of the three is searched for only up to the nearest one found so far.
std::uint16_t line_text_end(const std::uint8_t* buffer, std::uint16_t start, std::uint16_t end)
{
    std::size_t n = end - start;
    cut_at(buffer + start, n, LF);
    cut_at(buffer + start, n, CR);
    cut_at(buffer + start, n, CTRL_Z);
    return static_cast<std::uint16_t>(start + n);
}

// Takes the line end the stream stands at: CR LF, CR or LF.
void take_line_end(TextFile& f, std::int16_t& r)
{
    char c = 0;
    if (!peek(f, c, r) || !is_line_end(c)) return;
    ++f.buf_pos;
    if (c == CR && peek(f, c, r) && c == LF) ++f.buf_pos;
}

// Reads up to the line end (not taking it), a buffer at a time, and hands the line's
// characters to `keep` (pointer and count), at most capacity of them in all.
template <typename Keep>
std::int16_t read_to_line_end(TextFile& f, std::size_t capacity, Keep keep)
{
    std::int16_t r = 0;
    char c = 0;
    std::size_t kept = 0;
    while (peek(f, c, r)) {
        const std::uint8_t* buffer = text_buffer(f);
        std::uint16_t start = f.buf_pos;
        std::uint16_t end = line_text_end(buffer, start, f.buf_end);
        std::size_t n = std::min<std::size_t>(end - start, capacity - kept);
        if (n > 0) keep(reinterpret_cast<const char*>(buffer + start), n);
        kept += n;
        f.buf_pos = end;
        if (end < f.buf_end) break;  // at the line end, or at a Ctrl-Z
    }
    return r;
}

// ---- Standard layer: writing -------------------------------------------------------------

std::int16_t output_state(const TextFile& f)
{
    if (is_output(f)) return 0;
    return f.mode == TextMode::closed ? IO_FILE_NOT_OPEN : IO_NOT_OPEN_FOR_OUTPUT;
}

// Puts the bytes into the buffer, draining it through the in-out slot each time it fills.
std::int16_t put(TextFile& f, std::string_view s)
{
    std::uint8_t* buffer = text_buffer(f);
    std::uint16_t capacity = buffer_capacity(f);
    if (capacity == 0) return 0;
    while (!s.empty()) {
        if (f.buf_pos < capacity) {
            std::size_t n = std::min<std::size_t>(capacity - f.buf_pos, s.size());
            std::memcpy(buffer + f.buf_pos, s.data(), n);
            f.buf_pos = static_cast<std::uint16_t>(f.buf_pos + n);
            s.remove_prefix(n);
            if (f.buf_pos < capacity) continue;
        }
        std::int16_t r = f.inout_func ? f.inout_func(f) : 0;
        if (r != 0) return r;
        if (f.buf_pos >= capacity) f.buf_pos = 0;  // a slot that kept the bytes must not overrun
    }
    return 0;
}

std::int16_t finish_write(TextFile& f, std::int16_t r)
{
    if (r != 0) return r;
    return f.flush_func ? f.flush_func(f) : 0;
}

std::int16_t open_stream(TextFile& f, TextMode mode)
{
    if (f.mode != TextMode::closed) text_close(f);
    if (!f.open_func) return IO_FILE_NOT_ASSIGNED;
    f.mode = mode;
    f.buf_pos = 0;
    f.buf_end = 0;
    f.write_failed = false;
    f.draining = false;
    std::int16_t r = f.open_func(f);
    if (r != 0) f.mode = TextMode::closed;
    return r;
}

}  // namespace

TextFile std_output{.handle = 1,
                    .mode = TextMode::output,
                    .open_func = std_output_open,
                    .inout_func = std_output_drop,
                    .flush_func = std_output_drop,
                    .close_func = std_output_close};

void set_text_buffer(TextFile& f, std::uint8_t* buffer, std::uint16_t size)
{
    if (!buffer || size == 0) {
        f.buf_ptr = nullptr;
        f.buf_size = TEXT_OWN_BUFFER;
    } else {
        f.buf_ptr = buffer;
        f.buf_size = size;
    }
    f.buf_pos = 0;
    f.buf_end = 0;
}

void assign_text(TextFile& f, const BoundedString<64>& name)
{
    f.handle = -1;
    f.mode = TextMode::closed;
    f.buf_size = TEXT_OWN_BUFFER;
    f.buf_pos = 0;
    f.buf_end = 0;
    f.buf_ptr = nullptr;
    f.open_func = disk_open;
    f.inout_func = nullptr;
    f.flush_func = nullptr;
    f.close_func = nullptr;
    f.write_failed = false;
    f.draining = false;
    f.whole_record = false;
    std::memset(f.name, 0, sizeof f.name);
    std::memcpy(f.name, name.data(), name.length() < MAX_NAME ? name.length() : MAX_NAME);
    set_dos_file_name(name);
}

std::int16_t text_reset(TextFile& f) { return open_stream(f, TextMode::input); }
std::int16_t text_rewrite(TextFile& f) { return open_stream(f, TextMode::output); }
std::int16_t text_append(TextFile& f)
{
    f.whole_record = false;
    return open_stream(f, TextMode::append);
}

std::int16_t text_append_record(TextFile& f)
{
    f.whole_record = true;
    return open_stream(f, TextMode::append);
}

std::int16_t text_close(TextFile& f)
{
    if (f.mode == TextMode::closed) return IO_FILE_NOT_OPEN;
    std::int16_t r = 0;
    if (is_output(f) && f.buf_pos > 0 && f.inout_func) r = f.inout_func(f);
    std::int16_t rc = f.close_func ? f.close_func(f) : 0;
    f.mode = TextMode::closed;
    return r != 0 ? r : rc;
}

std::int16_t text_flush(TextFile& f)
{
    if (f.mode == TextMode::closed) return IO_FILE_NOT_OPEN;
    if (!is_output(f)) return 0;  // nothing is held back on input
    return f.flush_func ? f.flush_func(f) : 0;
}

bool text_eof(TextFile& f)
{
    if (f.mode != TextMode::input) return true;
    char c = 0;
    std::int16_t r = 0;
    return !peek(f, c, r) || c == CTRL_Z;
}

bool text_eoln(TextFile& f)
{
    if (f.mode != TextMode::input) return true;
    char c = 0;
    std::int16_t r = 0;
    return !peek(f, c, r) || c == CTRL_Z || is_line_end(c);
}

std::int16_t text_readln(TextFile& f, std::string& out, std::size_t capacity)
{
    out.clear();
    if (std::int16_t state = input_state(f)) return state;
    std::int16_t r = read_to_line_end(f, capacity, [&out](const char* p, std::size_t n) { out.append(p, n); });
    if (r == 0) take_line_end(f, r);
    return r;
}

std::int16_t text_readln(TextFile& f, char* out, std::size_t capacity, std::size_t& length)
{
    length = 0;
    if (std::int16_t state = input_state(f)) return state;
    std::int16_t r = read_to_line_end(f, capacity, [out, &length](const char* p, std::size_t n) {
        std::memcpy(out + length, p, n);
        length += n;
    });
    if (r == 0) take_line_end(f, r);
    return r;
}

std::int16_t text_skip_line(TextFile& f)
{
    if (std::int16_t state = input_state(f)) return state;
    std::int16_t r = read_to_line_end(f, 0, [](const char*, std::size_t) {});
    if (r == 0) take_line_end(f, r);
    return r;
}

std::int16_t text_read_char(TextFile& f, char& c)
{
    c = CTRL_Z;
    if (std::int16_t state = input_state(f)) return state;
    std::int16_t r = 0;
    char next = 0;
    if (!peek(f, next, r) || next == CTRL_Z) return r;  // the end of the data reads as Ctrl-Z
    c = next;
    ++f.buf_pos;
    return 0;
}

std::int16_t text_read_int(TextFile& f, std::int32_t& value)
{
    value = 0;
    if (std::int16_t state = input_state(f)) return state;
    std::int16_t r = 0;
    char c = 0;
    while (peek(f, c, r) && (is_blank(c) || is_line_end(c))) ++f.buf_pos;
    if (r != 0) return r;
    std::string word;
    while (peek(f, c, r) && !is_blank(c) && !is_line_end(c) && c != CTRL_Z) {
        if (word.size() < MAX_NUMBER_CHARS) word.push_back(c);
        ++f.buf_pos;
    }
    if (r != 0) return r;
    if (word.empty()) return 0;  // the end of the file before any number
    std::int32_t v = 0;
    if (!decimal_number(word, v)) return IO_INVALID_NUMERIC_FORMAT;
    value = v;
    return 0;
}

std::int16_t text_write(TextFile& f, std::string_view s)
{
    if (std::int16_t state = output_state(f)) return state;
    return finish_write(f, put(f, s));
}

std::int16_t text_writeln(TextFile& f, std::string_view s)
{
    if (std::int16_t state = output_state(f)) return state;
    std::int16_t r = put(f, s);
    if (r == 0) r = put(f, "\r\n");
    return finish_write(f, r);
}

void io_check(std::int16_t result)
{
    if (result != 0) runtime_error(static_cast<std::uint16_t>(result));
}

namespace {

// Diagnostics about the diagnostics stream itself (the file-out copy on a full disk) go to the
// local console: the stream is busy with the write being reported, or can take nothing more.
TextFile& diag_stream()
{
    TextFile* out = door.out.diag_out;
    if (!out || out->draining || out->write_failed) return std_output;
    return *out;
}

}  // namespace

// Diagnostics never end the run themselves: a stream that cannot take them drops them.
void diag_write(std::string_view text) { text_write(diag_stream(), text); }

void diag_writeln(std::string_view text) { text_writeln(diag_stream(), text); }
