// Interrupt flag, vectors, port dispatch and the delivery point.
#include <gtest/gtest.h>

#include <string>

#include "pc/cpu.h"
#include "pc/idle.h"

namespace {

std::string trace;

class Cpu : public ::testing::Test {
protected:
    void SetUp() override
    {
        pc::reset_cpu();
        pc::reset_idle();
        trace.clear();
    }
    void TearDown() override { pc::reset_cpu(); }
};

std::uint8_t device_read(std::uint16_t port) { return static_cast<std::uint8_t>(port & 0xFF); }
void device_write(std::uint16_t port, std::uint8_t value)
{
    trace += "w" + std::to_string(port) + "=" + std::to_string(value) + " ";
}

TEST_F(Cpu, PortsGoToTheDeviceThatClaimedThem)
{
    ASSERT_TRUE(pc::register_ports(0x3F8, 8, device_read, device_write));
    EXPECT_FALSE(pc::register_ports(0x3FF, 2, device_read, device_write));  // overlaps
    EXPECT_FALSE(pc::register_ports(0x3F0, 9, device_read, device_write));
    EXPECT_TRUE(pc::register_ports(0x3F0, 8, nullptr, nullptr));
    EXPECT_EQ(pc::inb(0x3FD), 0xFD);
    EXPECT_EQ(pc::inb(0x3F3), 0xFF);  // claimed without a reader
    EXPECT_EQ(pc::inb(0x2F8), 0xFF);  // nobody there: a floating bus
    pc::outb(0x3F8, 65);
    pc::outb(0x2F8, 66);
    EXPECT_EQ(trace, "w1016=65 ");
    pc::unregister_ports(0x3F8);
    EXPECT_EQ(pc::inb(0x3FD), 0xFF);
}

void handler_a() { trace += pc::interrupts_enabled() ? "A(on) " : "A "; }
void handler_b() { trace += "B "; }

TEST_F(Cpu, VectorsHoldHandlers)
{
    EXPECT_EQ(pc::get_vector(0x0C), nullptr);
    pc::set_vector(0x0C, handler_a);
    EXPECT_EQ(pc::get_vector(0x0C), handler_a);
    pc::set_vector(256, handler_b);
    pc::set_vector(-1, handler_b);
    EXPECT_EQ(pc::get_vector(256), nullptr);
}

TEST_F(Cpu, InterruptRunsAtOnceWithInterruptsOff)
{
    pc::set_vector(0x0C, handler_a);
    EXPECT_TRUE(pc::interrupts_enabled());
    EXPECT_TRUE(pc::raise_interrupt(0x0C));
    EXPECT_EQ(trace, "A ");
    EXPECT_TRUE(pc::interrupts_enabled());  // restored as IRET does
    EXPECT_FALSE(pc::in_interrupt());
}

TEST_F(Cpu, InterruptWaitsForSti)
{
    pc::set_vector(0x0C, handler_a);
    pc::cli();
    EXPECT_FALSE(pc::raise_interrupt(0x0C));
    EXPECT_FALSE(pc::raise_interrupt(0x0C));  // held once, like a request bit
    pc::inb(0x3FD);                           // a delivery point, but interrupts are off
    EXPECT_EQ(trace, "");
    pc::sti();
    EXPECT_EQ(trace, "A ");
    pc::sti();
    EXPECT_EQ(trace, "A ");

    pc::cli();
    pc::raise_interrupt(0x0C);
    pc::cancel_interrupt(0x0C);
    pc::sti();
    EXPECT_EQ(trace, "A ");
}

void handler_raising_b()
{
    trace += "A ";
    EXPECT_TRUE(pc::in_interrupt());
    EXPECT_FALSE(pc::raise_interrupt(0x0B));  // no re-entry: held back
    pc::sti();                                // even with the flag set again inside
    pc::inb(0x21);
    trace += "a ";
}

TEST_F(Cpu, NoInterruptInsideAHandler)
{
    pc::set_vector(0x0C, handler_raising_b);
    pc::set_vector(0x0B, handler_b);
    pc::raise_interrupt(0x0C);
    EXPECT_EQ(trace, "A a ");
    pc::delivery_point();
    EXPECT_EQ(trace, "A a B ");
}

int service_runs = 0;
void counting_service() { ++service_runs; }
void raising_service()
{
    if (service_runs++ == 0) pc::raise_interrupt(0x0C);
}

// A port access costs no service round: the services run at the point after one asked,
// at every SERVICE_INTERVAL-th point, at every full point (the idle call's), and at every
// point while a device needs that.
TEST_F(Cpu, ServicesRunWhenAskedAndEveryIntervalOfPoints)
{
    service_runs = 0;
    pc::add_service(counting_service);
    pc::add_service(counting_service);  // once is enough
    pc::cli();
    EXPECT_EQ(service_runs, 0);  // cli is no delivery point
    pc::sti();
    EXPECT_EQ(service_runs, 1) << "the first point after it was added";
    pc::inb(0x20);
    pc::outb(0x20, 0x20);
    pc::sti();
    EXPECT_EQ(service_runs, 1) << "quick points between rounds";

    for (int i = 0; i < pc::SERVICE_INTERVAL; ++i) pc::inb(0x20);
    EXPECT_EQ(service_runs, 2) << "a round every SERVICE_INTERVAL points";

    pc::request_service();
    pc::inb(0x20);
    EXPECT_EQ(service_runs, 3) << "a device asked";

    pc::delivery_point();
    pc::int15_idle();
    EXPECT_EQ(service_runs, 6) << "full points: the idle call makes two";

    pc::service_every_point(true);
    pc::inb(0x20);
    pc::sti();
    EXPECT_EQ(service_runs, 8);
    pc::service_every_point(false);
    pc::inb(0x20);
    EXPECT_EQ(service_runs, 8);

    pc::remove_service(counting_service);
    pc::delivery_point();
    EXPECT_EQ(service_runs, 8);
}

// The machine's clock for services is read once a round, not at each point.
TEST_F(Cpu, ServicesSeeTheClockOfTheirRound)
{
    pc::delivery_point();
    long long round = pc::machine_ns();
    EXPECT_GT(round, 0);
    for (int i = 0; i < pc::SERVICE_INTERVAL / 2; ++i) pc::inb(0x20);
    EXPECT_EQ(pc::machine_ns(), round);
    EXPECT_GE(pc::read_machine_clock(), round);
}

// The interrupt controller is asked at the next point after its request_attention, and
// again at each point while the flag keeps the request waiting.
int controller_calls = 0;
void controller() { ++controller_calls; }

TEST_F(Cpu, ControllerIsAskedAfterItsRequestWhenInterruptsAreOn)
{
    controller_calls = 0;
    pc::set_interrupt_controller(controller);
    pc::inb(0x20);
    EXPECT_EQ(controller_calls, 0) << "nothing requested";
    pc::request_attention();
    pc::cli();
    pc::inb(0x20);
    pc::outb(0x20, 0);
    EXPECT_EQ(controller_calls, 0) << "interrupts off: the request waits";
    pc::sti();
    EXPECT_EQ(controller_calls, 1);
    pc::inb(0x20);
    EXPECT_EQ(controller_calls, 1) << "asked once per request";
}

TEST_F(Cpu, ServiceCanRaiseAnInterruptThatIsDeliveredAtOnce)
{
    service_runs = 0;
    pc::set_vector(0x0C, handler_a);
    pc::add_service(raising_service);
    pc::inb(0x3FD);
    EXPECT_EQ(trace, "A ");
}

}  // namespace
