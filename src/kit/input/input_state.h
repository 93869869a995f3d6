#pragma once

#include <cstdint>

#include "kit/dos/text_file.h"
#include "kit/util/bounded_string.h"

struct InputState {  // key_wait.cpp, line_editor.cpp, prompts.cpp, command_stack.cpp
    BoundedString<255> input_line;
    BoundedString<255> work_line;
    std::int16_t token_value = 0;
    bool remote_key = false;
    TextFile input_file;
    bool input_file_open = false;
};
