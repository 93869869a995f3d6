// Record files: reads and writes that happen exactly or end the run.
//
//   opening ........ open_or_fail
//   exact i/o ...... read_exact, write_exact
//   whole files .... replace_whole
//   records ........ read_record, write_record, write_record_at
//
// The fatal texts carry their numbers in the macro parameters ($4$ the file, $5W$ and $6W$ the
// counts, $7L$ the position), which fatal_exit expands.
#include "kit/dos/record_files.h"

#include <algorithm>

#include "kit/door_state.h"
#include "kit/dos/dos_files.h"
#include "kit/dos/fatal.h"
#include "pc/files.h"

namespace {

[[noreturn]] void write_failure(const BoundedString<64>& name, std::int32_t written, std::uint16_t count)
{
    door.macro.param4_text = name;
    door.macro.param5_word = static_cast<std::uint16_t>(written);
    door.macro.param6_word = count;
    fatal_error("WRITE FAILURE, FN=$4$ AX=$5W$ CX=$6W$");
}

// The records a file holds, from a seek to its end; -1 when the seek failed (on a handle open
// for writing: another node held the file through every retry).
std::int64_t record_count(std::int16_t handle, std::uint16_t size)
{
    dos_seek(handle, 0, pc::SEEK_FROM_END);
    std::int32_t end = dos_position();
    if (end < 0) return -1;
    if (end == 0 || size == 0) return 0;
    return static_cast<std::uint32_t>(end) / size;
}

void beyond_eof(std::int16_t handle, std::uint16_t index, std::uint32_t records, const char* message)
{
    door.macro.param4_text = dos_handle_name(handle);
    door.macro.param5_word = index;
    door.macro.param6_word = static_cast<std::uint16_t>(records);
    fatal_error(message);
}

}  // namespace

std::int16_t open_or_fail(const BoundedString<255>& name, std::uint8_t mode, std::uint16_t code)
{
    std::int16_t handle = dos_open(name, mode);
    if (handle == -1) fatal_open_error(code);
    return handle;
}

void read_exact(std::int16_t handle, void* buffer, std::uint16_t count)
{
    door.macro.param7_long = dos_position();
    std::int32_t n = dos_read(handle, buffer, count);
    if (n == count) return;
    door.macro.param4_text = dos_handle_name(handle);
    door.macro.param5_word = count;
    door.macro.param6_word = static_cast<std::uint16_t>(n);
    fatal_error("READ FAILURE, FN=$4$ B=$5W$ N=$6W$ P=$7L$");
}

void write_exact(std::int16_t handle, const void* buffer, std::uint16_t count)
{
    std::int32_t written = dos_write_count(handle, buffer, count);
    door.dos.short_write = written != count;
    if (door.dos.short_write) write_failure(dos_handle_name(handle), written, count);
}

// The new file is on the disk (committed) before it takes the old one's place, so that a power
// cut right after the rename finds the new file whole, not an empty one.
void replace_whole(const BoundedString<255>& name, std::uint16_t open_code, std::initializer_list<WriteBlock> blocks)
{
    BoundedString<255> fresh = replacement_name(name);
    std::int16_t handle = dos_create_replacement(fresh);
    if (handle == -1) {
        set_dos_file_name(name);
        fatal_open_error(open_code);
    }
    for (const WriteBlock& block : blocks) {
        if (block.count == 0) continue;
        std::int32_t written = dos_write_count(handle, block.data, block.count);
        door.dos.short_write = written != block.count;
        if (!door.dos.short_write) continue;
        dos_close(handle);
        dos_delete(fresh);
        set_dos_file_name(name);
        write_failure(door.dos.dos_file_name, written, block.count);
    }
    std::uint16_t committed = dos_commit(handle);
    dos_close(handle);
    if (committed == 0 && dos_replace(fresh, name) == 0) return;
    dos_delete(fresh);
    set_dos_file_name(name);
    fatal_open_error(open_code);
}

// An index equal to the number of records passes the test and then fails as a short read.
void read_record(const BoundedString<255>& name, std::uint16_t index, void* buffer, std::uint16_t size)
{
    std::int16_t handle = open_or_fail(name, pc::OPEN_READ, RECORD_READ_OPEN_CODE);
    std::uint32_t records = static_cast<std::uint32_t>(std::max<std::int64_t>(record_count(handle, size), 0));
    if (index > records) beyond_eof(handle, index, records, "ATTEMPTED READ BEYOND EOF, FN=$4$ N=$5W$ EOF=$6W$");
    dos_seek_record(handle, index, size, pc::SEEK_FROM_START);
    read_exact(handle, buffer, size);
    dos_close(handle);
}

// The record is one write, whole against a crash; the commit takes it to the disk before the
// BBS is given the call back (a failed flush leaves the record written, as DOS would).
void write_record(const BoundedString<255>& name, std::uint16_t index, const void* buffer, std::uint16_t size)
{
    std::int16_t handle = open_or_fail(name, pc::OPEN_READ_WRITE, RECORD_WRITE_OPEN_CODE);
    write_record_at(handle, index, buffer, size);
    dos_commit(handle);
    dos_close(handle);
}

// An index equal to the number of records appends one. A file that another node held through
// every retry of the seek to its end cannot be written, as one that could not be opened.
void write_record_at(std::int16_t handle, std::uint16_t index, const void* buffer, std::uint16_t size)
{
    std::int64_t count = record_count(handle, size);
    if (count < 0) {
        set_dos_file_name(dos_handle_name(handle));
        fatal_open_error(RECORD_WRITE_OPEN_CODE);
    }
    auto records = static_cast<std::uint32_t>(count);
    if (index > records) beyond_eof(handle, index, records, "ATTEMPTED WRITE BEYOND EOF, FN=$4$ N=$5W$ EOF=$6W$");
    dos_seek_record(handle, index, size, pc::SEEK_FROM_START);
    write_exact(handle, buffer, size);
}
