// State of the macro module: the message parameter slots.
#pragma once

#include <cstdint>

#include "kit/util/bounded_string.h"

// A module sets the slots its message needs just before it shows or logs the message; they
// keep their values until the next one does.
struct MacroState {                      // macros.cpp: the message parameter slots
    BoundedString<128> param2_text;      // $2$
    BoundedString<128> param3_text;      // $3$
    BoundedString<128> param4_text;      // $4$
    std::uint16_t param5_word = 0;       // $5W$, shown grouped (1,234)
    std::uint16_t param6_word = 0;       // $6W$
    std::int32_t param7_long = 0;        // $7L$
    std::uint8_t param8_single[4] = {};  // $8S$: an MBF single, shown as a whole number
    std::uint8_t file_header[128] = {};  // cleared at start-up
};
