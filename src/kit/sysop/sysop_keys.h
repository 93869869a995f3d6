// The sysop's function keys.
#pragma once

#include <cstdint>

void read_sysop_key();
void sysop_key(std::uint8_t scan_code);
void dos_shell();
void lock_out();
void input_from_file();
