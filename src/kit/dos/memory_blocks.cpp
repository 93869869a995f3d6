// Large buffers from DOS memory, in whole 16-byte paragraphs. Running out is not a fatal error
// of the usual kind: it is told on the local console only and ends the run at once.
#include "kit/dos/memory_blocks.h"

#include <cstring>
#include <string>

#include "kit/dos/text_file.h"
#include "pc/host_report.h"
#include "pc/memory.h"
#include "pc/process.h"

namespace {

constexpr std::uint32_t PARAGRAPH = 16;

[[noreturn]] void out_of_memory(std::uint16_t size, std::uint16_t largest_paragraphs)
{
    std::uint32_t largest = static_cast<std::uint32_t>(largest_paragraphs) * PARAGRAPH;
    std::string first = "dos_getmem: Can't allocate " + std::to_string(size) + " bytes.";
    std::string second = "Largest available block is " + std::to_string(largest) + " bytes.";
    text_writeln(std_output);
    text_writeln(std_output, first);
    text_write(std_output, second);
    text_flush(std_output);
    pc::note_fatal_error(first + " " + second, "");
    pc::terminate(pc::EXIT_FATAL);
}

}  // namespace

void dos_getmem(std::uint8_t*& p, std::uint16_t size)
{
    auto paragraphs = static_cast<std::uint16_t>((static_cast<std::uint32_t>(size) + PARAGRAPH - 1) / PARAGRAPH);
    std::uint16_t segment = 0;
    std::uint16_t largest = 0;
    if (pc::dos_allocate(paragraphs, segment, largest) != 0) out_of_memory(size, largest);
    p = pc::dos_block(segment);
    std::memset(p, 0, size);
}

void dos_freemem(std::uint8_t*& p)
{
    if (!p) return;
    pc::dos_free(pc::dos_segment_of(p));
    p = nullptr;
}

// Asking for 65535 paragraphs always fails, and the refusal says how much there is.
std::int32_t dos_maxavail()
{
    std::uint16_t segment = 0;
    std::uint16_t largest = 0;
    if (pc::dos_allocate(0xFFFF, segment, largest) == 0) {
        pc::dos_free(segment);
        return 0xFFFF * static_cast<std::int32_t>(PARAGRAPH);
    }
    return static_cast<std::int32_t>(largest) * static_cast<std::int32_t>(PARAGRAPH);
}
