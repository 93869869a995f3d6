// The node status file: one 53-byte record per node, kept by the BBS. The door only reads it,
// front to back, in blocks of records, for the sysop's node list and for chat requests that
// callers on other nodes send to this one.
#include "kit/sysop/node_status.h"

#include <algorithm>
#include <cstring>

#include "formats/field.h"
#include "formats/node_status.h"
#include "kit/display/display_file.h"
#include "kit/door_state.h"
#include "kit/dos/dos_files.h"
#include "kit/dos/memory_blocks.h"
#include "kit/input/prompts.h"
#include "kit/output/colour.h"
#include "kit/output/output_core.h"
#include "kit/util/dates.h"
#include "kit/util/numbers.h"
#include "kit/util/strings.h"

namespace {

constexpr std::uint16_t NODE_BLOCK_RECORDS = 20;

// The record's fields, from its layout (formats/node_status.h).
constexpr std::uint16_t NODE_RECORD_SIZE = formats::node_status::RECORD_SIZE;
constexpr formats::Field NODE_STATUS_LETTER = formats::node_status::STATUS_LETTER;
constexpr formats::Field NODE_CHAT_NODE = formats::node_status::CHAT_NODE;
constexpr formats::Field NODE_NUMBER_TEXT = formats::node_status::NODE_NUMBER;
constexpr formats::Field NODE_CALLER_NAME = formats::node_status::CALLER_NAME;
constexpr formats::Field NODE_CALLER_CITY = formats::node_status::CALLER_CITY;

using NodeRecord = std::uint8_t[NODE_RECORD_SIZE];

struct NodeStatusText {
    char letter;
    const char* text;
};
constexpr NodeStatusText NODE_STATUS_TEXTS[] = {
    {' ', "No Caller this Node"}, {'A', "Available for Chat"}, {'D', "Out of Code in Door"},
    {'L', "Auto Logoff Pending"}, {'R', "Chat Request Sent"},  {'U', "Unavailable for Chat"},
    {'T', "Transferring a File"}, {'E', "Entering a Message"}, {'G', "Chatting with Group"},
    {'X', "Drop to DOS Pending"},
};

const char* status_text(char letter)
{
    for (const auto& entry : NODE_STATUS_TEXTS)
        if (entry.letter == letter) return entry.text;
    return "Chatting with Node ";
}

// A fixed-width, blank-padded text field with its trailing blanks (and controls) removed.
BoundedString<128> trimmed_field(const NodeRecord& record, const formats::Field& f)
{
    BoundedString<128> s(formats::text_at(record, f));
    trim_right(s);
    return s;
}

bool empty_slot(const NodeRecord& record) { return formats::char_at(record, NODE_NUMBER_TEXT) == ' '; }

}  // namespace

void record_open(BufferedFile& file, const BoundedString<64>& name, std::uint16_t block_records,
                 std::uint16_t record_size)
{
    file.name = name;
    file.record_size = record_size;
    file.handle = dos_open(file.name, 2);
    file.block_records = std::min<std::uint16_t>(block_records, static_cast<std::uint16_t>(65024 / record_size));
    file.first = 0;
    file.next = 0;
    file.count = 0;
    door.sysop.record_eof = file.handle == -1;
    file.block = nullptr;
    if (file.handle != -1) dos_getmem(file.block, static_cast<std::uint16_t>(file.block_records * record_size));
}

void record_read(BufferedFile& file, void* destination)
{
    if (file.next >= file.count) {
        file.first = static_cast<std::uint16_t>(file.first + file.count);
        file.next = 0;
        std::int32_t got = dos_read(file.handle, file.block,
                                    static_cast<std::uint16_t>(file.block_records * file.record_size));
        // A short last block counts as many whole records as it holds.
        file.count = got > 0 ? static_cast<std::uint16_t>(got / file.record_size) : 0;
        if (file.count == 0) {
            door.sysop.record_eof = true;
            return;
        }
    }
    door.sysop.record_eof = false;
    std::memcpy(destination, file.block + static_cast<std::size_t>(file.next) * file.record_size, file.record_size);
    ++file.next;
}

std::uint16_t record_position(const BufferedFile& file) { return static_cast<std::uint16_t>(file.first + file.next); }

void record_close(BufferedFile& file)
{
    if (!file.block) return;
    if (file.handle != -1) dos_close(file.handle);
    dos_freemem(file.block);
}

void node_status()
{
    BufferedFile file;
    record_open(file, heap_str(door.config.node_status_path), NODE_BLOCK_RECORDS, NODE_RECORD_SIZE);
    if (door.sysop.record_eof) return;

    out_newline();
    out_expand_line("Node          Status                     Caller");
    out_line("----   ---------------------   -------------------------");

    NodeRecord record;
    for (;;) {
        record_read(file, record);
        if (door.sysop.record_eof) break;
        if (empty_slot(record)) continue;
        // Stopped at a pause: the rest is still read, but not shown.
        if (more_prompt()) continue;

        door.macro.param2_text = formats::text_at(record, NODE_NUMBER_TEXT);
        out_expand("$RED$ $2$    ");
        out_expand(BoundedString<255>("$GREEN$") +
                   pad_to(status_text(formats::char_at(record, NODE_STATUS_LETTER)), 21).view());
        door.macro.param3_text = trimmed_field(record, NODE_CALLER_NAME);
        out_expand("   $CYAN$$3$");
        if (formats::char_at(record, NODE_CALLER_CITY) != ' ')
            out_text(BoundedString<255>(" - ") + trimmed_field(record, NODE_CALLER_CITY).view());
        clear_eol();
        out_newline();
    }
    record_close(file);
}

void check_chat_request()
{
    if (!door.config.network_mode || !door.sysop.chat_check_armed) return;

    std::int32_t now = seconds_now();
    if (now < door.sysop.last_chat_check) now += 86400;  // midnight has passed
    if (door.sysop.last_chat_check + door.config.node_poll_seconds > now) return;
    door.sysop.last_chat_check = now;

    BufferedFile file;
    record_open(file, heap_str(door.config.node_status_path), NODE_BLOCK_RECORDS, NODE_RECORD_SIZE);
    if (door.sysop.record_eof) return;

    std::int16_t this_node = digits_int(heap_str(door.config.node_id));
    NodeRecord record;
    for (;;) {
        record_read(file, record);
        if (door.sysop.record_eof) break;
        if (empty_slot(record)) continue;
        BoundedString<128> target(formats::text_at(record, NODE_CHAT_NODE));
        if (digits_int(target) != this_node) continue;

        // Disarmed before anything is shown: the request file's own More prompt reads a line,
        // and every line read checks again, which must not show the same request once more.
        // The rest of this check still shows every request it finds.
        door.sysop.chat_check_armed = false;
        erase_line(0);
        door.macro.param3_text = trimmed_field(record, NODE_CALLER_NAME);
        door.macro.param5_word = record_position(file);
        out_expand("$RED$($3$) on node ($5W$) wants to CHAT with you!");
        out_bell();
        out_newline();
        show_file("DURREQ");
        door.out.type_ahead.clear();
        door.out.line_count = LINE_COUNT_ABORTED;  // the input in progress repaints
    }
    record_close(file);
}
