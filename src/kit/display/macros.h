// Macro substitution in every shown and logged text.
#pragma once

#include "kit/util/bounded_string.h"

// Passes over the macro table; after a substitution the scan may start again, this many times.
constexpr int MAX_MACRO_PASSES = 20;

// Replaces each token of the macro table in text ($FIRST$, @TIMELEFT@, $RED$, @X1F, the
// message slots $2$-$8S$, ...) by its value, up to 10 occurrences per token and pass; values
// are cut to 128 and the text to 255. Tokens that a value of the sysop's configuration brings
// in are expanded on the next pass. The caller's own fields (names, city, phones, the BBS's
// records of the call) and the text slots $2$-$4$ (which come last) go in as text: no token
// is ever found in them or across their edges. @CLS@ becomes the clear-screen sequence
// and sets line_count to 1; $NONSTOP$ (line_count non-stop), @MORE@ (force_more), @WAIT@
// (press_enter: waits for the caller) and @BEEP@ act once however often they occur, and
// their tokens disappear. A text without '$' or '@', or one that
// begins with '{' while the file-out copy runs for a caller with a language, is left as it
// is; unknown tokens and configuration texts never loaded stay in place.
void expand_macros(BoundedString<255>& text);
// Module initialisation (process start): clears the file header record.
void macros_init();
