// bios_serial: interrupt 14h functions 1-3, polled, through the UART's own registers.
// The BIOS counts its waits in loops, not in clock ticks, so a virtual clock that stands
// still cannot make it wait for ever: the waits here are in host time.
#include "pc/bios_serial.h"

#include <time.h>

#include "pc/cpu.h"
#include "pc/uart.h"

namespace pc {

namespace {

constexpr int BIOS_SERIAL_SPIN_MS = 2;
constexpr int BIOS_SERIAL_NAP_MS = 1;

long long monotonic_ms()
{
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return static_cast<long long>(ts.tv_sec) * 1000 + ts.tv_nsec / 1'000'000;
}

// The UART of BIOS port `port` (0 = COM1); false when there is none.
bool port_base(std::uint16_t port, std::uint16_t& base)
{
    int irq = 0;
    return port < 8 && com_standard_address(port + 1, base, irq) && uart_present(base);
}

// Polls `reg` until all of `bits` are set, for at most BIOS_SERIAL_WAIT_MS. A port that is
// ready at once (a line taking bytes as fast as they come) is answered without a pause; one
// that is still not ready after BIOS_SERIAL_SPIN_MS of polling (a caller who stops reading,
// a modem holding CTS low) is looked at every BIOS_SERIAL_NAP_MS instead, so a wait that
// ends in a time-out costs its time, not a processor for that time.
bool wait_for(std::uint16_t reg, std::uint8_t bits)
{
    long long start = monotonic_ms();
    long long deadline = start + BIOS_SERIAL_WAIT_MS;
    long long now = start;
    do {
        if ((inb(reg) & bits) == bits) return true;
        now = monotonic_ms();
        if (now - start >= BIOS_SERIAL_SPIN_MS) {
            timespec nap{0, BIOS_SERIAL_NAP_MS * 1'000'000L};
            nanosleep(&nap, nullptr);
        }
    } while (now < deadline);
    return false;
}

}  // namespace

std::uint8_t int14_send(std::uint16_t port, std::uint8_t byte)
{
    std::uint16_t base = 0;
    if (!port_base(port, base)) return BIOS_SERIAL_TIMEOUT;
    outb(base + UART_MCR, inb(base + UART_MCR) | UART_MCR_DTR | UART_MCR_RTS);
    if (!wait_for(base + UART_MSR, UART_MSR_CTS | UART_MSR_DSR) || !wait_for(base + UART_LSR, UART_LSR_THRE))
        return static_cast<std::uint8_t>(inb(base + UART_LSR) | BIOS_SERIAL_TIMEOUT);
    outb(base + UART_THR, byte);
    return static_cast<std::uint8_t>(inb(base + UART_LSR) & ~BIOS_SERIAL_TIMEOUT);
}

Int14Receive int14_receive(std::uint16_t port)
{
    std::uint16_t base = 0;
    if (!port_base(port, base)) return {BIOS_SERIAL_TIMEOUT, 0};
    outb(base + UART_MCR, inb(base + UART_MCR) | UART_MCR_DTR);
    if (!wait_for(base + UART_MSR, UART_MSR_DSR) || !wait_for(base + UART_LSR, UART_LSR_DR))
        return {static_cast<std::uint8_t>(inb(base + UART_LSR) | BIOS_SERIAL_TIMEOUT), 0};
    std::uint8_t lsr = inb(base + UART_LSR);
    std::uint8_t value = inb(base + UART_RBR);
    // AH keeps only the error bits of the byte it returns.
    return {static_cast<std::uint8_t>(lsr & (UART_LSR_OE | UART_LSR_PE | UART_LSR_FE | UART_LSR_BI)), value};
}

std::uint16_t int14_status(std::uint16_t port)
{
    std::uint16_t base = 0;
    if (!port_base(port, base)) return static_cast<std::uint16_t>(BIOS_SERIAL_TIMEOUT << 8);
    std::uint8_t lsr = inb(base + UART_LSR);
    std::uint8_t msr = inb(base + UART_MSR);
    return static_cast<std::uint16_t>((lsr << 8) | msr);
}

}  // namespace pc
