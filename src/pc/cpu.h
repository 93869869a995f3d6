// cpu: the processor as a DOS program sees it. The interrupt flag, the 256 interrupt
// vectors, port I/O dispatched to the devices that claim port ranges, and the one place
// where the machine moves: the delivery point.
//
//   interrupt flag ... cli, sti, interrupts_enabled
//   vectors .......... set_vector, get_vector
//   ports ............ register_ports, register_device_ports, inb, outb
//   port window ...... bind_port_window, release_port_window (one device's registers
//                      reached without the port table)
//   delivery ......... delivery_point, raise_interrupt, in_interrupt, request_attention
//   services ......... add_service, request_service, SERVICE_INTERVAL, machine_ns
//
// There is one thread. Devices do not run on their own: whenever the program enters pc
// (port I/O, sti, the idle call, a BIOS service) it reaches a delivery point, where
// interrupts that are due are delivered at once. The services, by which a device such as
// the UART moves bytes between the host line and its FIFO, run at some of these points:
// at the first one after a service asked for it, at every SERVICE_INTERVAL-th one, and at
// every full delivery point (the idle call runs two, and delivery_point() is one). A port
// access therefore costs a table look-up and the device's register, not a clock read and a
// host call: the program reaches pc several times for every byte it sends.
//
// The port window. Even a table look-up is a test, a load and an indirect call for every
// access, and the call makes the caller forget what it kept in registers; a serial driver
// reaches its UART four times for every byte it sends. So one device (the serial port the
// program talks to) may bind a window of eight ports to a register file that it keeps
// current itself, one entry a port: a read of a register the device marks quick is the
// value in the file, and leaves the file's after-read value there (reading the interrupt
// identification takes a transmit-empty cause away); a write to the port it names as its
// sink (the transmit holding register, the window's first port) goes into the device's
// buffer while that has room, and leaves the file's after-write values. Every other access
// goes through the port table to the device, which brings its own state up to date with
// the file first and the file with its state after. Both ways give the same values and
// the same side effects. The first read of a register since the file was published or the
// sink written makes no delivery point (it changes nothing a point could act on: at most it
// takes a transmit-empty cause away); every further read of it makes one, so a program
// that waits on a register still moves the machine.
//
// Interrupt delivery (which IRQ wins, masks, end-of-interrupt) is the interrupt
// controller's business (pic.h): it is called at every delivery point that follows its
// request_attention, and raises the winning vector with raise_interrupt.
#pragma once

#include <array>
#include <cstdint>
#include <cstring>

namespace pc {

// A hardware or software interrupt handler: runs on the program's own thread.
using Handler = void (*)();

// Port handlers. A plain handler gets the port; a device handler also gets the device
// it was registered with, so one function serves every instance of a chip.
using PortRead = std::uint8_t (*)(std::uint16_t port);
using PortWrite = void (*)(std::uint16_t port, std::uint8_t value);
using DevicePortRead = std::uint8_t (*)(void* device, std::uint16_t port);
using DevicePortWrite = void (*)(void* device, std::uint16_t port, std::uint8_t value);

using Service = void (*)();

// How many delivery points may pass before the services run again without being asked.
constexpr int SERVICE_INTERVAL = 1024;

namespace detail {

// While the machine itself runs (a handler, a delivery point's own work) the countdown is
// parked out of reach: the points inside do nothing, as a handler runs with interrupts off.
constexpr int PARKED = 1 << 30;

// The machine state the inline fast paths below look at. Nothing outside cpu.h/cpu.cpp
// touches it.
struct CpuState {
    // Quick points before the next point that does anything: 0 while something waits for
    // it (attention), else the points left before the services are due, less one.
    int countdown = SERVICE_INTERVAL - 1;
    bool interrupt_flag = true;
    bool handler_running = false;
    bool services_running = false;
    bool attention = false;              // an interrupt or a service waits for the next point, or
                                         // the services run at every point (every_point > 0)
    bool controller_wanted = false;      // the interrupt controller has a request to look at
    bool controller_running = false;     // the interrupt controller delivers (set_interrupt_controller)
    int every_point = 0;                 // devices that need the services at every point
    int points_left = SERVICE_INTERVAL;  // kept here while attention stands (then not counted)
};
extern CpuState cpu;

struct PortSlot {
    DevicePortRead read;    // never null: a port without one floats
    DevicePortWrite write;  // never null: a port without one ignores writes
    void* device;
};
// One entry per port, null where nobody claimed it. Only the pages holding claimed ports
// are ever touched.
extern const PortSlot* port_table[0x10000];

constexpr std::uint32_t WINDOW_PORTS = 8;
constexpr std::uint32_t NO_PORT = 0x10000;  // a port number that no access has

// The port window's register file (above), an entry for each port so that an access finds
// its own at once: QUICK | value for a quick register not read since the file was published
// or the sink written, COUNTED | value for one read since (its reads make delivery points),
// 0 (as every port starts) for one reached through the port table. Only the device bound
// to the window writes them, but for the quick accesses of inb and outb.
constexpr std::uint16_t QUICK = 0x100;
constexpr std::uint16_t COUNTED = 0x200;
constexpr std::uint16_t DEVICE_MARK = 0x400;     // the device's own: inb and outb pass it by
extern std::uint16_t quick_value[0x10000];       // what the port reads now
extern std::uint16_t quick_after_read[0x10000];  // ... and holds once it was read
struct PortWindow {
    const void* owner = nullptr;        // the bound device
    std::uint32_t base = NO_PORT;       // ports base .. base + 7
    std::uint32_t sink_port = NO_PORT;  // writes go to the sink ...
    std::uint8_t* sink_next = nullptr;  // ... at sink_next, while it is below sink_limit
    std::uint8_t* sink_limit = nullptr;
    // The eight entries from the sink port on, after a byte to the sink.
    std::array<std::uint16_t, WINDOW_PORTS> after_write{};
};
extern PortWindow window;

extern std::array<Handler, 256> vectors;
extern long long machine_time_ns;  // machine_ns

inline std::uint8_t table_read(std::uint16_t port)
{
    const PortSlot* slot = port_table[port];
    return slot ? slot->read(slot->device, port) : 0xFF;
}

inline void table_write(std::uint16_t port, std::uint8_t value)
{
    const PortSlot* slot = port_table[port];
    if (slot) slot->write(slot->device, port, value);
}

void slow_point();

// The delivery point after a port access or sti: nothing but a count, unless something
// waits or the services are due (one test for both, and for a handler running).
inline void quick_point()
{
    if (--cpu.countdown < 0) [[unlikely]]
        slow_point();
}

}  // namespace detail

// The interrupt flag. Starts enabled, as DOS hands it to a program.
// cli is not a delivery point (the kit brackets ring work with it); sti is one.
inline void cli() { detail::cpu.interrupt_flag = false; }
inline void sti()
{
    detail::cpu.interrupt_flag = true;
    detail::quick_point();
}
inline bool interrupts_enabled() { return detail::cpu.interrupt_flag; }

// Interrupt vectors 0-255; all start empty (nullptr). Out-of-range numbers are ignored
// by set_vector and answer nullptr from get_vector.
void set_vector(int vector, Handler handler);
inline Handler get_vector(int vector)
{
    return vector < 0 || vector > 255 ? nullptr : detail::vectors[static_cast<std::size_t>(vector)];
}

// Port I/O. A device claims ports first .. first + count - 1 with a reader and a
// writer (either may be nullptr). A claim that overlaps an earlier one is refused
// (false). Unclaimed ports read 0xFF, as a floating ISA bus does, and ignore writes.
// inb and outb reach the device first, then make a delivery point.
bool register_ports(std::uint16_t first, std::uint16_t count, PortRead read, PortWrite write);
// The same with a reader and a writer for each port of the range in turn (arrays of
// `count`), for one device: every register has a function of its own, and each place
// in the program that reads a register calls the same one every time.
bool register_device_ports(std::uint16_t first, std::uint16_t count, const DevicePortRead* reads,
                           const DevicePortWrite* writes, void* device);
void unregister_ports(std::uint16_t first);

// The next delivery point looks at the interrupt controller (a request came up, a mask or
// an end of interrupt let one through).
void request_attention();

// The port window: a device binds the ports first .. first + 7 to the window's register
// file, which it then keeps current (above). One device at a time: false when another holds
// the window. Releasing it (or reset_cpu) sends every access to the port table again.
bool bind_port_window(const void* owner, std::uint16_t first);
void release_port_window(const void* owner);
inline bool holds_port_window(const void* owner) { return detail::window.owner == owner; }

inline std::uint8_t inb(std::uint16_t port)
{
    std::uint16_t entry = detail::quick_value[port];
    if (entry & detail::QUICK) [[likely]] {
        detail::quick_value[port] = detail::quick_after_read[port];
        return static_cast<std::uint8_t>(entry);
    }
    std::uint8_t value;
    if (entry & detail::COUNTED) {
        value = static_cast<std::uint8_t>(entry);
        detail::quick_value[port] = detail::quick_after_read[port];
    } else {
        value = detail::table_read(port);
    }
    detail::quick_point();
    return value;
}

inline void outb(std::uint16_t port, std::uint8_t value)
{
    detail::PortWindow& w = detail::window;
    if (port == w.sink_port && w.sink_next < w.sink_limit) [[likely]] {
        *w.sink_next++ = value;
        std::memcpy(&detail::quick_value[port], w.after_write.data(), sizeof w.after_write);
        // The device's interrupt line may rise (its buffer is ready for more). The interrupt
        // controller looks at every line again after each handler it runs, so a write from
        // inside one needs nobody to look, nor a point (nothing happens at a point in a handler).
        if (detail::cpu.controller_running) return;
        request_attention();
    } else {
        detail::table_write(port, value);
    }
    detail::quick_point();
}

// Services: device callbacks, run in the order added whenever the services run (above).
// Adding the same function twice has no further effect; a service added runs at the
// next delivery point.
void add_service(Service service);
void remove_service(Service service);
// The services run at the next delivery point (a device has work for them).
void request_service();
// A device whose far end can change between any two looks without a host descriptor to
// wait on (the scripted test line) has the services run at every delivery point while
// it is there; each call with true needs one with false.
void service_every_point(bool on);
// The host's monotonic clock in nanoseconds, read coarsely (a few milliseconds'
// resolution) once at the start of each service round: what a service uses to time
// retries and ages without reading the clock itself.
inline long long machine_ns() { return detail::machine_time_ns; }
// Reads the coarse clock now (for a device that starts timing something between rounds).
long long read_machine_clock();

// The interrupt controller's delivery: called at every delivery point that follows a
// request_attention (and can deliver: the flag set, no handler running), until the
// controller finds nothing more to deliver. The controller looks at every interrupt line
// again after each handler it runs (and asks again when one is up that it leaves waiting),
// so a device whose line rises inside such a handler need not ask.
void set_interrupt_controller(Service deliver);

// A full delivery point: held-back interrupts are delivered (when the flag is set), then
// every service runs, then a termination request (SIGTERM, SIGHUP) is acted on. Nothing
// happens while a handler runs or while the services are already running: inside a
// handler port I/O goes straight to the device, as the handler runs with interrupts off
// anyway.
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
inline bool in_interrupt() { return detail::cpu.handler_running; }

// Test support: back to the power-on state (flag set, no vectors, ports or services).
void reset_cpu();

}  // namespace pc
