// State of caller output: the line counter, the current output line, the local type-ahead,
// the file-out copy, and the colour codes.
#pragma once

#include <cstdint>

#include "kit/dos/text_file.h"
#include "kit/util/bounded_string.h"

struct OutputState {  // output_core.cpp, colour.cpp
    // Lines sent since the last pause (out_newline counts each), and the paging and abort markers
    // whose values prompts.h lists.
    std::int16_t line_count = 0;
    // What was sent since the latest text that began with CR (erase_line, the line editor).
    BoundedString<255> current_line;
    // Keys the sysop typed while output ran; wait_key takes them before any other input.
    BoundedString<128> type_ahead;
    bool file_out_open = false;
    TextFile file_out;                // the copy of everything sent to the caller
    BoundedString<50> file_out_name;  // set by build_door_file_names
    // DOS-call tracing to diag_out: DURDEBUG=ON at start, then on while the copy is open.
    bool debug_trace = false;
    TextFile* diag_out = nullptr;     // diagnostics, traces; null: standard output
    // An extended local key goes to the sysop keys; off, it joins type_ahead as 0 + scan code.
    bool sysop_keys_enabled = true;

    // Colour codes: SGR parameters of colours 0-8 (0, the default colour, is replaced from
    // PCBOARD.DAT), and the latest sequence sgr made.
    BoundedString<12> colour_table[9] = {"0", "0;1;31", "0;1;32", "0;1;33", "0;1;34",
                                         "0;1;35", "0;1;36", "0;1;37", "0"};
    BoundedString<30> last_colour;
};
