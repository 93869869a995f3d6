// The serial driver against the virtual UART and PIC: set-up from the port table and the
// environment, what open and close do to the registers, the receive and transmit steps
// (XOFF, Ctrl-K, 0xE3, line errors, CTS), the transmit ring's water marks, the BIOS path.
#include <string>
#include <vector>

#include "serial_fixture.h"

namespace {

using ComDriver = SerialFixture;

constexpr std::uint16_t PIC_MASK_PORT = 0x21;
constexpr std::uint16_t IER = 1, IIR = 2, FCR = 2, LCR = 3, MCR = 4;

int other_handler_calls = 0;
void other_handler() { ++other_handler_calls; }

// ---- Set-up ---------------------------------------------------------------------------

struct SetUpCase {
    const char* name;
    int com;
    const char* combase;
    const char* comirq;
    std::uint16_t port, base, irq;
    std::uint8_t vector, mask;
};

void PrintTo(const SetUpCase& c, std::ostream* os) { *os << c.name; }

class ComSetUp : public SerialFixture, public ::testing::WithParamInterface<SetUpCase> {};

TEST_P(ComSetUp, TableAndEnvironment)
{
    const SetUpCase& c = GetParam();
    pc::setenv("COMBASE", c.combase);
    pc::setenv("COMIRQ", c.comirq);
    door.life.local_call = false;
    door.serial.com_port = static_cast<std::uint16_t>(c.com);
    door.serial.bios_com = true;  // set-up only
    com_open();
    EXPECT_EQ(door.serial.com_port, c.port);
    if (c.port == 0) return;
    EXPECT_EQ(door.serial.com_base, c.base);
    EXPECT_EQ(door.serial.com_irq, c.irq);
    EXPECT_EQ(door.serial.com_vector, c.vector);
    EXPECT_EQ(door.serial.com_irq_mask, c.mask);
}

INSTANTIATE_TEST_SUITE_P(Ports, ComSetUp,
                         ::testing::Values(SetUpCase{"Com2Defaults", 2, "", "", 2, 0x2F8, 3, 11, 0x08},
                                           SetUpCase{"Com1Overridden", 1, "760", "5", 1, 0x2F8, 5, 13, 0x20},
                                           SetUpCase{"HexBaseReadAsItsDigits", 1, "0x2F8", "", 1, 28, 4, 12,
                                                     0x10},  // 0, 2, 8
                                           SetUpCase{"ZeroSelectsTheTable", 3, "0", "0", 3, 0x3E8, 4, 12, 0x10},
                                           SetUpCase{"Com8Defaults", 8, "", "", 8, 0x3E8, 5, 13, 0x20},
                                           SetUpCase{"Com5IsNoPort", 5, "", "", 0, 0, 0, 0, 0},
                                           SetUpCase{"BaseWithoutIrqIsNoPort", 6, "1000", "", 0, 0, 0, 0, 0},
                                           SetUpCase{"Com5Overridden", 5, "1000", "4", 5, 1000, 4, 12, 0x10},
                                           SetUpCase{"Com9IsNoPort", 9, "", "", 0, 0, 0, 0, 0},
                                           SetUpCase{"SecondControllerIrqIsNoPort", 1, "", "10", 0, 0, 0, 0, 0}),
                         [](const ::testing::TestParamInfo<SetUpCase>& info) { return std::string(info.param.name); });

TEST_F(ComDriver, LocalCallHasNoPortAndEveryOperationSaysSo)
{
    pc::ScriptedLine& line = pc::attach_test_line(1);
    door.life.local_call = true;
    door.serial.com_port = 1;
    door.serial.bios_com = false;
    com_open();
    EXPECT_EQ(door.serial.com_port, 0);
    EXPECT_EQ(pc::get_vector(12), nullptr);
    line.inject("x");
    com_send("dropped");
    run();
    EXPECT_FALSE(com_char_ready());
    EXPECT_EQ(com_read_char(), KEY_CALL_LOST);
    EXPECT_FALSE(com_carrier());
    EXPECT_EQ(line.sent(), "");
    com_close();
    EXPECT_TRUE(door.serial.bios_com);
}

// ---- Open and close ------------------------------------------------------------------------

TEST_F(ComDriver, OpenProgramsTheUartAndThePic)
{
    pc::set_vector(12, other_handler);
    open_port(1);
    EXPECT_TRUE(door.serial.handler_installed);
    EXPECT_EQ(door.serial.old_com_vector, other_handler);
    EXPECT_NE(pc::get_vector(12), other_handler);
    EXPECT_EQ(uart(IER), 0x03);
    EXPECT_EQ(uart(MCR) & 0x0B, 0x0B);  // DTR, RTS, OUT2
    EXPECT_EQ(uart(LCR) & 0x80, 0);
    EXPECT_EQ(uart(IIR) & 0xC0, 0xC0);  // FIFO on
    EXPECT_EQ(pc::inb(PIC_MASK_PORT) & 0x10, 0);
    EXPECT_TRUE(line_->dtr());
    EXPECT_TRUE(line_->rts());
}

TEST_F(ComDriver, CloseRestoresRegistersVectorAndOnlyThisIrqsMaskBit)
{
    pc::ScriptedLine& line = pc::attach_test_line(1);
    pc::outb(0x3F8 + LCR, 0x1A);
    pc::outb(0x3F8 + MCR, 0x01);
    pc::outb(0x3F8 + IER, 0x00);
    pc::outb(PIC_MASK_PORT, 0xF8);  // IRQ 4 masked
    pc::set_vector(12, other_handler);
    door.life.local_call = false;
    door.serial.com_port = 1;
    door.serial.bios_com = false;
    com_open();
    EXPECT_EQ(pc::inb(PIC_MASK_PORT), 0xE8);
    // Another driver changes its own bits meanwhile: they stay as they are now.
    pc::outb(PIC_MASK_PORT, pc::inb(PIC_MASK_PORT) & ~0x80);
    com_send("bye");
    com_close();

    run();
    EXPECT_EQ(line.sent(), "bye");
    EXPECT_EQ(pc::inb(0x3F8 + LCR), 0x1A);
    EXPECT_EQ(pc::inb(0x3F8 + MCR), 0x03);  // as found after the set-up raised DTR and RTS
    EXPECT_EQ(pc::inb(0x3F8 + IER), 0x00);
    EXPECT_EQ(pc::inb(PIC_MASK_PORT), 0x78);
    EXPECT_EQ(pc::get_vector(12), other_handler);
    EXPECT_EQ(pc::inb(0x3F8 + IIR) & 0xC0, 0);  // FIFO off
    EXPECT_EQ(door.serial.old_com_vector, nullptr);
    EXPECT_FALSE(door.serial.handler_installed);
    EXPECT_TRUE(door.serial.bios_com);
    // Closing again, or a port never opened, does nothing.
    com_close();
    EXPECT_EQ(pc::get_vector(12), other_handler);
}

TEST_F(ComDriver, No16550LeavesTheFifoAloneWhateverItsCase)
{
    struct Case {
        const char* value;
        bool fifo_touched;
    };
    for (Case c : {Case{"ON", false}, Case{"on", false}, Case{"oN", false}, Case{"OFF", true}, Case{"", true}}) {
        pc::reset_serial();
        door = DoorState{};
        pc::setenv("NO16550", c.value);
        pc::attach_test_line(1);
        // The FIFO as the BBS left it: on with trigger level 1.
        pc::outb(0x3F8 + FCR, 0x01);
        door.life.local_call = false;
        door.serial.com_port = 1;
        door.serial.bios_com = false;
        com_open();
        EXPECT_EQ(pc::inb(0x3F8 + IIR) & 0xC0, 0xC0) << c.value;
        com_close();
        EXPECT_EQ(pc::inb(0x3F8 + IIR) & 0xC0, c.fifo_touched ? 0 : 0xC0) << c.value;
    }
}

// ---- Receiving -----------------------------------------------------------------------------

TEST_F(ComDriver, ReceivedBytesReachComReadChar)
{
    pc::ScriptedLine& line = open_port(1);
    line.inject("hi");
    EXPECT_EQ(com_read_char(), 'h');
    EXPECT_TRUE(com_char_ready());
    EXPECT_EQ(com_read_char(), 'i');
    EXPECT_FALSE(com_char_ready());
}

TEST_F(ComDriver, FilteredBytesAreNeverDelivered)
{
    struct Case {
        std::string input;
        bool seven_bit;
        std::string delivered;
    };
    const std::vector<Case> cases = {
        {"a\xE3"
         "b",
         false, "ab"},            // the call-lost code
        {"\xC1\xE3", true, "A"},  // seven-bit strips bit 7 (0xE3 is tested first)
        {"\xC1", false, "\xC1"},
    };
    for (const Case& c : cases) {
        pc::reset_serial();
        door = DoorState{};
        door.serial.seven_bit = c.seven_bit;
        pc::ScriptedLine& line = open_port(1);
        line.inject(c.input);
        run();
        std::string got;
        while (com_char_ready()) got += static_cast<char>(com_read_char());
        EXPECT_EQ(got, c.delivered);
    }
}

TEST_F(ComDriver, BytesWithLineErrorsAreDiscarded)
{
    pc::ScriptedLine& line = open_port(1);
    line.inject_error('x', pc::LINE_FRAMING_ERROR);
    line.inject_error('y', pc::LINE_PARITY_ERROR);
    line.inject_error(0, pc::LINE_BREAK);
    line.inject("z");
    EXPECT_EQ(com_read_char(), 'z');
    EXPECT_FALSE(com_char_ready());
}

TEST_F(ComDriver, FullReceiveRingDropsWhatFollows)
{
    pc::ScriptedLine& line = open_port(1);
    line.inject(std::string(COM_BUFFER_SIZE, 'a') + "bcd");
    for (int i = 0; i < 400 && line.pending_input() > 0; ++i) run(1);
    EXPECT_EQ(line.pending_input(), 0u);
    EXPECT_EQ(door.serial.rx.count, COM_BUFFER_SIZE);
    std::string got;
    while (com_char_ready()) got += static_cast<char>(com_read_char());
    EXPECT_EQ(got, std::string(COM_BUFFER_SIZE, 'a'));
}

TEST_F(ComDriver, CarrierLossEndsTheReadAndResumesOutput)
{
    pc::ScriptedLine& line = open_port(1);
    line.inject("\x13");
    run();
    ASSERT_TRUE(door.serial.xoff_paused);
    line.set_dcd(false);
    EXPECT_FALSE(com_carrier());
    EXPECT_EQ(com_read_char(), KEY_CALL_LOST);
    EXPECT_FALSE(door.serial.xoff_paused);
}

// ---- Flow control ----------------------------------------------------------------------------

TEST_F(ComDriver, CtrlSPausesOutputAndAnyNextCharacterResumesIt)
{
    pc::ScriptedLine& line = open_port(1);
    for (const char* resume : {"x", "\x13"}) {
        line.take_sent();
        line.inject("\x13");
        run();
        ASSERT_TRUE(door.serial.xoff_paused) << resume;
        com_send("queued");
        EXPECT_EQ(sent(), "") << resume;
        line.inject(resume);
        EXPECT_EQ(sent(), "queued") << resume;
        EXPECT_FALSE(door.serial.xoff_paused);
        EXPECT_FALSE(com_char_ready()) << "the resuming character is not delivered";
    }
}

TEST_F(ComDriver, WhileAKeyIsAwaitedCtrlSIsAKeyAndFfPauses)
{
    pc::ScriptedLine& line = open_port(1);
    door.serial.xoff_char = XOFF_NONE;  // as the key wait sets it
    line.inject("\x13");
    EXPECT_EQ(com_read_char(), 0x13);
    EXPECT_FALSE(door.serial.xoff_paused);

    line.inject("\xFF");
    run();
    EXPECT_TRUE(door.serial.xoff_paused);
    EXPECT_FALSE(com_char_ready());
    line.inject("q");
    run();
    EXPECT_FALSE(door.serial.xoff_paused);
    EXPECT_FALSE(com_char_ready());

    com_send("x");
    EXPECT_EQ(door.serial.xoff_char, 0x13);
}

TEST_F(ComDriver, CtrlKFromTheCallerCancelsEverything)
{
    pc::ScriptedLine& line = open_port(1);
    line.set_cts(false);
    com_send("queued output");
    door.out.type_ahead = "abc";
    door.input.input_line = "typed";
    door.out.line_count = 5;
    line.inject("k\x0b");
    run();
    EXPECT_EQ(door.serial.tx.count, 0);
    EXPECT_EQ(door.serial.rx.count, 0);
    EXPECT_EQ(door.out.line_count, 9000);
    EXPECT_TRUE(door.out.type_ahead.empty());
    EXPECT_TRUE(door.input.input_line.empty());
    line.set_cts(true);
    EXPECT_EQ(sent(), "");
    EXPECT_FALSE(com_char_ready());
}

// The caller's Ctrl-K arrives just after the key that was seen waiting: the read finds the
// ring emptied under it. It ends at once with no key rather than waiting for the caller to type
// again, which would keep the key wait's limits from ever acting.
int idles_seen = 0;
void count_idle() { ++idles_seen; }

TEST_F(ComDriver, CtrlKThatEmptiesTheRingUnderAReadEndsIt)
{
    pc::ScriptedLine& line = open_port(1);
    line.set_cts(false);  // output stays queued, so the read runs the receive step first
    com_send("queued output");
    line.inject("a");
    ASSERT_TRUE(com_char_ready());
    line.inject("\x0b");
    idles_seen = 0;
    pc::add_idle_hook(count_idle);
    line.set_responder(nullptr);
    EXPECT_EQ(com_read_char(), KEY_CALL_LOST);
    EXPECT_LT(idles_seen, 10);
    pc::remove_idle_hook(count_idle);
    EXPECT_EQ(door.out.line_count, 9000);  // the abort is there for the key wait to see
    EXPECT_TRUE(com_carrier());
}

TEST_F(ComDriver, CtsLowHoldsOutputUnlessIgnored)
{
    for (bool ignore : {false, true}) {
        pc::reset_serial();
        door = DoorState{};
        door.serial.ignore_cts = ignore;
        pc::ScriptedLine& line = open_port(1);
        line.set_cts(false);
        com_send("text");
        EXPECT_EQ(sent(), ignore ? "text" : "") << ignore;
        // CTS coming back interrupts nothing: the next start of transmission goes on.
        line.set_cts(true);
        com_flush();
        EXPECT_EQ(sent(), "text") << ignore;
    }
}

// What the transmit ring held at each idle call during a com_send; each idle call lets
// 100 more bytes onto the wire.
std::vector<int> ring_at_idle;
pc::ScriptedLine* throttled = nullptr;
void let_100_bytes_out()
{
    ring_at_idle.push_back(door.serial.tx.count);
    throttled->set_accept_limit(100);
}

TEST_F(ComDriver, SendWaitsAboveHighWaterUntilLowWater)
{
    pc::ScriptedLine& line = open_port(1);
    // Fill the wire (the UART's batch) while the host takes nothing: the ring then holds
    // everything sent after.
    line.set_accept_limit(0);
    const std::string chunk(255, 'x');
    for (int i = 0; i < 16; ++i) com_send(chunk);
    com_send(std::string(pc::UART_BATCH_SIZE - 16 * 255, 'x'));
    ASSERT_EQ(door.serial.tx.count, 0);

    throttled = &line;
    pc::add_idle_hook(let_100_bytes_out);
    for (int i = 0; i < 10; ++i) com_send(chunk);
    EXPECT_EQ(door.serial.tx.count, 2550);
    com_send(chunk);  // finds 2550, no more than 2700: queued at once
    EXPECT_EQ(door.serial.tx.count, 2805);
    EXPECT_TRUE(ring_at_idle.empty());

    com_send(chunk);  // finds 2805: waits until 2400 or fewer remain
    ASSERT_FALSE(ring_at_idle.empty());
    EXPECT_EQ(ring_at_idle.front(), 2805);
    // At most 200 bytes leave between two looks at the ring.
    EXPECT_GT(door.serial.tx.count, 2200 + 255);
    EXPECT_LE(door.serial.tx.count, 2400 + 255);
    pc::remove_idle_hook(let_100_bytes_out);

    line.set_accept_limit(-1);
    com_flush();
    run();
    EXPECT_EQ(line.sent().size(), pc::UART_BATCH_SIZE + 12u * 255);
}

// After the call a line that takes nothing is given up: after a minute, or at once while it has
// taken nothing since it was last given up, or at once without a carrier. The caller's Ctrl-S
// outlives the give-up; a lost carrier takes it away.
TEST_F(ComDriver, AfterTheCallALineThatNeverDrainsIsGivenUp)
{
    pc::ScriptedLine& line = open_port(1);
    door.life.forced_logoff = true;
    line.inject("\x13");
    com_send("held");
    ASSERT_TRUE(door.serial.xoff_paused);
    std::uint32_t start = pc::ms_since_midnight();
    com_flush();
    EXPECT_EQ(door.serial.tx.count, 0);
    EXPECT_GE(pc::ms_since_midnight() - start, 60000u);
    EXPECT_LT(pc::ms_since_midnight() - start, 61000u);
    EXPECT_TRUE(door.serial.xoff_paused);

    com_send("held again");
    start = pc::ms_since_midnight();
    com_flush();
    EXPECT_EQ(door.serial.tx.count, 0);
    EXPECT_LT(pc::ms_since_midnight() - start, 1000u);

    line.set_dcd(false);
    com_send("nobody there");
    start = pc::ms_since_midnight();
    com_flush();
    EXPECT_EQ(door.serial.tx.count, 0);
    EXPECT_LT(pc::ms_since_midnight() - start, 1000u);
    EXPECT_FALSE(door.serial.xoff_paused);
    EXPECT_EQ(line.sent(), "");
}

// ---- Output, DTR ------------------------------------------------------------------------------

TEST_F(ComDriver, OutputLeavesInLargeWrites)
{
    pc::ScriptedLine& line = open_port(1);
    std::string expected;
    for (int i = 0; i < 100; ++i) {
        std::string text = "line " + std::to_string(i) + std::string(70, '.') + "\r\n";
        com_send(text);
        expected += text;
    }
    com_flush();
    run(1);
    EXPECT_EQ(line.sent(), expected);
    // Batches of up to 4096 bytes; a slow run may cut one early when it ages.
    EXPECT_LE(line.write_calls(), 8);
}

TEST_F(ComDriver, DtrDropsAndRises)
{
    pc::ScriptedLine& line = open_port(1);
    com_lower_dtr();
    EXPECT_FALSE(line.dtr());
    EXPECT_TRUE(line.rts());
    com_raise_dtr();
    EXPECT_TRUE(line.dtr());
}

// ---- BIOS path -----------------------------------------------------------------------------------

TEST_F(ComDriver, BiosPathPollsTheSameUart)
{
    door.serial.seven_bit = true;
    pc::ScriptedLine& line = open_port(2, true);
    EXPECT_EQ(pc::get_vector(11), nullptr);
    EXPECT_EQ(pc::inb(0x2F8 + IER), 0);

    com_send("hi\x13");
    EXPECT_EQ(sent(), "hi\x13");

    // No XOFF, no Ctrl-K and no seven-bit here; 0xE3 still never comes through.
    line.inject("\x13\x0b\xC1\xE3z");
    std::string got;
    for (int i = 0; i < 20; ++i)
        if (com_char_ready()) got += static_cast<char>(com_read_char());
    EXPECT_EQ(got, "\x13\x0b\xC1z");
    EXPECT_FALSE(door.serial.xoff_paused);

    EXPECT_TRUE(com_carrier());
    line.set_dcd(false);
    EXPECT_FALSE(com_carrier());
    EXPECT_EQ(com_read_char(), KEY_CALL_LOST);

    com_lower_dtr();
    EXPECT_FALSE(line.dtr());
    com_close();
    EXPECT_FALSE(line.dtr());  // nothing restored on this path
}

}  // namespace
