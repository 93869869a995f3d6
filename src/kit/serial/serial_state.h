#pragma once

#include <cstdint>

#include "kit/serial/ring_buffer.h"

using InterruptHandler = void (*)();

struct SerialState {  // com_driver.cpp, carrier.cpp
    std::uint16_t com_port = 0;
    std::uint16_t com_base = 0xFFFF;
    std::uint16_t com_irq = 0xFFFF;
    std::uint8_t com_vector = 0;
    std::uint8_t com_irq_mask = 0;
    InterruptHandler old_com_vector = nullptr;
    std::uint8_t saved_lcr = 0;
    std::uint8_t saved_mcr = 0;
    std::uint8_t saved_ier = 0;
    std::uint8_t saved_pic_mask = 0;
    bool handler_installed = false;
    bool bios_com = true;
    std::uint8_t xoff_char = 0x13;
    bool xoff_paused = false;
    bool ignore_cts = false;
    bool seven_bit = false;
    bool transmit_guard = false;
    RingBuffer rx;
    RingBuffer tx;
    bool carrier_check_running = false;
    // How the transmit ring is getting on, for the waits that a line taking nothing holds up.
    bool tx_moved = false;            // a byte went to the UART since a wait last looked
    std::int32_t tx_stuck_since = 0;  // seconds_now() when the ring last moved or was empty
    bool tx_given_up = false;         // a wait gave up on the line, and nothing has left since
    bool call_check_running = false;  // a wait is looking at the call's limits
};
