// The single place where the door waits for a key.
#pragma once

#include <cstdint>

std::uint8_t wait_key();
void set_activity_code(char code);
void keyboard_time_expired();
