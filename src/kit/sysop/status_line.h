// The two status rows at the bottom of the sysop's screen.
#pragma once

#include <cstdint>

// Draws page 0 (the call), 1 (key help), 2 (conference areas; page 2 again in a row moves on
// 70 conferences) or 3 (the caller's record, the password as asterisks) on the two rows below
// the text window, on the local screen only, and puts the cursor and attribute back. With the local display off it
// clears the screen instead. Runs the carrier check first (which may set forced_logoff).
void draw_status_line(std::uint8_t page);
// Start-up: scrolls text out of the status rows, limits the text window to the rows above
// them and draws page 0.
void open_status_line();
// Shutdown: the full window again, both status rows cleared, the cursor at the start of the
// last text row.
void close_status_line();
