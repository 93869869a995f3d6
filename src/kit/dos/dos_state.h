// State of the DOS-call layer and the fatal path.
#pragma once

#include <cstdint>

#include "kit/util/bounded_string.h"

struct DosState {  // dos_files.cpp
    std::int16_t retry_count = 5;
    BoundedString<64> dos_file_name;
    BoundedString<64> handle_names[9];  // handles 2 to 10
    std::uint16_t last_dos_error = 0;
    bool short_write = false;
    std::int32_t dos_position = 0;  // position left by the latest seek
};

using ExitHandler = void (*)();

struct FatalState {  // fatal.cpp
    ExitHandler previous_exit_handler = nullptr;
    std::int16_t input_error_count = 0;
};
