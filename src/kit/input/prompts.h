// Questions to the caller and the page pause; owner of the meaning of line_count.
//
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
#pragma once

#include <cstdint>

#include "kit/util/bounded_string.h"

constexpr std::int16_t LINE_COUNT_STOPPED = 1000;
constexpr std::int16_t LINE_COUNT_ABORTED = 2000;
constexpr std::int16_t LINE_COUNT_ABORT_PENDING = 8000;  // more than this
constexpr std::int16_t LINE_COUNT_NON_STOP = -30000;

// line_count after one more line has been sent. Counting moves the count on within the band
// it is in and never across into the next: lines that nobody paused stop at 999, so they are
// never taken for an answer of No; a No stays a No and an abort already shown is not pending
// again. The non-stop values count up into the page as they always have.
std::int16_t line_count_after_newline(std::int16_t count);

void show_prompt(const BoundedString<80>& question, const BoundedString<80>& hint);
void read_answer(std::int16_t erase);
void prompt_input(const BoundedString<80>& question, const BoundedString<80>& hint);
void prompt_answer(const BoundedString<80>& question, const BoundedString<80>& hint);
void prompt_optional(const BoundedString<80>& question);
void prompt_yes_no(const BoundedString<80>& question, std::int16_t default_answer);
void press_enter();
void pause_if_needed();
// True when the output must stop now.
bool more_prompt();
void force_more();
