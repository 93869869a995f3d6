// Heap strings: a BoundedString copied into a heap block of exactly its length + 1 bytes
// (the length byte, then the characters). A null reference stands for no string at all, which
// is not the same as an empty one: a configuration text that was never loaded is null.
#pragma once

#include <cstdint>
#include <string_view>

#include "kit/util/bounded_string.h"

// The length byte at [0], the characters after it; null: no string.
using HeapString = std::uint8_t*;

// Releases the old string, then stores a copy of s. When the largest free heap block is under
// length + 100 bytes it first writes "out of heap, savestr: [s]" to diag_out and still tries;
// an allocation that fails is runtime error 203 (the fatal path, no return).
void savestr(HeapString& ref, const BoundedString<255>& s);
// savestr of the current string followed by s, cut to 255.
void append_str(HeapString& ref, const BoundedString<128>& s);
// Releases the string's length + 1 bytes and makes the reference null; null does nothing.
void free_str(HeapString& ref);

// Reading a heap string: the characters (empty for null), and whether there is one.
inline std::string_view heap_view(HeapString ref)
{
    return ref ? std::string_view(reinterpret_cast<const char*>(ref + 1), ref[0]) : std::string_view();
}
inline BoundedString<255> heap_str(HeapString ref) { return BoundedString<255>(heap_view(ref)); }
