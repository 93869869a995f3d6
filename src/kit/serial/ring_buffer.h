// RingBuffer: the serial driver's receive and transmit rings. Slots are numbered 1 to
// COM_BUFFER_SIZE (slot 0 is unused; an index at COM_BUFFER_SIZE moves on to 1); head is the
// next slot to write, tail the next to read. The main program touches a ring only with
// interrupts disabled.
#pragma once

#include <cstdint>

constexpr std::uint16_t COM_BUFFER_SIZE = 3000;
// com_send waits when the transmit ring holds more than TX_HIGH_WATER bytes, until it holds
// TX_LOW_WATER; out_newline waits for TX_LOW_WATER.
constexpr std::uint16_t TX_HIGH_WATER = 2700;
constexpr std::uint16_t TX_LOW_WATER = 2400;

struct RingBuffer {
    std::uint8_t slots[COM_BUFFER_SIZE + 1] = {};  // slot 0 unused
    std::uint16_t head = 1;
    std::uint16_t tail = 1;
    std::uint16_t count = 0;

    void reset()
    {
        head = 1;
        tail = 1;
        count = 0;
    }
    bool empty() const { return count == 0; }
    bool full() const { return count >= COM_BUFFER_SIZE; }
    // put and take do not check: callers test full() and empty() first.
    void put(std::uint8_t b)
    {
        slots[head] = b;
        head = head >= COM_BUFFER_SIZE ? 1 : head + 1;
        ++count;
    }
    std::uint8_t take()
    {
        std::uint8_t b = slots[tail];
        tail = tail >= COM_BUFFER_SIZE ? 1 : tail + 1;
        --count;
        return b;
    }
};
