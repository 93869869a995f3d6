// memory: DOS memory blocks and the program's heap.
//
//   DOS memory ... dos_allocate, dos_free, dos_block, dos_largest_free, set_dos_memory
//   heap ......... heap_alloc, heap_free, heap_maxavail, heap_used, set_heap
//
// DOS memory is a fixed arena of PC_DOS_MEMORY bytes (default DEFAULT_DOS_MEMORY),
// handed out first fit in 16-byte paragraphs. It is address space: a page becomes
// resident memory only when a block that covers it is first handed out. Blocks are named by their segment, which
// is never 0. The arena keeps no block headers inside it, so an arena of 40000 bytes
// has one free block of exactly 2500 paragraphs. It holds at most MAX_DOS_MEMORY bytes
// (segments stay 16-bit). A new block holds whatever was there before, as under DOS
// (a fresh arena is filled with 0xF6), so callers clear what they need cleared.
//
// The heap is real memory (malloc) with accounting over PC_HEAP bytes (default
// DEFAULT_HEAP), so heap warnings and exhaustion can be tested. The model is simple:
// the largest free block is the capacity minus what is in use.
#pragma once

#include <cstddef>
#include <cstdint>

namespace pc {

constexpr std::uint32_t DEFAULT_DOS_MEMORY = 512 * 1024;
constexpr std::uint32_t DEFAULT_HEAP = 256 * 1024;
constexpr std::uint16_t FIRST_SEGMENT = 0x1000;
constexpr std::uint32_t MAX_DOS_MEMORY = (0x10000u - FIRST_SEGMENT) * 16 - 16;

// Function 48h: answers 0 and the block's segment, or 8 (not enough memory) and the
// largest free block in paragraphs.
int dos_allocate(std::uint16_t paragraphs, std::uint16_t& segment, std::uint16_t& largest);
// Function 49h: answers 0, or 9 when segment is not an allocated block.
int dos_free(std::uint16_t segment);
// The first byte of an allocated block (its whole paragraphs are usable), or nullptr.
std::uint8_t* dos_block(std::uint16_t segment);
// The segment of the allocated block whose first byte is `block` (a far pointer's
// segment), or 0 when it is none.
std::uint16_t dos_segment_of(const std::uint8_t* block);
// Largest free block in paragraphs.
std::uint16_t dos_largest_free();
// Makes a new, empty arena of `bytes` (rounded down to whole paragraphs, at most
// MAX_DOS_MEMORY). Blocks of the old arena are gone.
void set_dos_memory(std::uint32_t bytes);

// A block of n bytes, or nullptr when the heap cannot hold n more bytes.
void* heap_alloc(std::size_t n);
// Releases a block of heap_alloc; nullptr does nothing.
void heap_free(void* block);
// Largest free heap block in bytes.
std::size_t heap_maxavail();
std::size_t heap_used();
// Sets the heap capacity in bytes; blocks in use stay and count against it.
void set_heap(std::size_t bytes);

}  // namespace pc
