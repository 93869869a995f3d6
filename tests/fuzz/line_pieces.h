// For the fuzz targets of the line layers: what a layer hands the UART when the UART reads it
// with little room each time, as its FIFO does (1 to 16 bytes a read, drawn from the seed),
// until the scripted host behind it has nothing more. Aborts when a read gives more than its
// room.
#pragma once

#include <cstdint>
#include <cstdlib>
#include <string>

#include "pc/line.h"

namespace fuzz {

inline std::string receive_in_pieces(pc::Line& line, const pc::ScriptedLine& host, unsigned& seed)
{
    std::string received;
    for (int reads = 0; host.pending_input() > 0 && reads < 100000; ++reads) {
        seed = seed * 1103515245u + 12345u;
        std::uint8_t got[16], errors[16];
        std::size_t room = 1 + (seed >> 16) % sizeof got;
        std::size_t n = line.receive(got, errors, room);
        if (n > room) std::abort();
        received.append(reinterpret_cast<const char*>(got), n);
    }
    return received;
}

}  // namespace fuzz
