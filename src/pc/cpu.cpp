// cpu: interrupt flag, vectors, port dispatch and the delivery point.
//
// Everything here runs on the program's one thread; the guards below are against
// re-entry from a handler or a service, not against other threads.
#include "pc/cpu.h"

#include <algorithm>
#include <array>
#include <bitset>
#include <vector>

#include "pc/process.h"

namespace pc {

namespace {

struct PortRange {
    std::uint16_t first;
    std::uint16_t count;
    PortRead read;
    PortWrite write;
};

bool interrupt_flag = true;
std::array<Handler, 256> vectors{};
std::vector<PortRange> port_ranges;
std::vector<Service> services;
std::bitset<256> held_back;
bool handler_running = false;
bool services_running = false;

const PortRange* find_port(std::uint16_t port)
{
    for (const PortRange& r : port_ranges)
        if (port >= r.first && port - r.first < r.count) return &r;
    return nullptr;
}

// Runs one handler as the processor would: flags pushed, interrupts off, IRET restores.
void run_handler(int vector)
{
    Handler handler = vectors[static_cast<std::size_t>(vector)];
    if (!handler) return;
    bool saved_flag = interrupt_flag;
    interrupt_flag = false;
    handler_running = true;
    handler();
    handler_running = false;
    interrupt_flag = saved_flag;
}

void deliver_held_back()
{
    while (held_back.any() && interrupt_flag && !handler_running) {
        int vector = 0;
        while (!held_back.test(static_cast<std::size_t>(vector))) ++vector;
        held_back.reset(static_cast<std::size_t>(vector));
        run_handler(vector);
    }
}

}  // namespace

void cli() { interrupt_flag = false; }

void sti()
{
    interrupt_flag = true;
    delivery_point();
}

bool interrupts_enabled() { return interrupt_flag; }

void set_vector(int vector, Handler handler)
{
    if (vector < 0 || vector > 255) return;
    vectors[static_cast<std::size_t>(vector)] = handler;
}

Handler get_vector(int vector)
{
    if (vector < 0 || vector > 255) return nullptr;
    return vectors[static_cast<std::size_t>(vector)];
}

bool register_ports(std::uint16_t first, std::uint16_t count, PortRead read, PortWrite write)
{
    if (count == 0 || first + static_cast<std::uint32_t>(count) > 0x10000) return false;
    for (const PortRange& r : port_ranges)
        if (first < r.first + r.count && r.first < first + count) return false;
    port_ranges.push_back({first, count, read, write});
    return true;
}

void unregister_ports(std::uint16_t first)
{
    std::erase_if(port_ranges, [first](const PortRange& r) { return r.first == first; });
}

std::uint8_t inb(std::uint16_t port)
{
    const PortRange* range = find_port(port);
    std::uint8_t value = range && range->read ? range->read(port) : 0xFF;
    delivery_point();
    return value;
}

void outb(std::uint16_t port, std::uint8_t value)
{
    const PortRange* range = find_port(port);
    if (range && range->write) range->write(port, value);
    delivery_point();
}

void add_service(Service service)
{
    if (service && std::find(services.begin(), services.end(), service) == services.end())
        services.push_back(service);
}

void remove_service(Service service) { std::erase(services, service); }

void delivery_point()
{
    if (handler_running || services_running) return;
    deliver_held_back();
    services_running = true;
    // By index, without a copy: this runs on every port access. A service that removes
    // one (a device closing down) at worst makes the next one wait for the next point.
    for (std::size_t i = 0; i < services.size(); ++i) services[i]();
    services_running = false;
    deliver_held_back();
    check_termination();
}

bool raise_interrupt(int vector)
{
    if (vector < 0 || vector > 255) return false;
    if (!interrupt_flag || handler_running) {
        held_back.set(static_cast<std::size_t>(vector));
        return false;
    }
    run_handler(vector);
    return true;
}

void cancel_interrupt(int vector)
{
    if (vector >= 0 && vector <= 255) held_back.reset(static_cast<std::size_t>(vector));
}

bool in_interrupt() { return handler_running; }

void reset_cpu()
{
    interrupt_flag = true;
    vectors.fill(nullptr);
    port_ranges.clear();
    services.clear();
    held_back.reset();
    handler_running = false;
    services_running = false;
}

}  // namespace pc
