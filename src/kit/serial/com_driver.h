// The serial driver: an interrupt-driven UART path and a polled BIOS path behind one set of
// operations, with 3000-byte rings, XOFF and CTS flow control and the caller's Ctrl-K abort.
//
//   the port ...... com_open, com_close, com_init_rings
//   the line ...... com_send, com_char_ready, com_read_char, com_carrier, com_flush,
//                   com_wait_low_water, com_lower_dtr, com_raise_dtr
//   the abort ..... cancel_output
//
// Every operation dispatches on bios_com. With no port (com_port 0: none configured, a local
// call, a COM number without an address, an IRQ above 7) sends are dropped, there is no
// carrier and a read answers KEY_CALL_LOST. On the UART path the interrupt handler drops
// received bytes with a line error or with the ring full, pauses output on xoff_char (the
// next byte, whatever it is, resumes it and is dropped too), turns a Ctrl-K into
// cancel_output, and never delivers 227. The driver never sets the speed or the format.
#pragma once

#include <cstdint>

#include "kit/util/bounded_string.h"

// Sets the port up (com_port 0 on a local call; base and IRQ from COMBASE and COMIRQ, or the
// COM number's standard ones; both rings emptied; DTR and RTS raised). The UART path then
// installs the interrupt handler, saves LCR, MCR, IER and the PIC mask, turns the FIFO on
// (unless NO16550=ON), OUT2 and the receive and transmit interrupts.
void com_open();
// The UART path drains the transmit ring (com_flush), then puts back the vector, LCR, MCR
// (which raises DTR again after a hang-up), IER and this IRQ's mask bit, and turns the FIFO
// off (unless NO16550=ON). Either way later output takes the BIOS path. Nothing when the
// port was never opened.
void com_close();
// Sends s: on the BIOS path byte by byte; on the UART path into the transmit ring, waiting
// first (as com_wait_low_water) when it holds more than 2700 bytes; bytes that find the ring
// full are dropped. Makes Ctrl-S the XOFF character again.
void com_send(const BoundedString<255>& s);
// True when a received byte waits (keeping the transmitter going, or polling the BIOS once).
bool com_char_ready();
// The next received byte (bit 7 cleared on the UART path when seven_bit), waiting for it;
// KEY_CALL_LOST once the carrier is gone with nothing received, or with no port, and at once
// when a byte was waiting but a Ctrl-K received meanwhile emptied the ring (no key then).
std::uint8_t com_read_char();
// The modem's carrier detect; false with no port.
bool com_carrier();
// UART path: waits until the transmit ring is empty and gives the UART one more time slice
// to send what it holds. While the call is on, the call's limits run meanwhile (the time
// limit, the sysop's keys, and the keyboard limit for a line that takes nothing: that ends
// the call as a keyboard time-out). Without a carrier, and after the call once the line has
// taken nothing for 60 seconds (at once when it has taken nothing since it was last given
// up), it gives up and drops what is queued. The caller's Ctrl-S stays in force unless the
// carrier is gone. Nothing on the BIOS path.
void com_flush();
// com_flush for the modem's own dialogue after the hang-up: no carrier is the normal state
// there, and only a modem that takes nothing for 5 seconds ends the wait.
void com_flush_modem();
// Drops DTR / raises DTR and RTS in the modem-control register; nothing with no port.
void com_lower_dtr();
void com_raise_dtr();
// The output abort: both rings emptied, line_count 9000 (the next out_raw shows "^K"),
// type_ahead and input_line emptied. Callers outside the interrupt handler disable
// interrupts around it.
void cancel_output();
// Waits while the transmit ring holds more than TX_LOW_WATER bytes (the output core's newline
// throttle), keeping the transmitter going and releasing the time slice. Gives up as com_flush
// does. Nothing on the BIOS path.
void com_wait_low_water();
// Zero-fills both rings (the kit's main-module initialisation).
void com_init_rings();

// What the driver asks of the call while output waits for the caller's line. The call's limits
// live above the driver; the kit's start-up points the hook at them (install_kit_hooks).
struct SerialHooks {
    // One look at the call after the line has taken nothing for `stalled` seconds: true while
    // the wait may go on, false once the call is over. Null: only the after-the-call rule holds
    // (give up after 60 seconds).
    bool (*output_wait_check)(std::int32_t stalled) = nullptr;
};
extern SerialHooks serial_hooks;
