// Several words on one line, taken one at a time.
#pragma once

#include "kit/util/bounded_string.h"
#include "kit/util/strings.h"  // split_token, which takes the words apart

// The next word of input_line into work_line (every byte beyond it 0) and its digits into
// token_value; ends the stop a No at a page pause asked for (line_count 1000-1999 becomes 1).
void next_token();
// Puts work_line back in front of input_line with one blank between (nothing when it is
// empty), then trims input_line's end.
void unget_token();
