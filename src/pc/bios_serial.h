// bios_serial: BIOS interrupt 14h, the polled serial service, over the machine's UARTs.
//
// The port number (DX) counts from 0 for COM1 and reaches the UART at that COM number's
// standard address (uart.h). Status bytes are the UART's own: AH the line status (with
// bit 7 for a time-out), AL the modem status.
#pragma once

#include <cstdint>

namespace pc {

constexpr std::uint8_t BIOS_SERIAL_TIMEOUT = 0x80;  // AH bit 7: the port did not respond
// How long functions 1 and 2 wait for the port before they give up with a time-out.
constexpr int BIOS_SERIAL_WAIT_MS = 1000;

// Function 1: sends one byte (DTR and RTS raised, waits for CTS and DSR, then for the
// holding register). Answers AH: the line status, bit 7 set on a time-out.
std::uint8_t int14_send(std::uint16_t port, std::uint8_t byte);
// Function 2: receives one byte (DTR raised, waits for data). AH: line status errors, bit 7
// on a time-out (AL is then 0).
struct Int14Receive {
    std::uint8_t ah;
    std::uint8_t al;
};
Int14Receive int14_receive(std::uint16_t port);
// Function 3: AH the line status, AL the modem status. A port without a UART answers
// AH 0x80 (time-out) and AL 0.
std::uint16_t int14_status(std::uint16_t port);

}  // namespace pc
