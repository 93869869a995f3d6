// Large working buffers taken from DOS memory, not from the heap. Running out is fatal at once.
#pragma once

#include <cstdint>

// Points p at a zero-filled block of at least size bytes (1-65520); on failure writes the two
// "dos_getmem: Can't allocate" lines to the local console and ends the process with 99.
void dos_getmem(std::uint8_t*& p, std::uint16_t size);
void dos_freemem(std::uint8_t*& p);  // nil: nothing
std::int32_t dos_maxavail();          // largest free DOS block in bytes
