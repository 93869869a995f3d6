// pic: the first 8259 interrupt controller, as a DOS program programs it.
//
//   ports ...... 0x20 command (0x20: non-specific end of interrupt), 0x21 mask register
//   devices .... pic_request: a device's interrupt line (IRQ 0-7) goes up or down
//
// A request that is not masked and not held up by one in service of equal or higher
// priority (lower IRQ number) is delivered to vector 8 + IRQ through the processor
// (cpu.h raise_interrupt) as soon as interrupts are enabled; the IRQ is then in service
// until the handler sends end-of-interrupt. Requests follow the level of the device's
// line: one that drops before it is delivered is forgotten, one that stays up is
// delivered again after the end of interrupt, so a handler that leaves a cause pending
// is called again rather than the line going dead.
//
// A device's line is either set with pic_request at each change, or connected
// (pic_connect): the PIC then reads the line itself whenever it looks at its requests,
// and the device only says when its line may have gone up. A UART's line goes down and up
// again for every byte its handler sends, while that IRQ is in service and nothing could
// be delivered anyway; a connected line costs nothing then.
#pragma once

#include <cstdint>

#include "pc/cpu.h"

namespace pc {

constexpr std::uint16_t PIC_COMMAND = 0x20;
constexpr std::uint16_t PIC_MASK = 0x21;
constexpr std::uint8_t PIC_EOI = 0x20;           // OCW2: non-specific end of interrupt
constexpr std::uint8_t PIC_SPECIFIC_EOI = 0x60;  // OCW2: + IRQ number
constexpr std::uint8_t PIC_READ_IRR = 0x0A;      // OCW3: next read of 0x20 gives the requests
constexpr std::uint8_t PIC_READ_ISR = 0x0B;      // OCW3: next read of 0x20 gives in-service
constexpr std::uint8_t PIC_VECTOR_BASE = 8;
// The mask the BIOS leaves: timer, keyboard, cascade and floppy enabled.
constexpr std::uint8_t PIC_BOOT_MASK = 0xB8;

// Claims ports 0x20-0x21 and starts from the boot mask; again: back to that state.
void pic_boot();
bool pic_booted();
// A device's interrupt line for IRQ 0-7.
void pic_request(int irq, bool level);
// A connected line: `line(device)` tells whether the device's interrupt output is up.
using PicLine = bool (*)(void* device);
void pic_connect(int irq, PicLine line, void* device);
void pic_disconnect(void* device);
// A connected device may also show its line in a word it keeps current (a UART holding the
// port window: cpu.h): the line is up while the bits `mask` of the word read `up`. nullptr
// goes back to asking `line`.
void pic_show_line(void* device, const std::uint16_t* word, std::uint16_t mask, std::uint16_t up);
// A connected device whose line may have gone up: the PIC looks at the next delivery point.
inline void pic_line_may_have_risen() { request_attention(); }
// Delivers what can be delivered now: the processor calls it at the delivery point after
// a request could go (a request came up, the mask or an end of interrupt let one through).
void pic_deliver();

// For tests and the devices: the registers.
std::uint8_t pic_mask();
std::uint8_t pic_in_service();
std::uint8_t pic_requests();
// Test support: ports released, state forgotten.
void reset_pic();

}  // namespace pc
