// Questions to the caller and the page pause. The values of door.out.line_count, through
// which output loops learn what the caller asked for, are listed with the field
// (output_state.h), where every layer of the kit sees them; the counting is here.
#pragma once

#include <cstdint>

#include "kit/util/bounded_string.h"

// line_count after one more line has been sent. Counting moves the count on within the band
// it is in and never across into the next: lines that nobody paused stop at 999, so they are
// never taken for an answer of No; a No stays a No and an abort already shown is not pending
// again. The non-stop values count up into the page as they always have.
std::int16_t line_count_after_newline(std::int16_t count);

// Answers are read into input_line, upper-cased; words beyond the first stay there for the
// next prompt (command_stack.h). After a lost call the answer is the one character 227.

// "$YELLOW$" + question + " $GREEN$" + hint through out_expand, no new line.
void show_prompt(const BoundedString<80>& question, const BoundedString<80>& hint);
// Reads the answer (get_line, 255 characters) into input_line and upper-cases it; erase > 0
// wipes the prompt line (erase_line), otherwise a new line follows. An answer ending in " NS"
// or ";NS" loses it and sets line_count to non-stop.
void read_answer(std::int16_t erase);
// show_prompt, read_answer wiping the prompt line, the first word translated through the
// DURXMORE table, line_count 1.
void prompt_input(const BoundedString<80>& question, const BoundedString<80>& hint);
// show_prompt, then read_answer that leaves the answer on its line.
void prompt_answer(const BoundedString<80>& question, const BoundedString<80>& hint);
void prompt_optional(const BoundedString<80>& question);  // hint "(Enter)=none? "
// Asks until the answer begins with Y, N or Q or forced_logoff is set; Enter takes the default
// (0 No, 1 Yes; another offers none and asks again). Every answer counts, a valid one too:
// the tenth ends the call ("Excessive Input Errors!", forced_logoff). The input-error count
// is put back afterwards and the first word taken into work_line (next_token).
void prompt_yes_no(const BoundedString<80>& question, std::int16_t default_answer);
// A new line, work_line and input_line emptied, then prompt_input "Press (Enter) to continue:".
void press_enter();
// press_enter when lines were shown since the last pause (line_count 2-999), unless the
// caller is in expert mode or pauses are suppressed.
void pause_if_needed();
// True when the output must stop now: at once when forced_logoff is set or line_count is
// 1000 or more (after the call's time check). Pauses only when the page is full (no
// suppress_more, page length above 5, line_count above it), after fitting line_count to a
// local cursor that an ANSI sequence moved. At "More:" Enter or Y go on, N stops, NS goes
// on non-stop, ? shows DURMORE and F clears the stacked words, and both ask again; any other
// word stops and stays in input_line for the next command prompt. The twentieth pause in a
// row ends the call. input_line, work_line, last_colour and the input-error count are put
// back, and the colour is sent again.
bool more_prompt();
// The next more_prompt pauses: line_count becomes page length + 1.
void force_more();
// Counts one invalid input against limit; when the count reaches it, shows and logs "Excessive
// Input Errors!" and sets forced_logoff (the count is not reset then). A limit below 1 resets
// the count and does nothing else.
void count_input_error(std::int16_t limit);
