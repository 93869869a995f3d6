// The questionnaire program's own state (not the kit's).
#pragma once

#include <cstdint>

#include "kit/util/bounded_string.h"
#include "kit/util/heap_string.h"

constexpr int MAX_ANSWERS = 200;  // questions beyond the 200th answer are skipped
constexpr int MAX_INVALID = 10;   // the tenth invalid answer of the run aborts the script
constexpr int FREE_WIDTH = 65;    // the answer length of a question without template
constexpr int HEADER_LINES = 5;

struct QuizState {
    BoundedString<64> config_line1;  // the driver line, which only the kit uses
    BoundedString<64> script_file;
    BoundedString<64> answers_file;
    std::int16_t upgrade_level = 0;                 // the level a completed questionnaire earns
    HeapString answer_store[MAX_ANSWERS + 1] = {};  // entries 1..200
    std::int16_t answer_count = 0;
    BoundedString<128> response_template;  // the template line ("\...") for the next question
    std::int16_t invalid_responses = 0;    // in the whole run; never reset
    // The questionnaire's outcome: true while it is valid (set as it starts), false once the
    // caller declines, aborts or is logged off, or when nothing was answered. After the run,
    // whether it was completed: the answers are written and the upgrade made only then. The
    // kit's opens report through door.life.ok_flag and never touch it.
    bool completed = false;
};

extern QuizState quiz;
