// The serial driver: an interrupt-driven UART path and a polled BIOS path behind one set of
// operations, with 3000-byte rings, XOFF and CTS flow control and the caller's Ctrl-K abort.
#pragma once

#include <cstdint>

#include "kit/util/bounded_string.h"

void com_open();
void com_close();
void com_send(const BoundedString<255>& s);
bool com_char_ready();
std::uint8_t com_read_char();
bool com_carrier();
// Waits until the transmit ring is empty. While the call is on, the call's limits run
// meanwhile; after it, a line that takes nothing is given up and what is queued dropped.
void com_flush();
// com_flush for the modem's own dialogue after the hang-up: no carrier is the normal state
// there, and only a modem that takes nothing for a few seconds ends the wait.
void com_flush_modem();
void com_lower_dtr();
void com_raise_dtr();
void cancel_output();
// Waits while the transmit ring holds more than TX_LOW_WATER bytes (the output core's newline
// throttle), keeping the transmitter going and releasing the time slice.
void com_wait_low_water();
// Zero-fills both rings (the kit's main-module initialisation).
void com_init_rings();
