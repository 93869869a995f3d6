// The UART model register by register, its interrupt through the PIC, the transmit batch
// against a busy host, and the BIOS serial service over it.
#include <gtest/gtest.h>

#include <poll.h>
#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <ctime>
#include <string>
#include <vector>

#include "fixtures/child_run.h"
#include "pc/bios_serial.h"
#include "pc/boot.h"
#include "pc/clock.h"
#include "pc/cpu.h"
#include "pc/idle.h"
#include "pc/line.h"
#include "pc/pic.h"
#include "pc/uart.h"

namespace {

constexpr std::uint16_t COM1 = 0x3F8;

class Uart : public ::testing::Test {
protected:
    void SetUp() override { pc::boot_for_test({}, {{"PC_CONSOLE", "none"}}); }

    static std::uint8_t in(std::uint16_t offset) { return pc::inb(COM1 + offset); }
    static void out(std::uint16_t offset, std::uint8_t value) { pc::outb(COM1 + offset, value); }
    static void idle(int n = 1)
    {
        for (int i = 0; i < n; ++i) pc::int15_idle();
    }
};

// ---- Ports ---------------------------------------------------------------------------------

TEST_F(Uart, StandardAddressesAndIrqs)
{
    struct Case {
        int com;
        bool exists;
        std::uint16_t base;
        int irq;
    };
    for (Case c : {Case{1, true, 0x3F8, 4}, Case{2, true, 0x2F8, 3}, Case{3, true, 0x3E8, 4}, Case{4, true, 0x2E8, 3},
                   Case{5, false, 0, 0}, Case{6, false, 0, 0}, Case{7, true, 0x2E8, 5}, Case{8, true, 0x3E8, 5},
                   Case{9, false, 0, 0}}) {
        std::uint16_t base = 0;
        int irq = 0;
        EXPECT_EQ(pc::com_standard_address(c.com, base, irq), c.exists) << c.com;
        if (!c.exists) continue;
        EXPECT_EQ(base, c.base) << c.com;
        EXPECT_EQ(irq, c.irq) << c.com;
    }
}

TEST_F(Uart, PortsComeFromTheSettingsAndSharedAddressesAreRefused)
{
    pc::boot_for_test({}, {{"PC_CONSOLE", "none"}, {"PC_COM2", "none"}, {"PC_COM3", "none"}, {"PC_COM8", "none"}});
    EXPECT_FALSE(pc::uart_present(0x3F8));
    EXPECT_TRUE(pc::uart_present(0x2F8));
    EXPECT_TRUE(pc::uart_present(0x3E8));  // COM3's; COM8 at the same place was refused
    pc::outb(0x2F8 + pc::UART_SCR, 0x5A);
    EXPECT_EQ(pc::inb(0x2F8 + pc::UART_SCR), 0x5A);
    EXPECT_EQ(pc::inb(0x3F8 + pc::UART_SCR), 0xFF);  // nothing there: the bus floats
    // "none": nothing plugged in, no carrier.
    EXPECT_EQ(pc::inb(0x2F8 + pc::UART_MSR) & pc::UART_MSR_DCD, 0);
    EXPECT_FALSE(pc::attach_uart(0x2F8, 3, std::make_unique<pc::ScriptedLine>()));
    EXPECT_FALSE(pc::attach_uart(0x100, 9, std::make_unique<pc::ScriptedLine>()));
}

// ---- Registers ---------------------------------------------------------------------------------

TEST_F(Uart, DivisorLatchSharesTheFirstTwoRegisters)
{
    pc::ScriptedLine& line = pc::attach_test_line(1);
    out(pc::UART_IER, 0x05);
    out(pc::UART_LCR, pc::UART_LCR_DLAB | 0x03);
    out(pc::UART_DLL, 0x01);
    out(pc::UART_DLM, 0x00);
    EXPECT_EQ(in(pc::UART_DLL), 0x01);
    EXPECT_EQ(in(pc::UART_DLM), 0x00);
    out(pc::UART_LCR, 0x03);
    EXPECT_EQ(in(pc::UART_IER), 0x05);
    idle();
    EXPECT_EQ(line.sent(), "");  // the divisor write sent nothing
}

TEST_F(Uart, ReceiverTakesWhatItsFifoHoldsAtEachLook)
{
    struct Case {
        pc::UartType type;
        std::uint8_t fcr;
        std::size_t per_look;
    };
    const std::string text = "the quick brown fox jumps over the lazy dog";
    for (Case c : {Case{pc::UartType::UART_16550A, 0xC1, 16}, Case{pc::UartType::UART_16550A, 0x00, 1},
                   Case{pc::UartType::UART_16450, 0xC1, 1}, Case{pc::UartType::UART_8250, 0xC1, 1}}) {
        pc::reset_serial();
        pc::ScriptedLine& line = pc::attach_test_line(1, c.type);
        out(pc::UART_FCR, c.fcr);
        line.inject(text);
        pc::delivery_point();
        EXPECT_EQ(line.pending_input(), text.size() - c.per_look);
        std::string got;
        for (int i = 0; i < 200 && got.size() < text.size(); ++i)
            if (in(pc::UART_LSR)&pc::UART_LSR_DR) got += static_cast<char>(in(pc::UART_RBR));
        EXPECT_EQ(got, text);
        EXPECT_EQ(in(pc::UART_LSR)&pc::UART_LSR_DR, 0);
    }
}

TEST_F(Uart, InterruptCausesInPriorityOrder)
{
    pc::ScriptedLine& line = pc::attach_test_line(1);
    out(pc::UART_FCR, 0xC1);  // FIFO on, trigger 14
    out(pc::UART_IER, 0x0F);
    // Enabling the transmit interrupt with the holding register empty raises it at once;
    // reading IIR takes it away.
    EXPECT_EQ(in(pc::UART_IIR), pc::UART_IIR_FIFO_ON | pc::UART_IIR_THRI);
    EXPECT_EQ(in(pc::UART_IIR), pc::UART_IIR_FIFO_ON | pc::UART_IIR_NO_INT);

    line.inject("abc");
    pc::delivery_point();
    EXPECT_EQ(in(pc::UART_IIR), pc::UART_IIR_FIFO_ON | pc::UART_IIR_TIMEOUT);  // below the trigger
    line.inject(std::string(11, 'd'));
    pc::delivery_point();
    EXPECT_EQ(in(pc::UART_IIR), pc::UART_IIR_FIFO_ON | pc::UART_IIR_RDI);

    // A line error outranks received data, until LSR has been read.
    out(pc::UART_FCR, 0xC7);  // FIFO emptied
    line.inject_error('e', pc::LINE_FRAMING_ERROR);
    pc::delivery_point();
    EXPECT_EQ(in(pc::UART_IIR), pc::UART_IIR_FIFO_ON | pc::UART_IIR_RLSI);
    std::uint8_t lsr = in(pc::UART_LSR);
    EXPECT_EQ(lsr & (pc::UART_LSR_DR | pc::UART_LSR_FE | pc::UART_LSR_FIFO_ERROR),
              pc::UART_LSR_DR | pc::UART_LSR_FE | pc::UART_LSR_FIFO_ERROR);
    EXPECT_EQ(in(pc::UART_LSR)&pc::UART_LSR_FE, 0);  // reported once
    EXPECT_EQ(in(pc::UART_IIR), pc::UART_IIR_FIFO_ON | pc::UART_IIR_TIMEOUT);
    EXPECT_EQ(in(pc::UART_RBR), 'e');

    // Modem status comes last.
    line.set_cts(false);
    EXPECT_EQ(in(pc::UART_IIR), pc::UART_IIR_FIFO_ON | pc::UART_IIR_MSI);
    in(pc::UART_MSR);
    EXPECT_EQ(in(pc::UART_IIR), pc::UART_IIR_FIFO_ON | pc::UART_IIR_NO_INT);
}

TEST_F(Uart, ModemStatusDeltasUntilRead)
{
    pc::ScriptedLine& line = pc::attach_test_line(1);
    EXPECT_EQ(in(pc::UART_MSR), pc::UART_MSR_DCD | pc::UART_MSR_CTS | pc::UART_MSR_DSR);
    line.set_dcd(false);
    line.set_cts(false);
    line.set_ri(true);
    EXPECT_EQ(in(pc::UART_MSR), pc::UART_MSR_DSR | pc::UART_MSR_RI | pc::UART_MSR_DDCD | pc::UART_MSR_DCTS);
    EXPECT_EQ(in(pc::UART_MSR), pc::UART_MSR_DSR | pc::UART_MSR_RI);
    line.set_ri(false);  // the trailing edge of a ring
    line.set_dsr(false);
    EXPECT_EQ(in(pc::UART_MSR), pc::UART_MSR_TERI | pc::UART_MSR_DDSR);
}

TEST_F(Uart, ModemControlReachesTheLineExceptInLoopback)
{
    pc::ScriptedLine& line = pc::attach_test_line(1);
    EXPECT_EQ(in(pc::UART_MCR), pc::UART_MCR_DTR | pc::UART_MCR_RTS | pc::UART_MCR_OUT2);  // as the line was found
    out(pc::UART_MCR, pc::UART_MCR_RTS);
    EXPECT_FALSE(line.dtr());
    EXPECT_TRUE(line.rts());

    // Loopback: the outputs are held inactive, the modem inputs follow MCR, and what is
    // sent comes back.
    out(pc::UART_MCR, pc::UART_MCR_LOOP | pc::UART_MCR_DTR | pc::UART_MCR_OUT2);
    EXPECT_FALSE(line.dtr());
    EXPECT_FALSE(line.rts());
    EXPECT_EQ(in(pc::UART_MSR)&0xF0, pc::UART_MSR_DSR | pc::UART_MSR_DCD);
    out(pc::UART_THR, 'L');
    EXPECT_TRUE(in(pc::UART_LSR)&pc::UART_LSR_DR);
    EXPECT_EQ(in(pc::UART_RBR), 'L');

    out(pc::UART_MCR, pc::UART_MCR_DTR | pc::UART_MCR_RTS);
    EXPECT_TRUE(line.dtr());
    EXPECT_TRUE(line.rts());
    idle();
    EXPECT_EQ(line.sent(), "");
}

// ---- Interrupts through the PIC ---------------------------------------------------------------------

std::string received_in_handler;
int handler_calls = 0;
bool send_eoi = true;
void com1_handler()
{
    ++handler_calls;
    while (pc::inb(COM1 + pc::UART_LSR) & pc::UART_LSR_DR) received_in_handler += static_cast<char>(pc::inb(COM1));
    if (send_eoi) pc::outb(pc::PIC_COMMAND, pc::PIC_EOI);
}

TEST_F(Uart, ReceivedDataInterruptsThroughOut2AndTheMask)
{
    pc::ScriptedLine& line = pc::attach_test_line(1);
    pc::set_vector(12, com1_handler);
    out(pc::UART_IER, pc::UART_IER_RDI);
    out(pc::UART_MCR, pc::UART_MCR_DTR | pc::UART_MCR_RTS);  // OUT2 off
    pc::outb(pc::PIC_MASK, 0xFF & ~0x10);

    line.inject("a");
    pc::delivery_point();
    EXPECT_EQ(handler_calls, 0) << "no OUT2, no interrupt";
    out(pc::UART_MCR, pc::UART_MCR_DTR | pc::UART_MCR_RTS | pc::UART_MCR_OUT2);
    EXPECT_EQ(handler_calls, 1);
    EXPECT_EQ(received_in_handler, "a");

    pc::outb(pc::PIC_MASK, 0xFF);
    line.inject("b");
    pc::delivery_point();
    EXPECT_EQ(handler_calls, 1) << "masked";
    pc::outb(pc::PIC_MASK, 0xEF);
    EXPECT_EQ(handler_calls, 2);

    pc::cli();
    line.inject("c");
    pc::delivery_point();
    EXPECT_EQ(handler_calls, 2) << "interrupts off";
    pc::sti();
    EXPECT_EQ(handler_calls, 3);
    EXPECT_EQ(received_in_handler, "abc");

    // Without an end of interrupt the IRQ stays in service and nothing more comes.
    send_eoi = false;
    line.inject("d");
    pc::delivery_point();
    EXPECT_EQ(handler_calls, 4);
    EXPECT_EQ(pc::pic_in_service(), 0x10);
    line.inject("e");
    pc::delivery_point();
    EXPECT_EQ(handler_calls, 4);
    send_eoi = true;
    pc::outb(pc::PIC_COMMAND, pc::PIC_EOI);
    EXPECT_EQ(handler_calls, 5);
    EXPECT_EQ(received_in_handler, "abcde");
    EXPECT_EQ(pc::pic_in_service(), 0);
}

std::vector<int> order;
void irq3_handler() { order.push_back(3); }
void irq4_handler()
{
    order.push_back(4);
    // A higher-priority request arrives while IRQ 4 is in service (no end of interrupt).
    pc::pic_request(4, false);
    pc::pic_request(3, true);
}

TEST_F(Uart, PicServesHigherPriorityWhileALowerIsInService)
{
    pc::set_vector(11, irq3_handler);
    pc::set_vector(12, irq4_handler);
    pc::outb(pc::PIC_MASK, 0xE7);
    pc::pic_request(4, true);
    pc::delivery_point();  // IRQ 4 runs, and IRQ 3 as soon as the handler has returned
    EXPECT_EQ(order, (std::vector<int>{4, 3}));
    EXPECT_EQ(pc::pic_in_service(), 0x18);
    pc::pic_request(3, false);
    pc::outb(pc::PIC_COMMAND, pc::PIC_EOI);  // ends IRQ 3, the highest in service
    EXPECT_EQ(pc::pic_in_service(), 0x10);
    pc::outb(pc::PIC_COMMAND, pc::PIC_EOI);
    EXPECT_EQ(pc::pic_in_service(), 0);
}

// ---- The transmit batch --------------------------------------------------------------------------

TEST_F(Uart, GatheredOutputLeavesWhenTheProgramGoesIdle)
{
    pc::ScriptedLine& line = pc::attach_test_line(1);
    std::string text;
    for (int i = 0; i < 10000; ++i) text += static_cast<char>('a' + i % 26);
    auto start = std::chrono::steady_clock::now();
    for (char c : text) {
        while (!(in(pc::UART_LSR)&pc::UART_LSR_THRE)) {
        }
        out(pc::UART_THR, static_cast<std::uint8_t>(c));
    }
    // Full batches leave at once, and a batch that waits more than its age limit leaves too;
    // the age depends on how fast this machine (or a sanitizer build) runs the loop.
    auto elapsed_ms =
        std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start).count();
    idle();
    EXPECT_EQ(line.sent(), text);
    EXPECT_LE(line.write_calls(), 4 + elapsed_ms / 10 + 1) << "large writes, never one a byte";
    EXPECT_TRUE(in(pc::UART_LSR)&pc::UART_LSR_TEMT);
}

// A program that idles only to let its output leave (the flush before the next key) must not
// sleep a whole idle slice as well: with a second key already waiting, its echo would lag.
TEST_F(Uart, IdleThatSendsTheBatchDoesNotSleep)
{
    pc::ScriptedLine& line = pc::attach_test_line(1);
    auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < 10; ++i) {
        out(pc::UART_THR, static_cast<std::uint8_t>('0' + i));
        idle();
    }
    auto elapsed_ms =
        std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start).count();
    EXPECT_EQ(line.sent(), "0123456789");
    EXPECT_LT(elapsed_ms, 5 * pc::IDLE_TIMEOUT_MS) << "ten idle calls, each with output to send";
}

TEST_F(Uart, BusyHostHoldsTheTransmitterUntilItDrains)
{
    pc::ScriptedLine& line = pc::attach_test_line(1);
    line.set_accept_limit(0);
    std::size_t written = 0;
    while ((in(pc::UART_LSR)&pc::UART_LSR_THRE) && written < 10000) {
        out(pc::UART_THR, 'x');
        ++written;
    }
    EXPECT_EQ(written, pc::UART_BATCH_SIZE);
    EXPECT_EQ(in(pc::UART_LSR)&pc::UART_LSR_TEMT, 0);
    out(pc::UART_IER, pc::UART_IER_THRI);
    EXPECT_EQ(in(pc::UART_IIR)&pc::UART_IIR_ID, 0) << "not empty: no transmit interrupt";
    EXPECT_EQ(in(pc::UART_IIR)&pc::UART_IIR_NO_INT, pc::UART_IIR_NO_INT);

    line.set_accept_limit(-1);
    idle();
    EXPECT_EQ(line.sent().size(), pc::UART_BATCH_SIZE);
    EXPECT_EQ(in(pc::UART_IIR), pc::UART_IIR_THRI) << "empty again: the interrupt comes";
}

TEST_F(Uart, ModemControlWaitsForTheTextBeforeIt)
{
    pc::ScriptedLine& line = pc::attach_test_line(1);
    std::vector<bool> dtr_at_chunk;
    line.set_responder([&](pc::ScriptedLine& l, std::string_view) { dtr_at_chunk.push_back(l.dtr()); });
    for (char c : std::string("NO CARRIER")) out(pc::UART_THR, static_cast<std::uint8_t>(c));
    EXPECT_EQ(line.sent(), "");
    out(pc::UART_MCR, pc::UART_MCR_RTS | pc::UART_MCR_OUT2);
    EXPECT_EQ(line.sent(), "NO CARRIER");
    EXPECT_EQ(dtr_at_chunk, (std::vector<bool>{true}));
    EXPECT_FALSE(line.dtr());
}

// ---- The host side: what a register access and a wake-up cost -------------------------------

// A line on a pipe that counts the UART's calls: what a host line's backend would see.
class CountingLine : public pc::Line {
public:
    CountingLine()
    {
        if (pipe(in_) != 0 || pipe(out_) != 0) std::abort();
    }
    ~CountingLine() override
    {
        for (int fd : {in_[0], in_[1], out_[0], out_[1]}) close(fd);
    }
    std::size_t receive(std::uint8_t* bytes, std::uint8_t* errors, std::size_t room) override
    {
        ++receives;
        pollfd p{in_[0], POLLIN, 0};
        if (poll(&p, 1, 0) <= 0) return 0;
        ssize_t n = read(in_[0], bytes, room);
        if (n <= 0) return 0;
        for (ssize_t i = 0; i < n; ++i) errors[i] = 0;
        return static_cast<std::size_t>(n);
    }
    std::size_t transmit(const std::uint8_t* bytes, std::size_t count) override
    {
        ++transmits;
        sent.append(reinterpret_cast<const char*>(bytes), count);
        return count;
    }
    std::uint8_t modem_status() override
    {
        ++status_reads;
        return (hung_up_by_host() ? 0 : pc::LINE_DCD) | pc::LINE_CTS | pc::LINE_DSR;
    }
    void set_modem_control(std::uint8_t) override {}
    int input_fd() const override { return in_[0]; }
    int output_fd() const override { return out_[1]; }

    void type(std::string_view bytes)
    {
        ASSERT_EQ(write(in_[1], bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
    }

    int receives = 0, transmits = 0, status_reads = 0;
    std::string sent;

private:
    int in_[2] = {-1, -1}, out_[2] = {-1, -1};
};

CountingLine& attach_counting_line()
{
    auto line = std::make_unique<CountingLine>();
    CountingLine& ref = *line;
    EXPECT_TRUE(pc::attach_uart(COM1, 4, std::move(line)));
    return ref;
}

TEST_F(Uart, RegisterAccessesMakeNoHostCalls)
{
    CountingLine& line = attach_counting_line();
    pc::delivery_point();
    int receives = line.receives, status_reads = line.status_reads;
    auto start = std::chrono::steady_clock::now();
    // What the driver does for every byte it sends: IIR, LSR, MSR, THR.
    for (int i = 0; i < 1000; ++i) {
        in(pc::UART_IIR);
        in(pc::UART_LSR);
        in(pc::UART_MSR);
        out(pc::UART_THR, 'x');
    }
    // Service rounds come every SERVICE_INTERVAL points; each reads the line at most once a
    // millisecond, however fast this machine runs the loop.
    EXPECT_LE(line.status_reads - status_reads, 4000 / pc::SERVICE_INTERVAL + 1);
    EXPECT_LE(line.receives - receives, 4000 / pc::SERVICE_INTERVAL + 1);
    auto elapsed_ms =
        std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start).count();
    EXPECT_LE(line.transmits, elapsed_ms / 10 + 1) << "under a batch's size: it leaves only by age";
    idle();
    EXPECT_EQ(line.sent, std::string(1000, 'x'));
}

TEST_F(Uart, NoReadAfterAWakeUpWithNothingToRead)
{
    CountingLine& line = attach_counting_line();
    idle();
    int receives = line.receives;
    for (int i = 0; i < 5; ++i) {
        pc::ms_since_midnight();  // a program that times something short: short sleeps
        idle();
    }
    EXPECT_EQ(line.receives, receives) << "poll() said there was nothing";

    line.type("k");
    idle();
    EXPECT_GT(line.receives, receives);
    EXPECT_TRUE(in(pc::UART_LSR)&pc::UART_LSR_DR);
    EXPECT_EQ(in(pc::UART_RBR), 'k');
}

// A host line's modem lines are read again after the UART's own calls into it, and after the
// BBS's hang-up signal, which comes from outside: the very next MSR read shows it.
TEST_F(Uart, HostHangUpShowsInTheModemLinesAtOnce)
{
    fixtures::ChildEnd ended = fixtures::run_in_child([] {
        CountingLine& line = attach_counting_line();
        if (!(in(pc::UART_MSR)&pc::UART_MSR_DCD)) std::fprintf(stderr, "no carrier before");
        kill(getpid(), SIGHUP);
        pc::delivery_point();  // where the machine acts on a signal
        int reads = line.status_reads;
        std::uint8_t msr = in(pc::UART_MSR);
        std::fprintf(stderr, "dcd %d delta %d reads %d", (msr & pc::UART_MSR_DCD) != 0, (msr & pc::UART_MSR_DDCD) != 0,
                     line.status_reads - reads);
    });
    EXPECT_TRUE(ended.exited(0));
    EXPECT_EQ(ended.output, "dcd 0 delta 1 reads 0") << "the lines as the hang-up left them, from no new look";
}

TEST_F(Uart, ABatchLeftAloneLeavesOnceOld)
{
    CountingLine& line = attach_counting_line();
    out(pc::UART_THR, 'a');
    // The program keeps reaching the machine without going idle: the batch leaves at a
    // service round once it is 10 ms old.
    auto start = std::chrono::steady_clock::now();
    while (line.sent.empty() && std::chrono::steady_clock::now() - start < std::chrono::seconds(5)) in(pc::UART_LSR);
    EXPECT_EQ(line.sent, "a");
}

// ---- The port window -------------------------------------------------------------------------------

// The first UART the program reaches is bound to the port window (cpu.h): its registers read
// from a file the UART keeps current and a byte for the batch goes straight in. The same
// random accesses to it and to a second UART reached through the port table must read the
// same, send the same and raise the same interrupt lines, on a line that changes only in the
// UART's calls (the window's quick registers) and on the scripted line (modem lines looked at
// in each read), with handlers that drive each UART as the kit's driver does, and without.
// Whatever a service round may change happens only at the sync steps, for both alike.
class AnnouncedLine : public pc::ScriptedLine {
public:
    bool changes_unannounced() const override { return false; }
};

constexpr std::uint16_t COM2 = 0x2F8;

struct Side {
    std::uint16_t base;
    pc::ScriptedLine* line;
    std::string trace, ring;  // every value read; bytes the handler is to send
};
Side sides[2];

void drive(Side& side)
{
    auto rd = [&](std::uint16_t reg) {
        std::uint8_t v = pc::inb(side.base + reg);
        side.trace += static_cast<char>(v);
        return v;
    };
    for (int guard = 0; guard < 64; ++guard) {
        std::uint8_t iir = rd(pc::UART_IIR);
        if (iir & pc::UART_IIR_NO_INT) break;
        switch (iir & 0x06) {
        case 0x04:
            if (!(rd(pc::UART_LSR) & 0x1E)) rd(pc::UART_RBR);
            break;
        case 0x02:
            if ((rd(pc::UART_LSR) & pc::UART_LSR_THRE) && !side.ring.empty() && (rd(pc::UART_MSR) & pc::UART_MSR_CTS)) {
                pc::outb(side.base + pc::UART_THR, static_cast<std::uint8_t>(side.ring[0]));
                side.ring.erase(0, 1);
            }
            break;
        case 0x06: rd(pc::UART_LSR); break;
        default: rd(pc::UART_MSR); break;
        }
    }
    pc::outb(pc::PIC_COMMAND, pc::PIC_EOI);
}
void com1_drive() { drive(sides[0]); }
void com2_drive() { drive(sides[1]); }

// "" when the two traces agree, else where they part, in hexadecimal.
std::string first_difference(const std::string& a, const std::string& b)
{
    std::size_t at = 0;
    while (at < a.size() && at < b.size() && a[at] == b[at]) ++at;
    if (at == a.size() && at == b.size()) return "";
    auto hex = [&](const std::string& t) {
        std::string out;
        char cell[4];
        for (std::size_t i = at >= 8 ? at - 8 : 0; i < t.size() && i < at + 8; ++i) {
            std::snprintf(cell, sizeof cell, "%02X ", static_cast<std::uint8_t>(t[i]));
            out += cell;
        }
        return out;
    };
    return "read " + std::to_string(at) + ": " + hex(a) + "| " + hex(b);
}

void run_differential(bool announced, bool handlers, unsigned seed)
{
    pc::reset_serial();
    pc::set_clock_step(1);  // the idle calls of the sync steps do not sleep
    for (int i = 0; i < 2; ++i) {
        std::uint16_t base = i == 0 ? COM1 : COM2;
        auto line = announced ? std::make_unique<AnnouncedLine>() : std::make_unique<pc::ScriptedLine>();
        sides[i] = {base, line.get(), "", ""};
        ASSERT_TRUE(pc::attach_uart(base, i == 0 ? 4 : 3, std::move(line)));
    }
    pc::inb(COM1 + pc::UART_SCR);
    ASSERT_EQ(pc::detail::window.base, COM1) << "COM1, reached first, holds the window";
    pc::set_vector(12, handlers ? com1_drive : nullptr);
    pc::set_vector(11, handlers ? com2_drive : nullptr);
    pc::outb(pc::PIC_MASK, handlers ? 0xE7 : 0xFF);

    std::uint32_t state = seed;
    auto next = [&](std::uint32_t n) {
        state = state * 1103515245u + 12345u;
        return (state >> 8) % n;
    };
    constexpr std::uint8_t FCRS[] = {0xC1, 0xC7, 0x00, 0x41, 0x87};
    // The hosts take what the UARTs hand them only at the sync steps: a service round between
    // the two sides' accesses could write one side's batch by its age and not the other's.
    for (Side& side : sides) side.line->set_accept_limit(0);
    for (int step = 0; step < 4000; ++step) {
        std::uint32_t kind = next(100);
        std::uint16_t reg = static_cast<std::uint16_t>(next(8));
        std::uint8_t value = static_cast<std::uint8_t>(next(256));
        if (reg == pc::UART_IER) value &= 0x0F;
        if (reg == pc::UART_FCR) value = FCRS[next(5)];
        // A handler's receive step cannot empty the FIFO with the divisor latch in the way.
        if (reg == pc::UART_LCR) value = next(4) == 0 && !handlers ? 0x83 : 0x03;
        if (reg == pc::UART_MCR) value = next(6) == 0 ? (value & 0x1F) : 0x0B;
        std::uint32_t sync = next(12);
        std::string bytes(1 + next(3), static_cast<char>(value));
        std::uint8_t line_bit = static_cast<std::uint8_t>(0x10 << next(4));
        bool on = next(2);
        for (Side& side : sides) {
            if (kind < 40) {
                side.trace += static_cast<char>(pc::inb(side.base + reg));
            } else if (kind < 65) {
                pc::outb(side.base + pc::UART_THR, value);
            } else if (kind < 80) {
                pc::outb(side.base + reg, value);
            } else if (kind < 82) {
                // A polling driver's burst, enough to fill a batch the host does not take.
                for (int i = 0; i < 1500; ++i) {
                    std::uint8_t lsr = pc::inb(side.base + pc::UART_LSR);
                    side.trace += static_cast<char>(lsr);
                    if (lsr & pc::UART_LSR_THRE) pc::outb(side.base + pc::UART_THR, static_cast<std::uint8_t>(i));
                }
            } else if (kind < 85) {
                side.ring += bytes;  // the driver's start of transmission
                pc::cli();
                if (pc::inb(side.base + pc::UART_LSR) & pc::UART_LSR_THRE) {
                    pc::outb(side.base + pc::UART_THR, static_cast<std::uint8_t>(side.ring[0]));
                    side.ring.erase(0, 1);
                }
                pc::sti();
            } else if (sync <= 1) {
                // A byte only where the receiver has room: one left waiting on the line would
                // be taken by whichever service round comes first, for both sides at once.
                if (pc::inb(side.base + pc::UART_LSR) & pc::UART_LSR_DR) continue;
                if (sync == 0) side.line->inject(bytes.substr(0, 1));
                else side.line->inject_error(value, pc::LINE_FRAMING_ERROR);
            } else if (sync == 2) {
                if (line_bit == pc::LINE_CTS) side.line->set_cts(on);
                if (line_bit == pc::LINE_DSR) side.line->set_dsr(on);
                if (line_bit == pc::LINE_RI) side.line->set_ri(on);
                if (line_bit == pc::LINE_DCD) side.line->set_dcd(on);
            } else if (sync == 3) {
                side.line->set_accept_limit(-1);
            }
        }
        if (kind >= 85) {
            for (int i = 0; i < 2; ++i) pc::int15_idle();
            for (Side& side : sides) side.line->set_accept_limit(0);
            std::uint8_t requests = pc::pic_requests();
            ASSERT_EQ((requests >> 4) & 1, (requests >> 3) & 1) << "interrupt lines part at step " << step;
        }
        ASSERT_EQ(first_difference(sides[0].trace, sides[1].trace), "") << "reads part at step " << step;
    }
    for (Side& side : sides) side.line->set_accept_limit(-1);
    pc::int15_idle();
    EXPECT_EQ(sides[0].line->sent(), sides[1].line->sent());
    EXPECT_GT(sides[0].line->sent().size(), 1000u);
}

TEST_F(Uart, PortWindowReadsAndSendsAsThePortTableDoes)
{
    for (bool announced : {true, false})
        for (bool handlers : {false, true}) {
            SCOPED_TRACE(std::string(announced ? "announced" : "scripted") + (handlers ? ", handlers" : ""));
            run_differential(announced, handlers, 7 + announced * 2 + handlers);
        }
}

// ---- BIOS interrupt 14h ---------------------------------------------------------------------------

TEST_F(Uart, BiosSerialService)
{
    pc::ScriptedLine& line = pc::attach_test_line(2);
    pc::outb(0x2F8 + pc::UART_MCR, 0);
    EXPECT_EQ(pc::int14_send(1, 'A') & pc::BIOS_SERIAL_TIMEOUT, 0);
    EXPECT_TRUE(line.dtr()) << "the BIOS raises DTR and RTS to send";
    EXPECT_TRUE(line.rts());
    idle();
    EXPECT_EQ(line.sent(), "A");

    std::uint16_t status = pc::int14_status(1);
    EXPECT_EQ(status >> 8 & pc::UART_LSR_DR, 0);
    EXPECT_EQ(status & 0xF0, pc::UART_MSR_DCD | pc::UART_MSR_CTS | pc::UART_MSR_DSR);
    line.inject("z");
    pc::delivery_point();
    status = pc::int14_status(1);
    EXPECT_TRUE(status >> 8 & pc::UART_LSR_DR);
    pc::Int14Receive r = pc::int14_receive(1);
    EXPECT_EQ(r.ah, 0);
    EXPECT_EQ(r.al, 'z');

    line.set_dcd(false);
    EXPECT_EQ(pc::int14_status(1) & pc::UART_MSR_DCD, 0);

    // No UART at COM1: a time-out at once.
    EXPECT_EQ(pc::int14_status(0), pc::BIOS_SERIAL_TIMEOUT << 8);
    EXPECT_EQ(pc::int14_send(0, 'x'), pc::BIOS_SERIAL_TIMEOUT);
    EXPECT_EQ(pc::int14_receive(0).ah, pc::BIOS_SERIAL_TIMEOUT);

    // CTS held low: the send gives up after its wait and sends nothing, and the wait costs
    // its time, not a processor for that time.
    line.set_cts(false);
    std::clock_t cpu = std::clock();
    auto wall = std::chrono::steady_clock::now();
    EXPECT_TRUE(pc::int14_send(1, 'B') & pc::BIOS_SERIAL_TIMEOUT);
    EXPECT_GE(std::chrono::steady_clock::now() - wall, std::chrono::milliseconds(pc::BIOS_SERIAL_WAIT_MS));
    EXPECT_LT(double(std::clock() - cpu) / CLOCKS_PER_SEC, 0.25 * pc::BIOS_SERIAL_WAIT_MS / 1000.0);
    idle();
    EXPECT_EQ(line.sent(), "A");
}

}  // namespace
