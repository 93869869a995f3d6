// Record files: the BBS's files of fixed-size records (USERS, PCBOARD.SYS) read and written
// exactly, or the run ends. Each call here either succeeds whole or ends the run through
// fatal_error ("Error: " + a text naming the file, "$door.err", exit code 99) and never
// returns on failure: a user record half read or half written would corrupt the BBS's files.
//
//   opening ........ open_or_fail, RECORD_READ_OPEN_CODE, RECORD_WRITE_OPEN_CODE
//   exact i/o ...... read_exact, write_exact
//   whole files .... replace_whole
//   records ........ read_record, write_record, write_record_at
#pragma once

#include <cstdint>
#include <initializer_list>

#include "kit/util/bounded_string.h"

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
// in its place, WRITE FAILURE after a short write. The new file is created exclusively
// (dos_create_replacement: never through a link planted under its name) and committed to the
// disk before the rename; after a failure it is deleted.
struct WriteBlock {
    const void* data;
    std::uint16_t count;
};
void replace_whole(const BoundedString<255>& name, std::uint16_t open_code, std::initializer_list<WriteBlock> blocks);
// Record `index` (from 0) of `size` bytes of the named file, opened and closed here. Open
// failure: code 9999; an index beyond the records: "ATTEMPTED READ BEYOND EOF, FN= N= EOF=";
// an index equal to the count passes and fails as a READ FAILURE.
void read_record(const BoundedString<255>& name, std::uint16_t index, void* buffer, std::uint16_t size);
// write_record_at on the named file, opened (code 9998 on failure), committed to the disk
// (dos_commit) and closed here.
void write_record(const BoundedString<255>& name, std::uint16_t index, const void* buffer, std::uint16_t size);
// Writes record `index` on an open handle; an index equal to the count appends one record, a
// larger one is fatal "ATTEMPTED WRITE BEYOND EOF, FN= N= EOF=", and a file another node held
// through every retry of the seek to its end fails as one that cannot be opened (9998).
void write_record_at(std::int16_t handle, std::uint16_t index, const void* buffer, std::uint16_t size);
