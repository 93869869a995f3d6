// The single place where the door waits for a key.
#pragma once

#include <cstdint>

std::uint8_t wait_key();
void set_activity_code(char code);
void keyboard_time_expired();
// One look at the call while output waits for a line that has taken nothing for `stalled`
// seconds: from the first such second on, the call's time limit, the sysop's keys and the
// keyboard limit (a line that takes nothing for that long is a caller who is not there) act
// as they do in a key wait. False once the call is over.
bool output_wait_check(std::int32_t stalled);
