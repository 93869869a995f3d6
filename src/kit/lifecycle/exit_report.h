// The end-of-call bookkeeping after a forced logoff.
#pragma once

#include <cstdint>

void exit_report();
void log_call_end(std::int16_t minutes);
