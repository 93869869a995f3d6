// The BBS's caller log (62-character lines) and the printer echo.
#pragma once

#include "kit/util/bounded_string.h"

void print_text(const BoundedString<255>& text);
void log_line(const BoundedString<255>& text);
void display_and_log(const BoundedString<128>& text, bool show);
