// cpu: interrupt flag, vectors, port dispatch and the delivery point.
//
// Everything here runs on the program's one thread; the guards below are against
// re-entry from a handler or a service, not against other threads.
#include "pc/cpu.h"

#include <time.h>

#include <algorithm>
#include <array>
#include <bitset>
#include <memory>
#include <vector>

#include "pc/process.h"

namespace pc {

namespace detail {

CpuState cpu;
const PortSlot* port_table[0x10000] = {};
std::uint16_t quick_value[0x10000] = {};
std::uint16_t quick_after_read[0x10000] = {};
PortWindow window;
std::array<Handler, 256> vectors{};
long long machine_time_ns = 0;

}  // namespace detail

namespace {

using detail::cpu;

// A claimed range: a slot for each port, which the port table points at, so ranges never
// move.
struct PortRange {
    std::uint16_t first;
    std::uint16_t count;
    PortRead plain_read;
    PortWrite plain_write;
    std::vector<detail::PortSlot> slots;
};

using detail::machine_time_ns;
using detail::vectors;
std::vector<std::unique_ptr<PortRange>> port_ranges;
std::vector<Service> services;
std::bitset<256> held_back;
int held_count = 0;  // bits set in held_back
bool service_wanted = false;
Service interrupt_controller = nullptr;

// A claimed port without a reader floats as an unclaimed one; one without a writer
// ignores what is written. Every slot has both, so a port access tests one pointer.
std::uint8_t floating_read(void*, std::uint16_t) { return 0xFF; }
void ignored_write(void*, std::uint16_t, std::uint8_t) {}

// Plain handlers reach their device through the range they were registered with.
std::uint8_t plain_read(void* range, std::uint16_t port) { return static_cast<PortRange*>(range)->plain_read(port); }
void plain_write(void* range, std::uint16_t port, std::uint8_t value)
{
    static_cast<PortRange*>(range)->plain_write(port, value);
}

bool add_range(std::unique_ptr<PortRange> range)
{
    std::uint32_t first = range->first, count = range->count;
    if (count == 0 || first + count > 0x10000) return false;
    for (std::uint32_t port = first; port < first + count; ++port)
        if (detail::port_table[port]) return false;
    for (std::uint32_t port = first; port < first + count; ++port)
        detail::port_table[port] = &range->slots[port - first];
    port_ranges.push_back(std::move(range));
    return true;
}

// The countdown is parked (it counts down from PARKED while the machine runs, far from 0).
bool parked() { return cpu.countdown >= detail::PARKED / 2; }

// Something waits for the next delivery point. The points are not counted meanwhile: the
// count so far is kept, unless the countdown is parked (the machine runs; it counts again
// when it is done).
void note_attention()
{
    if (parked()) {
        cpu.attention = true;
        return;
    }
    if (!cpu.attention) {
        cpu.attention = true;
        cpu.points_left = cpu.countdown + 1;
    }
    cpu.countdown = 0;
}

// Parks the countdown while the machine runs, and gives it back after (counting again from
// where it stood, or at once to the next point when something came up meanwhile).
class Parked {
public:
    Parked() : saved_(cpu.countdown), had_attention_(cpu.attention), was_parked_(parked())
    {
        if (!was_parked_ && !had_attention_) cpu.points_left = saved_ + 1;
        cpu.countdown = detail::PARKED;
    }
    ~Parked()
    {
        if (was_parked_) cpu.countdown = saved_;
        else cpu.countdown = cpu.attention ? 0 : cpu.points_left - 1;
    }
    Parked(const Parked&) = delete;
    Parked& operator=(const Parked&) = delete;

private:
    int saved_;
    bool had_attention_;
    bool was_parked_;
};

// Runs one handler as the processor would: flags pushed, interrupts off, IRET restores.
void call_handler(Handler handler)
{
    bool saved_flag = cpu.interrupt_flag;
    cpu.interrupt_flag = false;
    cpu.handler_running = true;
    handler();
    cpu.handler_running = false;
    cpu.interrupt_flag = saved_flag;
}

// ... with the countdown parked meanwhile (a delivery point has parked it already).
void run_handler(int vector)
{
    Handler handler = vectors[static_cast<std::size_t>(vector)];
    if (!handler) return;
    if (parked()) {
        call_handler(handler);
        return;
    }
    Parked parked;
    call_handler(handler);
}

void hold_back(int vector)
{
    if (held_back.test(static_cast<std::size_t>(vector))) return;
    held_back.set(static_cast<std::size_t>(vector));
    ++held_count;
}

void deliver_held_back()
{
    while (held_count > 0 && cpu.interrupt_flag && !cpu.handler_running) {
        int vector = 0;
        while (!held_back.test(static_cast<std::size_t>(vector))) ++vector;
        held_back.reset(static_cast<std::size_t>(vector));
        --held_count;
        run_handler(vector);
    }
}

// The controller looks once a point; it asks again for the next one when it leaves a
// request it could deliver. A point with interrupts off, or inside a handler, leaves the
// request standing.
void deliver_requests()
{
    if (!cpu.controller_wanted || !cpu.interrupt_flag || cpu.handler_running) return;
    cpu.controller_wanted = false;
    if (interrupt_controller) {
        cpu.controller_running = true;
        interrupt_controller();
        cpu.controller_running = false;
    }
    deliver_held_back();
}

long long coarse_clock_ns()
{
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC_COARSE, &ts);
    return static_cast<long long>(ts.tv_sec) * 1'000'000'000LL + ts.tv_nsec;
}

void run_services()
{
    cpu.points_left = SERVICE_INTERVAL;
    service_wanted = false;
    machine_time_ns = coarse_clock_ns();
    cpu.services_running = true;
    // By index: a service that removes one (a device closing down) at worst makes the
    // next one wait for the next round.
    for (std::size_t i = 0; i < services.size(); ++i) services[i]();
    cpu.services_running = false;
}

void update_attention()
{
    cpu.attention = held_count > 0 || cpu.controller_wanted || service_wanted || cpu.every_point > 0;
}

void point(bool full)
{
    if (cpu.handler_running || cpu.services_running) return;
    Parked parked;
    deliver_held_back();
    deliver_requests();
    if (full || service_wanted || cpu.every_point > 0 || cpu.points_left <= 0) {
        run_services();
        deliver_held_back();
        deliver_requests();
        check_termination();
    }
    update_attention();
}

}  // namespace

namespace detail {

// With interrupts off nothing can be delivered before the sti (a point of its own): a
// point then does something only when the services are due.
void slow_point()
{
    if (!cpu.interrupt_flag && cpu.attention && !service_wanted && cpu.every_point == 0 && cpu.points_left > 0) {
        cpu.countdown = 0;
        return;
    }
    point(false);
}

}  // namespace detail

void set_vector(int vector, Handler handler)
{
    if (vector < 0 || vector > 255) return;
    vectors[static_cast<std::size_t>(vector)] = handler;
}

bool register_ports(std::uint16_t first, std::uint16_t count, PortRead read, PortWrite write)
{
    auto range = std::make_unique<PortRange>(PortRange{first, count, read, write, {}});
    range->slots.assign(count, {read ? plain_read : floating_read, write ? plain_write : ignored_write, range.get()});
    return add_range(std::move(range));
}

bool register_device_ports(std::uint16_t first, std::uint16_t count, const DevicePortRead* reads,
                           const DevicePortWrite* writes, void* device)
{
    auto range = std::make_unique<PortRange>(PortRange{first, count, nullptr, nullptr, {}});
    for (std::uint16_t i = 0; i < count; ++i)
        range->slots.push_back({reads[i] ? reads[i] : floating_read, writes[i] ? writes[i] : ignored_write, device});
    return add_range(std::move(range));
}

void unregister_ports(std::uint16_t first)
{
    std::erase_if(port_ranges, [first](const std::unique_ptr<PortRange>& r) {
        if (r->first != first) return false;
        for (std::uint32_t port = r->first; port < static_cast<std::uint32_t>(r->first) + r->count; ++port)
            detail::port_table[port] = nullptr;
        return true;
    });
}

namespace {

// Every port of the window back to the port table, and the window free.
void clear_port_window()
{
    detail::PortWindow& w = detail::window;
    if (w.base != detail::NO_PORT) {
        for (std::uint32_t port = w.base; port < w.base + detail::WINDOW_PORTS && port < detail::NO_PORT; ++port)
            detail::quick_value[port] = detail::quick_after_read[port] = 0;
    }
    w = detail::PortWindow{};
}

}  // namespace

bool bind_port_window(const void* owner, std::uint16_t first)
{
    if ((detail::window.owner && detail::window.owner != owner) || first > detail::NO_PORT - detail::WINDOW_PORTS)
        return false;
    clear_port_window();
    detail::window.owner = owner;
    detail::window.base = first;
    return true;
}

void release_port_window(const void* owner)
{
    if (detail::window.owner == owner) clear_port_window();
}

void add_service(Service service)
{
    if (service && std::find(services.begin(), services.end(), service) == services.end()) {
        services.push_back(service);
        request_service();
    }
}

void remove_service(Service service) { std::erase(services, service); }

void request_service()
{
    service_wanted = true;
    note_attention();
}

void service_every_point(bool on)
{
    if (on) ++cpu.every_point;
    else if (cpu.every_point > 0) --cpu.every_point;
    if (cpu.every_point > 0) note_attention();
}

long long read_machine_clock()
{
    machine_time_ns = coarse_clock_ns();
    return machine_time_ns;
}

void set_interrupt_controller(Service deliver) { interrupt_controller = deliver; }

void request_attention()
{
    cpu.controller_wanted = true;
    note_attention();
}

void delivery_point() { point(true); }

bool raise_interrupt(int vector)
{
    if (vector < 0 || vector > 255) return false;
    if (!cpu.interrupt_flag || cpu.handler_running) {
        hold_back(vector);
        note_attention();
        return false;
    }
    run_handler(vector);
    return true;
}

void cancel_interrupt(int vector)
{
    if (vector < 0 || vector > 255 || !held_back.test(static_cast<std::size_t>(vector))) return;
    held_back.reset(static_cast<std::size_t>(vector));
    --held_count;
}

void reset_cpu()
{
    vectors.fill(nullptr);
    for (const auto& r : port_ranges)
        for (std::uint32_t port = r->first; port < static_cast<std::uint32_t>(r->first) + r->count; ++port)
            detail::port_table[port] = nullptr;
    port_ranges.clear();
    services.clear();
    held_back.reset();
    held_count = 0;
    service_wanted = false;
    interrupt_controller = nullptr;
    cpu = detail::CpuState{};
    clear_port_window();
}

}  // namespace pc
