// memory: the DOS memory arena and the heap accounting.
//
// The arena is address space, mapped but touched only as blocks are handed out, so a door
// that uses little of its DOS memory costs little resident memory; the allocated blocks
// are a map from segment to size in paragraphs, kept in address order, so first fit and
// the largest free block are one walk over the gaps between blocks.
#include "pc/memory.h"

#include <sys/mman.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <map>

namespace pc {

namespace {

constexpr std::uint8_t FRESH_ARENA_FILL = 0xF6;

std::uint8_t* arena = nullptr;
std::size_t arena_size = 0;
// Bytes below this have been handed out before and hold what was left there; the rest
// is still fresh (and untouched).
std::size_t fresh_from = 0;
std::map<std::uint16_t, std::uint16_t> blocks;  // segment -> paragraphs
bool arena_ready = false;

std::uint32_t arena_paragraphs() { return static_cast<std::uint32_t>(arena_size / 16); }

// The first use of fresh memory: it reads as a fresh arena does.
void touch(std::size_t from, std::size_t to)
{
    if (to <= fresh_from) return;
    std::size_t start = std::max(from, fresh_from);
    std::memset(arena + start, FRESH_ARENA_FILL, to - start);
    fresh_from = to;
}

void ensure_arena()
{
    if (!arena_ready) set_dos_memory(DEFAULT_DOS_MEMORY);
}

// Walks the free gaps in address order; `visit(start paragraph, length)` answers true
// to stop.
template <typename Visit>
void each_gap(Visit visit)
{
    std::uint32_t at = 0;
    for (const auto& [segment, paragraphs] : blocks) {
        std::uint32_t start = segment - FIRST_SEGMENT;
        if (start > at && visit(at, start - at)) return;
        at = start + paragraphs;
    }
    if (arena_paragraphs() > at) visit(at, arena_paragraphs() - at);
}

// Heap blocks carry their size in front, so heap_free needs only the pointer.
struct alignas(16) HeapHeader {
    std::size_t size;
};

std::size_t heap_capacity = DEFAULT_HEAP;
std::size_t heap_in_use = 0;

}  // namespace

int dos_allocate(std::uint16_t paragraphs, std::uint16_t& segment, std::uint16_t& largest)
{
    ensure_arena();
    std::uint32_t wanted = std::max<std::uint32_t>(paragraphs, 1);
    std::uint32_t found = 0;
    bool ok = false;
    std::uint32_t biggest = 0;
    each_gap([&](std::uint32_t start, std::uint32_t length) {
        biggest = std::max(biggest, length);
        if (length >= wanted) {
            found = start;
            ok = true;
            return true;
        }
        return false;
    });
    if (!ok) {
        segment = 0;
        largest = static_cast<std::uint16_t>(biggest);
        return 8;
    }
    segment = static_cast<std::uint16_t>(FIRST_SEGMENT + found);
    blocks[segment] = static_cast<std::uint16_t>(wanted);
    touch(static_cast<std::size_t>(found) * 16, static_cast<std::size_t>(found + wanted) * 16);
    largest = dos_largest_free();
    return 0;
}

int dos_free(std::uint16_t segment)
{
    auto it = blocks.find(segment);
    if (it == blocks.end()) return 9;
    blocks.erase(it);
    return 0;
}

std::uint8_t* dos_block(std::uint16_t segment)
{
    if (blocks.find(segment) == blocks.end()) return nullptr;
    return arena + static_cast<std::size_t>(segment - FIRST_SEGMENT) * 16;
}

std::uint16_t dos_segment_of(const std::uint8_t* block)
{
    if (!block || !arena) return 0;
    auto at = reinterpret_cast<std::uintptr_t>(block);
    auto base = reinterpret_cast<std::uintptr_t>(arena);
    if (at < base) return 0;
    std::size_t offset = at - base;
    if (offset % 16 != 0 || offset >= arena_size) return 0;
    auto segment = static_cast<std::uint16_t>(FIRST_SEGMENT + offset / 16);
    return blocks.find(segment) == blocks.end() ? 0 : segment;
}

std::uint16_t dos_largest_free()
{
    ensure_arena();
    std::uint32_t biggest = 0;
    each_gap([&](std::uint32_t, std::uint32_t length) {
        biggest = std::max(biggest, length);
        return false;
    });
    return static_cast<std::uint16_t>(biggest);
}

void set_dos_memory(std::uint32_t bytes)
{
    bytes = std::min(bytes, MAX_DOS_MEMORY) / 16 * 16;
    if (arena) munmap(arena, arena_size);
    arena = nullptr;
    arena_size = 0;
    fresh_from = 0;
    if (bytes > 0) {
        void* mapped = mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
        if (mapped != MAP_FAILED) {
            arena = static_cast<std::uint8_t*>(mapped);
            arena_size = bytes;
        }
    }
    blocks.clear();
    arena_ready = true;
}

void* heap_alloc(std::size_t n)
{
    if (heap_in_use > heap_capacity || n > heap_capacity - heap_in_use) return nullptr;
    void* raw = std::malloc(sizeof(HeapHeader) + n);
    if (!raw) return nullptr;
    static_cast<HeapHeader*>(raw)->size = n;
    heap_in_use += n;
    return static_cast<char*>(raw) + sizeof(HeapHeader);
}

void heap_free(void* block)
{
    if (!block) return;
    void* raw = static_cast<char*>(block) - sizeof(HeapHeader);
    heap_in_use -= static_cast<HeapHeader*>(raw)->size;
    std::free(raw);
}

std::size_t heap_maxavail() { return heap_in_use >= heap_capacity ? 0 : heap_capacity - heap_in_use; }

std::size_t heap_used() { return heap_in_use; }

void set_heap(std::size_t bytes) { heap_capacity = bytes; }

}  // namespace pc
