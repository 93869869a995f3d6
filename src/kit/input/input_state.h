// State of caller input: the typed line and its words, and the sysop's input file.
#pragma once

#include <cstdint>

#include "kit/dos/dos_state.h"
#include "kit/util/bounded_string.h"

struct InputState {                 // key_wait.cpp, line_editor.cpp, prompts.cpp, command_stack.cpp
    BoundedString<255> input_line;  // the latest prompt's answer; stacked words wait here
    BoundedString<255> work_line;   // the word next_token took; also scratch of several modules
    std::int16_t token_value = 0;   // the digits of work_line as a number
    bool remote_key = false;        // false: the latest key was the sysop's
    TextFile input_file;            // keys the sysop feeds from a file (input_from_file)
    bool input_file_open = false;
    bool carrier_check_running = false;  // check_carrier is on the stack (through out_newline)
    std::int16_t input_error_count = 0;  // invalid inputs counted by count_input_error
};
