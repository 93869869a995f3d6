// cpu: the processor as a DOS program sees it. The interrupt flag, the 256 interrupt
// vectors, port I/O dispatched to the devices that claim port ranges, and the one place
// where the machine moves: the delivery point.
//
//   interrupt flag ... cli, sti, interrupts_enabled
//   vectors .......... set_vector, get_vector
//   ports ............ register_ports, inb, outb
//   delivery ......... add_service, delivery_point, raise_interrupt, in_interrupt
//
// There is one thread. Devices do not run on their own: whenever the program enters pc
// (port I/O, sti, the idle call, a BIOS service) pc reaches a delivery point, where it
// delivers interrupts that were held back and runs every registered service. A service
// is how a device such as the UART moves bytes between the host line and its FIFO and
// raises its interrupt request. Interrupt delivery itself (which IRQ wins, masks,
// end-of-interrupt) is the PIC's business; it calls raise_interrupt with the vector.
#pragma once

#include <cstdint>

namespace pc {

// A hardware or software interrupt handler: runs on the program's own thread.
using Handler = void (*)();

// The interrupt flag. Starts enabled, as DOS hands it to a program.
// cli is not a delivery point (the kit brackets ring work with it); sti is one.
void cli();
void sti();
bool interrupts_enabled();

// Interrupt vectors 0-255; all start empty (nullptr). Out-of-range numbers are ignored
// by set_vector and answer nullptr from get_vector.
void set_vector(int vector, Handler handler);
Handler get_vector(int vector);

// Port I/O. A device claims ports first .. first + count - 1 with a reader and a
// writer (either may be nullptr). A claim that overlaps an earlier one is refused
// (false). Unclaimed ports read 0xFF, as a floating ISA bus does, and ignore writes.
// inb and outb reach the device first, then make a delivery point.
using PortRead = std::uint8_t (*)(std::uint16_t port);
using PortWrite = void (*)(std::uint16_t port, std::uint8_t value);
bool register_ports(std::uint16_t first, std::uint16_t count, PortRead read, PortWrite write);
void unregister_ports(std::uint16_t first);
std::uint8_t inb(std::uint16_t port);
void outb(std::uint16_t port, std::uint8_t value);

// Services: device callbacks run at every delivery point, in the order added.
// Adding the same function twice has no further effect.
using Service = void (*)();
void add_service(Service service);
void remove_service(Service service);

// The delivery point. Held-back interrupts are delivered (when the flag is set), then
// the services run, then a termination request (SIGTERM, SIGHUP) is acted on.
// Nothing happens while a handler runs or while the services are already running:
// inside a handler port I/O goes straight to the device, as the handler runs with
// interrupts off anyway.
void delivery_point();

// Asks for the interrupt `vector` now. When the flag is set and no handler is running,
// the handler runs at once with interrupts off, the flag is restored afterwards (as
// IRET does) and the call answers true. Otherwise the request is held back, at most
// once per vector (like a request bit), and delivered at the next delivery point that
// can; the call answers false. A vector without a handler is taken and dropped, as an
// IRET at the vector would.
bool raise_interrupt(int vector);
// Forgets a held-back request (for a device whose request line dropped meanwhile).
void cancel_interrupt(int vector);
// True while a handler runs.
bool in_interrupt();

// Test support: back to the power-on state (flag set, no vectors, ports or services).
void reset_cpu();

}  // namespace pc
