// State of the serial driver and of the modem at the end of a call.
#pragma once

#include <cstdint>

#include "kit/serial/ring_buffer.h"

using InterruptHandler = void (*)();

constexpr std::uint16_t COM_NOT_SET_UP = 0xFFFF;  // com_base and com_irq before the port is set up
constexpr std::uint8_t XOFF_NONE = 0xFF;          // xoff_char while no received byte pauses output

struct SerialState {                            // com_driver.cpp, modem.cpp
    std::uint16_t com_port = 0;                 // COM 1-8 from PCBOARD.DAT; 0: no serial port
    std::uint16_t com_base = COM_NOT_SET_UP;    // UART base address
    std::uint16_t com_irq = COM_NOT_SET_UP;     // IRQ 0-7
    std::uint8_t com_vector = 0;                // 8 + com_irq
    std::uint8_t com_irq_mask = 0;              // the IRQ's bit in the PIC mask
    InterruptHandler old_com_vector = nullptr;  // the vector found at open; null when closed
    // Registers found when the port opened, put back when it closes.
    std::uint8_t saved_lcr = 0;
    std::uint8_t saved_mcr = 0;
    std::uint8_t saved_ier = 0;
    std::uint8_t saved_pic_mask = 0;
    bool handler_installed = false;
    // The BIOS path; false: the UART path (chosen by the driver line). com_close sets it again.
    bool bios_com = true;
    // The received byte that pauses output: Ctrl-S after every send, none in wait_key.
    std::uint8_t xoff_char = 0x13;
    bool xoff_paused = false;  // output paused by xoff_char until the next received byte
    bool ignore_cts = false;   // PCBOARD.DAT: send without waiting for CTS
    bool seven_bit = false;    // PCBOARD.SYS graphics mode '7': received bytes lose bit 7
    // Set while a byte goes to the UART, so the handler and the main program never send at once.
    bool transmit_guard = false;
    RingBuffer rx;
    RingBuffer tx;
    // How the transmit ring is getting on, for the waits that a line taking nothing holds up.
    bool tx_moved = false;            // a byte went to the UART since a wait last looked
    std::int32_t tx_stuck_since = 0;  // seconds_now() when the ring last moved or was empty
    bool tx_given_up = false;         // a wait gave up on the line, and nothing has left since
    bool call_check_running = false;  // a wait is looking at the call's limits
};
