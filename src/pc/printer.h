// printer: BIOS interrupt 17h for the printer ports LPT1-LPT3.
//
// PC_LPT1 .. PC_LPT3 name a host file (appended to, created when missing) or a device
// behind each port. A port without one, or whose write fails, answers with the
// time-out bit, as a printer that is off line does.
#pragma once

#include <cstdint>

namespace pc {

// Status bits of interrupt 17h.
constexpr std::uint8_t PRINTER_TIMEOUT = 0x01;
constexpr std::uint8_t PRINTER_IO_ERROR = 0x08;
constexpr std::uint8_t PRINTER_SELECTED = 0x10;
constexpr std::uint8_t PRINTER_OUT_OF_PAPER = 0x20;
constexpr std::uint8_t PRINTER_ACK = 0x40;
constexpr std::uint8_t PRINTER_NOT_BUSY = 0x80;

// Function 0: prints one character on printer n (0 = LPT1 .. 2 = LPT3); the status.
std::uint8_t int17_print(int printer, std::uint8_t ch);
// Function 2: the status without printing.
std::uint8_t int17_status(int printer);

// Test support: closes the printer files; the next print opens them from the settings.
void reset_printers();

}  // namespace pc
