// A node status file of any content: read record by record in blocks of any size, which must
// hand out every whole record once and in order; listed for the sysop; and looked through for
// chat requests, which must be shown exactly when a record asks this node.
//
// Input: two bytes of this node's number text, one byte choosing the block size, then the file.
#include "kit/sysop/node_status.h"

#include <cstring>

#include "bbs_fuzz_env.h"
#include "kit/util/numbers.h"

namespace {

constexpr std::size_t RECORD = 53;

void check_record_reader(std::string_view file, std::uint16_t block_records)
{
    BufferedFile f;
    record_open(f, "C:\\PCB\\NODES.DAT", block_records, RECORD);
    if (door.sysop.record_eof || f.block_records != block_records) __builtin_trap();
    std::uint8_t record[RECORD];
    std::size_t n = 0;
    for (;;) {
        record_read(f, record);
        if (door.sysop.record_eof) break;
        if (std::memcmp(record, file.data() + n * RECORD, RECORD) != 0) __builtin_trap();
        ++n;
        if (record_position(f) != n) __builtin_trap();
    }
    if (n != file.size() / RECORD) __builtin_trap();
    record_close(f);
}

// Whether some record asks this node for a chat, worked out from the bytes alone.
bool asks_this_node(std::string_view file, std::string_view node_id)
{
    const std::int16_t self = digits_int(BoundedString<128>(node_id));
    for (std::size_t at = 0; at + RECORD <= file.size(); at += RECORD) {
        if (file[at + 2] == ' ') continue;
        if (digits_int(BoundedString<128>(file.substr(at, 2))) == self) return true;
    }
    return false;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    fuzz_env::boot_once();
    fuzz_env::fresh_state();
    if (size < 3) return 0;
    const std::string_view node_id = fuzz_env::bytes(data, 2);
    const auto block_records = static_cast<std::uint16_t>(1 + data[2] % 20);
    const std::string_view file = fuzz_env::bytes(data + 3, size - 3);
    fixtures::write_host_file(fuzz_env::pcb_file("NODES.DAT"), file);

    // A sysop at the console with no pauses: the list and the requests run to their end.
    door.life.mode_letter = 'K';
    door.life.suppress_more = true;
    door.config.network_mode = true;
    door.config.node_poll_seconds = 0;
    savestr(door.config.node_status_path, "C:\\PCB\\NODES.DAT");
    savestr(door.config.node_id, BoundedString<255>(node_id));

    check_record_reader(file, block_records);

    node_status();
    if (door.life.forced_logoff) __builtin_trap();

    check_chat_request();
    const bool asked = asks_this_node(file, node_id);
    if (door.sysop.chat_check_armed == asked) __builtin_trap();
    if (asked && (door.out.line_count != 2000 || !door.out.type_ahead.empty())) __builtin_trap();
    // Shown once per run: a second look finds nothing more to do.
    const std::int16_t count = door.out.line_count;
    check_chat_request();
    if (door.out.line_count != count) __builtin_trap();
    return 0;
}
