#pragma once

#include <cstdint>

struct ConsoleState {  // local_screen.cpp, ansi.cpp
    bool direct_video = true;
    std::uint8_t text_rows = 23;
    // The text window (1-based screen columns and rows) and the current attribute.
    std::uint8_t win_left = 1, win_top = 1, win_right = 80, win_bottom = 25;
    std::uint8_t text_attr = 0x07;
    std::uint8_t saved_attr = 0x07;
    // The second half of an extended key: the scan code that the next key read gives.
    bool scan_pending = false;
    std::uint8_t pending_scan = 0;
    // ANSI interpreter.
    bool escape_state = false;
    std::uint8_t params[10] = {};
    std::uint16_t param_count = 0;
    std::uint8_t number = 0;
    bool digits_seen = false;
    std::uint8_t ansi_fg = 7;
    std::uint8_t ansi_bg = 0;
    std::uint8_t saved_col = 1;
    std::uint8_t saved_row = 1;
    bool cursor_moved = false;
    // Attribute remembered by the @X00 colour code.
    std::uint8_t pcb_saved_attr = 0;
};
