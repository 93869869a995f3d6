// Several words on one line, taken one at a time.
#pragma once

#include "kit/util/bounded_string.h"

// Removes the first word (cut to 128) and the one separator after it from line.
void split_token(BoundedString<255>& word, BoundedString<255>& line);
void next_token();
void unget_token();
