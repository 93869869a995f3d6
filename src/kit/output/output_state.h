// State of caller output: the line counter, the current output line, the local type-ahead,
// the file-out copy, and the colour codes.
#pragma once

#include <cstdint>

#include "kit/dos/dos_state.h"
#include "kit/util/bounded_string.h"

// door.out.line_count, the lines sent since the last pause, doubles as the channel through
// which output loops learn what the caller asked for:
//   1                   a page has just begun (every prompt, the line editor, display files)
//   2 .. page_length    lines sent since then (out_newline adds 1)
//   page_length + 1     pause at the next more_prompt (force_more)
//   1000 .. 1999        the caller answered No at a pause: more_prompt stops at once, until
//                       next_token takes the next command word
//   2000 and more       output was aborted: the line editor repaints its prompt, wait_key
//                       answers Ctrl-K, more_prompt stops
//   more than 3000      the line editor repaints before it starts
//   more than 8000      an abort is pending: the next out_raw shows "^K" and sets 2000
//   -30000              non-stop (NS): no pause for the next 30000 lines
//   -10000              no pause while the exit report runs
// The values of the table, each named once. A band runs from its value to the next one; how
// a newline moves the count on is line_count_after_newline (prompts.h).
constexpr std::int16_t LINE_COUNT_PAGE_START = 1;
constexpr std::int16_t LINE_COUNT_STOPPED = 1000;           // a No at a pause
constexpr std::int16_t LINE_COUNT_ABORTED = 2000;           // an abort shown, or a break-in
constexpr std::int16_t LINE_COUNT_REPAINT_ON_ENTRY = 3000;  // more than this
constexpr std::int16_t LINE_COUNT_ABORT_PENDING = 8000;     // more than this
constexpr std::int16_t LINE_COUNT_CANCELLED = 9000;         // what cancel_output sets
constexpr std::int16_t LINE_COUNT_EXIT_REPORT = -10000;
constexpr std::int16_t LINE_COUNT_NON_STOP = -30000;

struct OutputState {  // output_core.cpp, colour.cpp
    // Lines sent since the last pause (out_newline counts each), and the paging and abort markers
    // of the table above.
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
    TextFile* diag_out = nullptr;  // diagnostics, traces; null: standard output
    // An extended local key goes to the sysop keys; off, it joins type_ahead as 0 + scan code.
    bool sysop_keys_enabled = true;

    // Colour codes: SGR parameters of colours 0-8 (0, the default colour, is replaced from
    // PCBOARD.DAT), and the latest sequence sgr made.
    BoundedString<12> colour_table[9] = {"0",      "0;1;31", "0;1;32", "0;1;33", "0;1;34",
                                         "0;1;35", "0;1;36", "0;1;37", "0"};
    BoundedString<30> last_colour;
};
