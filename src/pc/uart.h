// uart: the machine's serial ports. A register-level 8250 / 16450 / 16550A at each COM
// port's base address, wired to its IRQ at the PIC (pic.h) and to a host line (line.h).
//
//   registers ...... offsets 0-7 from the base, named bits below (UART_LSR_THRE ...)
//   ports .......... com_standard_address, attach_uart, attach_test_line
//   machine ........ serial_boot (PC_COM1..8), serial_uses_stdio, reset_serial
//   hang-ups ........ a host signal hangs up the lines in use (process.h); once such a
//                     line is gone and had no modem, the idle call stops sleeping (idle.h);
//                     so it does while the program talks to a modem that is not there
//                     (serial_modem_dialogue)
//
// The program reaches the registers with inb/outb. Between the UART and the host line:
// received bytes are taken from the host at delivery points (cpu.h) as the receive FIFO
// has room (16 bytes, one without the FIFO); transmitted bytes are gathered into a batch
// and handed to the host in large writes when the program goes idle (the idle call),
// when the batch fills, or before a modem-control change, never one system call per
// byte. The holding register shows empty while the batch has room, so a fast line keeps
// the transmit interrupt coming and a slow host stops it, as a wire that is still busy.
#pragma once

#include <cstdint>
#include <memory>

#include "pc/line.h"

namespace pc {

// Register offsets from the base address.
constexpr std::uint16_t UART_RBR = 0;  // receive buffer (read), DLAB 0
constexpr std::uint16_t UART_THR = 0;  // transmit holding (write), DLAB 0
constexpr std::uint16_t UART_DLL = 0;  // divisor latch low, DLAB 1
constexpr std::uint16_t UART_IER = 1;  // interrupt enable, DLAB 0
constexpr std::uint16_t UART_DLM = 1;  // divisor latch high, DLAB 1
constexpr std::uint16_t UART_IIR = 2;  // interrupt identification (read)
constexpr std::uint16_t UART_FCR = 2;  // FIFO control (write)
constexpr std::uint16_t UART_LCR = 3;  // line control
constexpr std::uint16_t UART_MCR = 4;  // modem control
constexpr std::uint16_t UART_LSR = 5;  // line status
constexpr std::uint16_t UART_MSR = 6;  // modem status
constexpr std::uint16_t UART_SCR = 7;  // scratch
constexpr std::uint16_t UART_PORT_COUNT = 8;

// IER: which causes interrupt.
constexpr std::uint8_t UART_IER_RDI = 0x01;   // received data available (and FIFO time-out)
constexpr std::uint8_t UART_IER_THRI = 0x02;  // transmit holding register empty
constexpr std::uint8_t UART_IER_RLSI = 0x04;  // receiver line status
constexpr std::uint8_t UART_IER_MSI = 0x08;   // modem status

// IIR: the highest pending cause.
constexpr std::uint8_t UART_IIR_NO_INT = 0x01;
constexpr std::uint8_t UART_IIR_ID = 0x0E;
constexpr std::uint8_t UART_IIR_MSI = 0x00;
constexpr std::uint8_t UART_IIR_THRI = 0x02;
constexpr std::uint8_t UART_IIR_RDI = 0x04;
constexpr std::uint8_t UART_IIR_RLSI = 0x06;
constexpr std::uint8_t UART_IIR_TIMEOUT = 0x0C;
constexpr std::uint8_t UART_IIR_FIFO_ON = 0xC0;

// FCR.
constexpr std::uint8_t UART_FCR_ENABLE = 0x01;
constexpr std::uint8_t UART_FCR_CLEAR_RX = 0x02;
constexpr std::uint8_t UART_FCR_CLEAR_TX = 0x04;
constexpr std::uint8_t UART_FCR_TRIGGER = 0xC0;  // 00: 1, 01: 4, 10: 8, 11: 14 bytes

// LCR.
constexpr std::uint8_t UART_LCR_WORD = 0x03;
constexpr std::uint8_t UART_LCR_STOP = 0x04;
constexpr std::uint8_t UART_LCR_PARITY = 0x38;
constexpr std::uint8_t UART_LCR_BREAK = 0x40;
constexpr std::uint8_t UART_LCR_DLAB = 0x80;

// MCR.
constexpr std::uint8_t UART_MCR_DTR = 0x01;
constexpr std::uint8_t UART_MCR_RTS = 0x02;
constexpr std::uint8_t UART_MCR_OUT1 = 0x04;
constexpr std::uint8_t UART_MCR_OUT2 = 0x08;  // on a PC: connects the interrupt line
constexpr std::uint8_t UART_MCR_LOOP = 0x10;

// LSR.
constexpr std::uint8_t UART_LSR_DR = 0x01;    // data ready
constexpr std::uint8_t UART_LSR_OE = 0x02;    // overrun error
constexpr std::uint8_t UART_LSR_PE = 0x04;    // parity error
constexpr std::uint8_t UART_LSR_FE = 0x08;    // framing error
constexpr std::uint8_t UART_LSR_BI = 0x10;    // break
constexpr std::uint8_t UART_LSR_THRE = 0x20;  // transmit holding register empty
constexpr std::uint8_t UART_LSR_TEMT = 0x40;  // transmitter empty
constexpr std::uint8_t UART_LSR_FIFO_ERROR = 0x80;

// MSR: deltas in the low half (cleared by reading), the lines in the high half.
constexpr std::uint8_t UART_MSR_DCTS = 0x01;
constexpr std::uint8_t UART_MSR_DDSR = 0x02;
constexpr std::uint8_t UART_MSR_TERI = 0x04;
constexpr std::uint8_t UART_MSR_DDCD = 0x08;
constexpr std::uint8_t UART_MSR_CTS = 0x10;
constexpr std::uint8_t UART_MSR_DSR = 0x20;
constexpr std::uint8_t UART_MSR_RI = 0x40;
constexpr std::uint8_t UART_MSR_DCD = 0x80;

enum class UartType { UART_8250, UART_16450, UART_16550A };

// How many transmitted bytes a UART gathers before it writes them to the host. A serial
// line with a modem drains at the line's speed, and what is gathered is out of reach of the
// caller's XOFF and Ctrl-K, so its batch stays at a second's text or so; a line without one
// (a pty, a socket, stdio) is read by a program as fast as it likes, and large writes cost
// the host less.
constexpr std::size_t UART_BATCH_SIZE = 4096;
constexpr std::size_t UART_LARGE_BATCH_SIZE = 65536;

// The standard base address and IRQ of COM1-COM8; false for a COM number without one
// (COM5 and COM6, anything outside 1-8).
bool com_standard_address(int com, std::uint16_t& base, int& irq);

// Puts a UART at `base` (8 ports) on IRQ 0-7 with `line` as its far end. false (and the
// line released) when the ports are taken or the IRQ is outside 0-7.
bool attach_uart(std::uint16_t base, int irq, std::unique_ptr<Line> line, UartType type = UartType::UART_16550A);
// Test support: a UART at COM n's standard address (or at base/irq) with a scripted line.
// The reference stays valid until reset_serial. Aborts when the place is taken.
ScriptedLine& attach_test_line(int com, UartType type = UartType::UART_16550A);
ScriptedLine& attach_test_line_at(std::uint16_t base, int irq, UartType type = UartType::UART_16550A);

// Machine start-up: a UART for every PC_COMn that names a host line, the PIC, the idle
// hook that writes gathered output, and the exit procedure that writes what is left and
// gives the host lines back. A line that cannot be opened is reported on standard error
// and its port stays empty. Calling it again first takes the old ports down.
void serial_boot();
// True when a UART sits at this base address (the BIOS's table of ports).
bool uart_present(std::uint16_t base);
// The far end of the UART at this base address; nullptr when there is none.
Line* line_at(std::uint16_t base);
// True when a COM line is standard input and output (the console then keeps off them).
bool serial_uses_stdio();
// Writes every UART's gathered output to its host now (waiting briefly for a busy host).
void serial_flush_all();
// The program talks to the modem itself, not to a caller: it hangs the line up at the end of
// a call (the pauses before and after dropping DTR) or takes the modem off-hook. On a line
// without a modem (a pty, a socket, stdio) nobody is there to answer or to wait for, so from
// true to false the program's waits pass at once, as on a line that is gone (the idle call
// moves the clock on instead of sleeping: the program's own timing is as before); a serial
// line with a modem keeps them.
void serial_modem_dialogue(bool on);
// Test support: takes every UART down (lines released) and resets the PIC.
void reset_serial();

}  // namespace pc
