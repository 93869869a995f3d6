// DOS memory blocks: whole paragraphs, zero-filled, released once, and the out-of-memory end.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <string>

#include "dos_fixture.h"
#include "kit/dos/memory_blocks.h"
#include "pc/memory.h"

namespace {

class MemoryBlocks : public dos_test::Machine {};

TEST_F(MemoryBlocks, BlocksAreWholeParagraphsAndZeroFilled)
{
    pc::set_dos_memory(64 * 1024);
    std::uint16_t free_at_start = pc::dos_largest_free();
    std::uint8_t* reader = nullptr;
    dos_getmem(reader, 8704);
    ASSERT_NE(reader, nullptr);
    EXPECT_EQ(pc::dos_largest_free(), free_at_start - 544);
    EXPECT_TRUE(std::all_of(reader, reader + 8704, [](std::uint8_t b) { return b == 0; }));

    std::uint8_t* tiny = nullptr;
    dos_getmem(tiny, 1);
    EXPECT_EQ(pc::dos_largest_free(), free_at_start - 545);
    EXPECT_EQ(dos_maxavail(), (free_at_start - 545) * 16);

    dos_freemem(reader);
    EXPECT_EQ(reader, nullptr);
    dos_freemem(reader);  // nil: nothing, and the other block stays
    EXPECT_NE(pc::dos_segment_of(tiny), 0);
    dos_freemem(tiny);
    EXPECT_EQ(pc::dos_largest_free(), free_at_start);
    EXPECT_EQ(dos_maxavail(), free_at_start * 16);
}

// The local console goes to a host file here, so that what a dying child showed stays.
std::string console_file;
std::int16_t console_to_file(TextFile& f)
{
    std::ofstream(console_file, std::ios::binary | std::ios::app)
        .write(reinterpret_cast<const char*>(text_buffer(f)), f.buf_pos);
    f.buf_pos = 0;
    return 0;
}

TEST_F(MemoryBlocks, RunningOutEndsTheRunOnTheConsoleOnly)
{
    console_file = host_path("console");
    std_output.inout_func = console_to_file;
    std_output.flush_func = console_to_file;
    pc::set_dos_memory(40000);
    std::uint8_t* p = nullptr;
    EXPECT_EXIT(dos_getmem(p, 65000), ::testing::ExitedWithCode(99), "");
    EXPECT_EQ(read_host_file("console"),
              "\r\ndos_getmem: Can't allocate 65000 bytes.\r\nLargest available block is 40000 bytes.");
    EXPECT_FALSE(host_file_exists("$door.err"));
}

}  // namespace
