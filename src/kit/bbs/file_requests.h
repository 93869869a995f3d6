// Copying and moving files; whether the caller may receive a named file.
#pragma once

#include <cstdint>

#include "kit/util/bounded_string.h"

// Copies through a DOS-memory buffer of up to 32768 bytes (2048 left free) into a new file
// beside the destination, which then takes its place: the destination is replaced whole or
// not at all. Never fatal: a missing source or an uncreatable or read-only destination stops it
// (the DOS layer reports what is not a missing file); no memory shows and logs "Can't allocate
// COPY_FILE buffer!"; a full disk deletes the new file and shows and logs "Sorry, no disk space
// for <destination>".
void copy_file(const BoundedString<65>& source, const BoundedString<65>& destination);
// Renames, then rewrites the file's first byte so that it carries the current date and time
// (an empty file has none: the read's failure, 100, is the result). Across drives or onto an
// existing file it copies instead and deletes the source only when the copy is whole. 0 on
// success, otherwise the DOS error code or I/O result of the step that failed.
std::int16_t move_file(const BoundedString<65>& source, const BoundedString<65>& destination);
// Whether the caller may have `name`: below `level` shows and logs "<refusal> (<name>)" and
// pauses (pause_if_needed); with a password, asks "Enter password for (<name>) access: " (20
// characters, no echo) and compares the answer upper-cased; a wrong one shows and logs
// "Incorrect password (<name>) for (<name>)" and pauses. An empty answer, or a call lost
// meanwhile, is false. Sets the message parameters $3$ and $4$.
bool check_password(const BoundedString<128>& name, std::int16_t level, const BoundedString<65>& password,
                    const BoundedString<128>& refusal);
// Whether the file may be shown, by the file-security list at list_path (entries of
// directory, file pattern, level, password; FREE and NOTIME mean no password): the first entry
// whose directory is empty or equal to the file's and whose pattern matches decides through
// check_password; a file no entry covers may be shown. Fatal "[701] Can't open: <list>" when
// the list cannot be opened (fatal_dat_file_error, pcboard_dat.h, when PCBOARD.DAT names none).
bool check_file_request(const BoundedString<128>& file_name, const BoundedString<50>& list_path);
