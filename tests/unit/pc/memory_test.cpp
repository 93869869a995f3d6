// DOS memory arena (first fit, largest block) and heap accounting.
#include <gtest/gtest.h>

#include <sys/mman.h>
#include <unistd.h>

#include <cstring>

#include "pc/boot.h"
#include "pc/memory.h"

namespace {

std::uint16_t allocate(std::uint16_t paragraphs)
{
    std::uint16_t segment = 0, largest = 0;
    EXPECT_EQ(pc::dos_allocate(paragraphs, segment, largest), 0) << paragraphs;
    return segment;
}

// Whether the page holding `at` is resident memory.
bool resident(const std::uint8_t* at)
{
    auto page = static_cast<std::uintptr_t>(sysconf(_SC_PAGESIZE));
    auto start = reinterpret_cast<std::uintptr_t>(at) / page * page;
    unsigned char in_core = 0;
    EXPECT_EQ(mincore(reinterpret_cast<void*>(start), page, &in_core), 0);
    return (in_core & 1) != 0;
}

// The arena is address space: only blocks handed out become memory, and they hold what a
// fresh arena holds.
TEST(DosMemory, ArenaIsTouchedOnlyAsBlocksAreHandedOut)
{
    pc::set_dos_memory(512 * 1024);
    std::uint8_t* first = pc::dos_block(allocate(1));
    const std::uint8_t* far_page = first + 256 * 1024;
    EXPECT_FALSE(resident(far_page));
    std::uint8_t* big = pc::dos_block(allocate(0xFFFF / 2));
    ASSERT_NE(big, nullptr);
    EXPECT_EQ(first[0], 0xF6);
    EXPECT_EQ(far_page[0], 0xF6);
    EXPECT_TRUE(resident(far_page));
    // Memory given back and handed out again holds what was left in it, as under DOS.
    big[0] = 'x';
    EXPECT_EQ(pc::dos_free(pc::dos_segment_of(big)), 0);
    EXPECT_EQ(pc::dos_block(allocate(4))[0], 'x');
}

TEST(DosMemory, FirstFitReusesTheFirstHoleLargeEnough)
{
    pc::set_dos_memory(100 * 16);
    std::uint16_t a = allocate(10);
    std::uint16_t b = allocate(20);
    std::uint16_t c = allocate(30);
    EXPECT_EQ(a, pc::FIRST_SEGMENT);
    EXPECT_EQ(b, pc::FIRST_SEGMENT + 10);
    EXPECT_EQ(c, pc::FIRST_SEGMENT + 30);
    EXPECT_EQ(pc::dos_largest_free(), 40);

    EXPECT_EQ(pc::dos_free(b), 0);                    // holes: 20 at +10, 40 at +60
    EXPECT_EQ(allocate(15), pc::FIRST_SEGMENT + 10);  // the first hole that fits
    EXPECT_EQ(allocate(25), pc::FIRST_SEGMENT + 60);  // the 5 left at +25 is too small
    EXPECT_EQ(pc::dos_largest_free(), 15);

    std::uint16_t segment = 1, largest = 0;
    EXPECT_EQ(pc::dos_allocate(16, segment, largest), 8);
    EXPECT_EQ(largest, 15);
    EXPECT_EQ(segment, 0);
    EXPECT_EQ(pc::dos_allocate(0xFFFF, segment, largest), 8);  // how a program asks for the largest block
    EXPECT_EQ(largest, 15);

    EXPECT_EQ(pc::dos_free(a), 0);
    EXPECT_EQ(pc::dos_free(a), 9);  // no longer a block
    EXPECT_EQ(pc::dos_free(0x0001), 9);
    EXPECT_EQ(allocate(10), pc::FIRST_SEGMENT);
}

TEST(DosMemory, BlocksAreUsableMemoryOfTheirOwn)
{
    pc::set_dos_memory(64 * 16);
    std::uint16_t a = allocate(2);
    std::uint16_t b = allocate(2);
    std::uint8_t* pa = pc::dos_block(a);
    std::uint8_t* pb = pc::dos_block(b);
    ASSERT_NE(pa, nullptr);
    ASSERT_NE(pb, nullptr);
    EXPECT_EQ(pb - pa, 32);
    std::memset(pa, 'a', 32);
    std::memset(pb, 'b', 32);
    EXPECT_EQ(pa[31], 'a');
    EXPECT_NE(pa[0], 0);  // nothing clears a fresh arena for the caller
    EXPECT_EQ(pc::dos_block(a + 1), nullptr);
    pc::dos_free(a);
    EXPECT_EQ(pc::dos_block(a), nullptr);
}

TEST(DosMemory, SizeComesFromTheSetting)
{
    pc::boot_for_test({}, {{"PC_DOS_MEMORY", "40000"}});
    EXPECT_EQ(pc::dos_largest_free() * 16u, 40000u);
    pc::boot_for_test({}, {{"PC_DOS_MEMORY", "64K"}});
    EXPECT_EQ(pc::dos_largest_free(), 4096);
    pc::boot_for_test({}, {{"PC_DOS_MEMORY", "lots"}});
    EXPECT_EQ(pc::dos_largest_free() * 16u, pc::DEFAULT_DOS_MEMORY);
    pc::boot_for_test({}, {{"PC_DOS_MEMORY", "100M"}});
    EXPECT_EQ(pc::dos_largest_free() * 16u, pc::MAX_DOS_MEMORY);
}

TEST(Heap, AccountsForEveryBlock)
{
    pc::set_heap(1000);
    void* a = pc::heap_alloc(600);
    ASSERT_NE(a, nullptr);
    std::memset(a, 1, 600);
    EXPECT_EQ(pc::heap_maxavail(), 400u);
    EXPECT_EQ(pc::heap_alloc(401), nullptr);
    void* b = pc::heap_alloc(400);
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(pc::heap_maxavail(), 0u);
    EXPECT_EQ(pc::heap_used(), 1000u);
    pc::heap_free(a);
    EXPECT_EQ(pc::heap_maxavail(), 600u);
    pc::heap_free(b);
    pc::heap_free(nullptr);
    EXPECT_EQ(pc::heap_maxavail(), 1000u);

    pc::boot_for_test({}, {{"PC_HEAP", "2K"}});
    EXPECT_EQ(pc::heap_maxavail(), 2048u);
}

}  // namespace
