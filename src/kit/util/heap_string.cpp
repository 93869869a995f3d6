// Heap strings over the program heap. A string takes exactly its length + 1 bytes, so the
// answers of a long questionnaire fit a small heap; the warning when the heap runs low comes
// before the store, which is still tried.
#include "kit/util/heap_string.h"

#include <cstring>
#include <string>

#include "kit/util/reporting.h"
#include "pc/memory.h"
#include "pc/process.h"

namespace {

constexpr std::size_t LOW_HEAP_MARGIN = 100;

}  // namespace

void savestr(HeapString& ref, const BoundedString<255>& s)
{
    free_str(ref);
    if (pc::heap_maxavail() < s.length() + LOW_HEAP_MARGIN) {
        std::string line("out of heap, savestr: [");
        line.append(s.view());
        line.append("]");
        diagnostic_line(line);
    }
    auto* block = static_cast<std::uint8_t*>(pc::heap_alloc(s.length() + 1));
    if (!block) runtime_error(pc::RUNTIME_HEAP_OVERFLOW);
    block[0] = static_cast<std::uint8_t>(s.length());
    std::memcpy(block + 1, s.data(), s.length());
    ref = block;
}

void append_str(HeapString& ref, const BoundedString<128>& s)
{
    BoundedString<255> joined(heap_view(ref));
    joined += s;
    savestr(ref, joined);
}

void free_str(HeapString& ref)
{
    if (!ref) return;
    pc::heap_free(ref);
    ref = nullptr;
}
