#pragma once

#include <cstdint>

#include "kit/util/bounded_string.h"

struct MacroState {  // macros.cpp: the message parameter slots
    BoundedString<128> param2_text;
    BoundedString<128> param3_text;
    BoundedString<128> param4_text;
    std::uint16_t param5_word = 0;
    std::uint16_t param6_word = 0;
    std::int32_t param7_long = 0;
    std::uint8_t param8_single[4] = {};
    std::uint8_t file_header[128] = {};  // cleared at start-up
};
