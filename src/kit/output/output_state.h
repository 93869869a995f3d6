// State of caller output: the line counter, the current output line, the local type-ahead,
// the file-out copy, and the colour codes.
#pragma once

#include <cstdint>

#include "kit/dos/text_file.h"
#include "kit/util/bounded_string.h"

struct OutputState {
    std::int16_t line_count = 0;
    BoundedString<255> current_line;
    BoundedString<128> type_ahead;
    bool file_out_open = false;
    TextFile file_out;
    BoundedString<50> file_out_name;
    bool debug_trace = false;
    TextFile* diag_out = nullptr;  // null: standard output
    bool sysop_keys_enabled = true;

    // Colour codes.
    BoundedString<12> colour_table[9] = {"0", "0;1;31", "0;1;32", "0;1;33", "0;1;34",
                                         "0;1;35", "0;1;36", "0;1;37", "0"};
    BoundedString<30> last_colour;
};
