// Large working buffers taken from DOS memory, not from the heap. Running out is fatal at once.
#pragma once

#include <cstdint>

// Points p at a zero-filled block of at least size bytes (1-65520), in whole 16-byte
// paragraphs. When DOS refuses, writes "dos_getmem: Can't allocate <size> bytes." and "Largest
// available block is <n> bytes." to the local console only (no "$door.err", nothing to the
// caller, nothing written back) and ends the process with 99.
void dos_getmem(std::uint8_t*& p, std::uint16_t size);
void dos_freemem(std::uint8_t*& p);  // releases the block and makes p null; null: nothing
std::int32_t dos_maxavail();         // largest free DOS block in bytes
