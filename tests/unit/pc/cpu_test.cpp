// Interrupt flag, vectors, port dispatch and the delivery point.
#include "pc/cpu.h"

#include <gtest/gtest.h>

#include <string>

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

void handler_a()
{
    trace += pc::interrupts_enabled() ? "A(on) " : "A ";
}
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
    pc::inb(0x3FD);                            // a delivery point, but interrupts are off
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
    pc::sti();                                 // even with the flag set again inside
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

TEST_F(Cpu, ServicesRunWheneverTheProgramEntersThePc)
{
    service_runs = 0;
    pc::add_service(counting_service);
    pc::add_service(counting_service);  // once is enough
    pc::cli();
    EXPECT_EQ(service_runs, 0);  // cli is no delivery point
    pc::sti();
    EXPECT_EQ(service_runs, 1);
    pc::inb(0x20);
    pc::outb(0x20, 0x20);
    EXPECT_EQ(service_runs, 3);
    pc::int15_idle();
    EXPECT_GE(service_runs, 4);
    pc::remove_service(counting_service);
    int before = service_runs;
    pc::inb(0x20);
    EXPECT_EQ(service_runs, before);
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
