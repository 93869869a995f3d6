// State of the text utilities: which multitasker give_up_slice releases its time slice to.
#pragma once

#include <cstdint>

struct UtilState {
    // Time-slice release: 3 until detected, then 0 (int 15h idle), 1 (int FEh) or 2 (none).
    std::uint8_t multitasker_kind = 3;
};
