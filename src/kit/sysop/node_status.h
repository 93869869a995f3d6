// The node status file: the sysop's node list and chat requests from other nodes.
#pragma once

#include <cstdint>

#include "kit/util/bounded_string.h"

// A file of fixed-size records read front to back, a block of them at a time.
struct BufferedFile {
    BoundedString<64> name;
    std::int16_t handle = -1;         // -1 when the open failed
    std::uint16_t block_records = 0;  // records per read
    std::uint16_t record_size = 0;
    std::uint8_t* block = nullptr;  // DOS memory; null when the open failed
    std::uint16_t first = 0;        // number (from 0) of the block's first record
    std::uint16_t next = 0;         // index in the block of the next record to hand out
    std::uint16_t count = 0;        // records in the block
};

// Opens name (read/write, shared) for records of record_size, read block_records at a time
// (at most 65024 bytes); record_eof tells whether the open failed. The block comes from
// dos_getmem, which ends the run when DOS has none.
void record_open(BufferedFile& file, const BoundedString<64>& name, std::uint16_t block_records,
                 std::uint16_t record_size);
// The next record into destination, or record_eof set when none is left (a short last block
// counts its whole records).
void record_read(BufferedFile& file, void* destination);
// How many records were handed out: the number (from 1) of the record just read.
std::uint16_t record_position(const BufferedFile& file);
void record_close(BufferedFile& file);  // closes and frees; nothing after a failed open
// Alt-M: lists every occupied node (number, status text, caller and city) to caller and sysop,
// paced by more_prompt (after a stop the rest is read but not shown). Nothing without the file.
void node_status();
// On a network board, at most every node_poll_seconds and until one has been shown: looks for
// callers on other nodes asking this node for a chat, and for each shows "(<name>) on node (<n>)
// wants to CHAT with you!", rings and shows DURREQ; then empties type_ahead and sets line_count
// to 2000 so the line editor repaints.
void check_chat_request();
