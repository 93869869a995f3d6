// Macro substitution in every shown and logged text.
#pragma once

#include "kit/util/bounded_string.h"

constexpr int MAX_MACRO_PASSES = 20;

void expand_macros(BoundedString<255>& text);
// Module initialisation (process start): clears the file header record.
void macros_init();
