// node_status: a record of the BBS's node status file, 53 bytes for each node: what the node
// is doing and who is on it. Texts are blank-padded.
#pragma once

#include <cstddef>

#include "formats/field.h"

namespace formats::node_status {

constexpr std::size_t RECORD_SIZE = 53;

// The first byte is the node's status letter; the same two bytes, read as a number, are the
// node to which a caller's chat request goes.
constexpr Field STATUS_LETTER{"status_letter", 0, 1, Kind::TEXT};
constexpr Field CHAT_NODE{"chat_node", 0, 2, Kind::TEXT};
constexpr Field NODE_NUMBER{"node_number", 2, 2, Kind::TEXT};  // a blank first character: an empty slot
constexpr Field CALLER_NAME{"caller_name", 4, 25, Kind::TEXT};
constexpr Field CALLER_CITY{"caller_city", 29, 24, Kind::TEXT};

// Every field above but the status letter, which is the first byte of CHAT_NODE, in the order
// of the record.
constexpr Field FIELDS[] = {CHAT_NODE, NODE_NUMBER, CALLER_NAME, CALLER_CITY};

}  // namespace formats::node_status
