// The questionnaire program's own state (not the kit's).
#pragma once

#include <cstdint>

#include "kit/util/bounded_string.h"
#include "kit/util/heap_string.h"

constexpr int MAX_ANSWERS = 200;
constexpr int MAX_INVALID = 10;
constexpr int FREE_WIDTH = 65;
constexpr int HEADER_LINES = 5;

struct QuizState {
    BoundedString<64> config_line1;
    BoundedString<64> script_file;
    BoundedString<64> answers_file;
    std::int16_t upgrade_level = 0;
    HeapString answer_store[MAX_ANSWERS + 1] = {};  // entries 1..200
    std::int16_t answer_count = 0;
    BoundedString<128> response_template;
    std::int16_t invalid_responses = 0;
};

extern QuizState quiz;
