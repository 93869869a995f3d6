// The two status rows at the bottom of the sysop's screen.
#pragma once

#include <cstdint>

void draw_status_line(std::uint8_t page);
void open_status_line();
void close_status_line();
