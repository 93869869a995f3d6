// Heap strings: exact sizes over the heap accounting, the low-heap warning, release, and the
// runtime error when the heap is gone.
#include <gtest/gtest.h>

#include <string>

#include "../dos/dos_fixture.h"
#include "kit/util/heap_string.h"
#include "pc/clock.h"
#include "pc/memory.h"

namespace {

using dos_test::diag_text;

// Stores, appends and frees heap strings while watching the simulated heap's byte count, so a leak
// or a wrong block size shows as a number. Two tests shrink the heap relative to what is already
// in use, to reach first the warning and then the fatal error. Warnings are read back through
// diag_text, the fatal error through the exit code and the error file.
class HeapStrings : public dos_test::Machine {};

TEST_F(HeapStrings, StringsTakeTheirLengthPlusOne)
{
    std::size_t base = pc::heap_used();
    HeapString s = nullptr;
    EXPECT_EQ(heap_view(s), "");
    savestr(s, "hello");
    EXPECT_EQ(pc::heap_used() - base, 6u);
    EXPECT_EQ(heap_view(s), "hello");
    savestr(s, "");  // an empty string is one byte, not null
    EXPECT_NE(s, nullptr);
    // One byte in use, not seven: storing the new text also released the old 6-byte block.
    EXPECT_EQ(pc::heap_used() - base, 1u);

    append_str(s, "abc");
    append_str(s, "def");
    EXPECT_EQ(heap_str(s), "abcdef");
    HeapString long_one = nullptr;
    savestr(long_one, std::string(250, 'x'));
    // 250 + 10 characters would be 260; the string stops at 255.
    append_str(long_one, "0123456789");
    EXPECT_EQ(heap_view(long_one).size(), 255u);

    free_str(s);
    EXPECT_EQ(s, nullptr);
    free_str(s);  // null: nothing
    free_str(long_one);
    EXPECT_EQ(pc::heap_used(), base);
    EXPECT_EQ(diag_text, "");
}

TEST_F(HeapStrings, LowHeapWarnsAndStillStores)
{
    pc::set_heap(pc::heap_used() + 150);
    HeapString s = nullptr;
    // The 40 characters take 41 bytes with the extra one, which leaves the 109 free for the next
    // call.
    savestr(s, std::string(40, 'a'));  // 150 free >= 40 + 100: quiet
    EXPECT_EQ(diag_text, "");
    HeapString t = nullptr;
    savestr(t, "short answer");  // 109 free < 12 + 100
    EXPECT_EQ(diag_text, "out of heap, savestr: [short answer]\r\n");
    EXPECT_EQ(heap_view(t), "short answer");
    free_str(s);
    free_str(t);
}

TEST_F(HeapStrings, ExhaustedHeapIsARuntimeError)
{
    pc::set_clock_step(100);
    door.life.local_call = true;
    pc::set_heap(pc::heap_used() + 10);
    HeapString s = nullptr;
    // The text needs 19 + 1 bytes and only 10 are free. The statement runs in a child process, so
    // its exit does not end the test run, and the file it wrote can be read afterwards.
    EXPECT_EXIT(savestr(s, "more than ten bytes"), ::testing::ExitedWithCode(99), "");
    EXPECT_NE(read_host_file("$door.err").find(" Runtime error: 203 PC=0000:0000\r\n"), std::string::npos);
}

}  // namespace
