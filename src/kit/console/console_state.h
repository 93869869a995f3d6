// State of the local console: the window, the attribute, the pending scan code and the ANSI
// interpreter.
#pragma once

#include <cstdint>

struct ConsoleState {             // local_screen.cpp, ansi.cpp
    bool direct_video = true;     // write cells into video memory; false: through the BIOS
    std::uint8_t text_rows = 23;  // rows of caller text; the two status rows lie below them
    // The text window (1-based screen columns and rows) and the current attribute.
    std::uint8_t win_left = 1, win_top = 1, win_right = 80, win_bottom = 25;
    std::uint8_t text_attr = 0x07;
    std::uint8_t saved_attr = 0x07;  // save_text_attr / restore_text_attr
    // The second half of an extended key: the scan code that the next key read gives.
    bool scan_pending = false;
    std::uint8_t pending_scan = 0;
    // ANSI interpreter.
    bool escape_state = false;  // a sequence has begun and not ended (it may go on next write)
    std::uint8_t params[10] = {};
    std::uint16_t param_count = 0;
    std::uint8_t number = 0;  // the number being read, kept to 8 bits
    bool digits_seen = false;
    std::uint8_t ansi_fg = 7;  // PC colour numbers 0-7 of the ANSI colours
    std::uint8_t ansi_bg = 0;
    std::uint8_t saved_col = 1;  // ESC [ s
    std::uint8_t saved_row = 1;
    bool cursor_moved = false;  // a sequence positioned the cursor (the More prompt follows it)
    // Attribute remembered by the @X00 colour code.
    std::uint8_t pcb_saved_attr = 0;
};
