// State of the utilities: which multitasker give_up_slice (dates.h) releases the time slice to.
#pragma once

#include <cstdint>

// The multitasker that give_up_slice gives its time slice to, detected at the first release.
enum MultitaskerKind : std::uint8_t {
    MULTITASKER_INT15 = 0,         // the interrupt 15h idle call
    MULTITASKER_INT_FE = 1,        // interrupt FEh
    MULTITASKER_NONE = 2,          // nothing to give the slice to
    MULTITASKER_NOT_DETECTED = 3,  // not looked for yet
};

// The utilities' one piece of state (door.util).
struct UtilState {
    std::uint8_t multitasker_kind = MULTITASKER_NOT_DETECTED;
};
