// The node status file: the sysop's node list and chat requests from other nodes.
#pragma once

#include <cstdint>

#include "kit/util/bounded_string.h"

struct BufferedFile {
    BoundedString<64> name;
    std::int16_t handle = -1;
    std::uint16_t block_records = 0;
    std::uint16_t record_size = 0;
    std::uint8_t* block = nullptr;
    std::uint16_t first = 0;
    std::uint16_t next = 0;
    std::uint16_t count = 0;
};

void record_open(BufferedFile& file, const BoundedString<64>& name, std::uint16_t block_records, std::uint16_t record_size);
void record_read(BufferedFile& file, void* destination);
std::uint16_t record_position(const BufferedFile& file);
void record_close(BufferedFile& file);
void node_status();
void check_chat_request();
