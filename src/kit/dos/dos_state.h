// State of the DOS-call layer and the fatal path.
#pragma once

#include <cstdint>

#include "kit/util/bounded_string.h"

struct DosState {  // dos_files.cpp
    std::int16_t retry_count = 5;       // attempts of dos_open and dos_read (RETRY_COUNT)
    BoundedString<64> dos_file_name;    // the latest name given to a call or to assign_text
    BoundedString<64> handle_names[9];  // handles 2 to 10: the name each was opened under
    std::uint16_t last_dos_error = 0;   // DOS error code of the latest call, 0 for success
    bool short_write = false;           // the latest write wrote fewer bytes than asked
    std::int32_t dos_position = 0;      // position left by the latest seek, -1 after a failure
};

using ExitHandler = void (*)();

struct FatalState {  // fatal.cpp
    // The exit chain of the machine takes each procedure off before running it, which does what
    // putting the previous handler back did; nothing is chained by hand, so this stays null.
    ExitHandler previous_exit_handler = nullptr;
    bool exit_handler_installed = false;  // the kit's exit handler is still on the exit chain
    // The run-time error address, as the language runtime keeps it: set by a run-time error,
    // read and cleared by the kit's exit handler.
    bool error_addr_set = false;
    std::uint16_t error_code = 0;
    std::uint16_t error_segment = 0;
    std::uint16_t error_offset = 0;
    bool in_fatal_exit = false;  // a second fatal error on the way out ends the run at once
    std::int32_t exit_started_ms = 0;  // ms_now() when the fatal path began: its waits end 15 s on
};
