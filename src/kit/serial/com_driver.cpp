// The serial driver. Two paths behind one set of operations:
//
//   set-up ........... port table, COMBASE / COMIRQ, the rings, DTR and RTS
//   UART path ........ open (vector, registers, PIC mask), interrupt handler with its
//                      receive and transmit steps, start transmission, close
//   BIOS path ........ interrupt 14h, polled, the receive ring as a staging buffer
//   operations ....... com_open ... cancel_output, each dispatching on bios_com
//
// The handler runs with interrupts off and owns the receive ring's head and the
// transmit ring's tail; the main program touches the rings only between cli and sti,
// one byte at a time, so a received Ctrl-K can empty them at any moment in between.
//
// The waits for the transmit ring (drain_to) know whom they wait on. While the call is on,
// the call's limits run as in a key wait: a line that takes nothing for as long as the
// keyboard limit ends the call as the keyboard time-out does, and the caller's own Ctrl-S
// holds output for as long as the caller likes within those limits. After the call, a line
// that takes nothing is given up. In the modem's dialogue after the hang-up, no carrier is
// the normal state: only a modem that takes nothing ends the wait.
#include "kit/serial/com_driver.h"

#include "kit/door_state.h"
#include "kit/dos/fatal.h"
#include "kit/util/control_chars.h"
#include "kit/util/dates.h"
#include "kit/util/numbers.h"
#include "kit/util/strings.h"
#include "pc/bios_serial.h"
#include "pc/cpu.h"
#include "pc/env.h"

namespace {

// UART registers, by offset from com_base.
constexpr std::uint16_t REG_DATA = 0;  // receive buffer / transmit holding
constexpr std::uint16_t REG_IER = 1;
constexpr std::uint16_t REG_IIR = 2;  // read
constexpr std::uint16_t REG_FCR = 2;  // write
constexpr std::uint16_t REG_LCR = 3;
constexpr std::uint16_t REG_MCR = 4;
constexpr std::uint16_t REG_LSR = 5;
constexpr std::uint16_t REG_MSR = 6;

constexpr std::uint8_t IIR_NONE_PENDING = 0x01;
constexpr std::uint8_t IIR_CAUSE = 0x06;
constexpr std::uint8_t IIR_RECEIVED = 0x04;  // also the FIFO character time-out
constexpr std::uint8_t IIR_TRANSMIT = 0x02;

constexpr std::uint8_t IER_RECEIVE_AND_TRANSMIT = 0x03;
constexpr std::uint8_t FCR_FIFO_ON_TRIGGER_14 = 0xC1;
constexpr std::uint8_t FCR_FIFO_OFF = 0x00;
constexpr std::uint8_t LCR_DLAB = 0x80;
constexpr std::uint8_t MCR_DTR = 0x01;
constexpr std::uint8_t MCR_RTS = 0x02;
constexpr std::uint8_t MCR_OUT2 = 0x08;
constexpr std::uint8_t LSR_DATA_READY = 0x01;
constexpr std::uint8_t LSR_LINE_ERRORS = 0x1E;  // overrun, parity, framing, break
constexpr std::uint8_t LSR_THR_EMPTY = 0x20;
constexpr std::uint8_t LSR_TRANSMITTER_EMPTY = 0x40;
constexpr std::uint8_t MSR_CTS = 0x10;
constexpr std::uint8_t MSR_DCD = 0x80;

// The 8259.
constexpr std::uint16_t PIC_COMMAND = 0x20;
constexpr std::uint16_t PIC_MASK = 0x21;
constexpr std::uint8_t PIC_EOI = 0x20;

// BIOS interrupt 14h.
constexpr std::uint8_t BIOS_LINE_DATA_READY = 0x01;  // AH
constexpr std::uint8_t BIOS_MODEM_DCD = 0x80;        // AL

// After the call, a wait for the transmit ring gives up on a line that has taken nothing for
// this long: a line held by CTS or XOFF with nobody there would otherwise keep the node.
constexpr std::int32_t STALLED_SECONDS = 60;
// A modem takes the off-hook command or it is not there: one that takes nothing for this long
// (it resets for a moment after DTR drops, with CTS low) is given up.
constexpr std::int32_t MODEM_STALLED_SECONDS = 5;

// Whom a wait for the transmit ring waits on.
enum class Party { caller, modem };

struct ComDefault {
    std::uint16_t base;
    std::uint16_t irq;
};
// COM1-COM8; COM5 and COM6 have none.
constexpr ComDefault COM_DEFAULTS[9] = {
    {0, 0}, {0x3F8, 4}, {0x2F8, 3}, {0x3E8, 4}, {0x2E8, 3}, {0, 0}, {0, 0}, {0x2E8, 5}, {0x3E8, 5},
};

SerialState& s() { return door.serial; }

std::uint16_t reg(std::uint16_t offset) { return static_cast<std::uint16_t>(s().com_base + offset); }

// The environment variable's decimal digits; 0 when it has none.
std::uint16_t env_number(const char* name) { return digits_word(BoundedString<128>(pc::getenv(name))); }

bool fifo_allowed() { return !env_on("NO16550"); }

// Interrupts off around ring work, put back as they were (the output core calls
// cancel_output with them off already).
class InterruptsOff {
public:
    InterruptsOff() : were_on_(pc::interrupts_enabled()) { pc::cli(); }
    ~InterruptsOff()
    {
        if (were_on_) pc::sti();
    }

private:
    bool were_on_;
};

// ---- Set-up -------------------------------------------------------------------------

void set_up()
{
    SerialState& st = s();
    st.xoff_paused = false;
    if (st.com_port > 8) st.com_port = 0;
    if (st.com_port != 0) {
        st.com_base = env_number("COMBASE");
        if (st.com_base == 0) st.com_base = COM_DEFAULTS[st.com_port].base;
        st.com_irq = env_number("COMIRQ");
        if (st.com_irq == 0) st.com_irq = COM_DEFAULTS[st.com_port].irq;
        // Only the first interrupt controller is served: an IRQ above 7 has no vector
        // or mask bit here, so the port counts as absent, as one without a base does.
        if (st.com_base == 0 || st.com_irq == 0 || st.com_irq > 7) st.com_port = 0;
        std::uint16_t irq = st.com_irq > 7 ? 0 : st.com_irq;
        st.com_vector = static_cast<std::uint8_t>(8 + irq);
        st.com_irq_mask = static_cast<std::uint8_t>(1u << irq);
    }
    st.rx.reset();
    st.tx.reset();
    st.tx_moved = false;
    st.tx_given_up = false;
    com_raise_dtr();
}

// ---- UART path ------------------------------------------------------------------------

[[gnu::always_inline]] inline void transmit_step()
{
    SerialState& st = s();
    if (st.transmit_guard) return;
    st.transmit_guard = true;
    if (pc::inb(reg(REG_LSR)) & LSR_THR_EMPTY) {
        if (!st.tx.empty() && !st.xoff_paused && (st.ignore_cts || (pc::inb(reg(REG_MSR)) & MSR_CTS))) {
            pc::outb(reg(REG_DATA), st.tx.take());
            st.tx_moved = true;
        }
    }
    st.transmit_guard = false;
}

void receive_step()
{
    SerialState& st = s();
    std::uint8_t lsr = pc::inb(reg(REG_LSR));
    if (lsr & LSR_LINE_ERRORS) {
        pc::inb(reg(REG_DATA));
        return;
    }
    if (!(lsr & LSR_DATA_READY)) return;
    std::uint8_t b = pc::inb(reg(REG_DATA));
    if (st.xoff_paused) {
        // Any character resumes output, a second Ctrl-S included, and is not delivered.
        st.xoff_paused = false;
        transmit_step();
    } else if (b == st.xoff_char) {
        st.xoff_paused = true;
    } else if (b == CTRL_K) {
        cancel_output();
    } else if (b == KEY_CALL_LOST) {
        // never delivered as typed input
    } else if (!st.rx.full()) {
        st.rx.put(b);
    }
}

// The interrupt handler: every pending cause, then the end of interrupt.
void com_interrupt()
{
    for (;;) {
        std::uint8_t iir = pc::inb(reg(REG_IIR));
        if (iir & IIR_NONE_PENDING) break;
        switch (iir & IIR_CAUSE) {
        case IIR_RECEIVED: receive_step(); break;
        case IIR_TRANSMIT: transmit_step(); break;
        default: pc::inb(reg(REG_MSR)); break;
        }
    }
    pc::outb(PIC_COMMAND, PIC_EOI);
}

// Runs the receive step first so that an XOFF or Ctrl-K already waiting in the UART acts
// before the next byte leaves; the transmit step then starts what the holding-register
// interrupt carries on.
void start_transmission()
{
    SerialState& st = s();
    if (st.tx.empty() || st.com_port == 0) return;
    InterruptsOff off;
    receive_step();
    transmit_step();
}

// The call is on while the door still serves the caller: not after the logoff, in the
// shutdown or on the fatal path.
bool call_is_on() { return !door.life.forced_logoff && !door.life.shutting_down && !door.fatal.in_fatal_exit; }

// Whether a wait for the caller's line goes on after `stalled` seconds in which it took
// nothing. While the call is on, its limits decide (and may end it); a wait that begins
// while they are being looked at (a message they show, a sysop function) counts as one
// after the call, so that it cannot start them again.
bool caller_wait_goes_on(std::int32_t stalled)
{
    SerialState& st = s();
    if (fatal_wait_over()) return false;
    if (call_is_on() && !st.call_check_running) {
        st.call_check_running = true;
        bool on = serial_hooks.output_wait_check && serial_hooks.output_wait_check(stalled);
        st.call_check_running = false;
        if (on) return true;
    }
    return !st.tx_given_up && stalled < STALLED_SECONDS;
}

// What is queued is dropped: nobody will read it. Until a byte leaves again, later waits on
// the same line give up at once.
void give_up_transmit_ring()
{
    SerialState& st = s();
    InterruptsOff off;
    st.tx.reset();
    st.tx_moved = false;
    st.tx_given_up = true;
}

// Keeps the transmitter going until the transmit ring holds no more than `limit` bytes, or
// until the wait is given up. Without a carrier there is no caller: a wait for the caller
// gives up at once, and the caller's Ctrl-S no longer holds the line. A caller's Ctrl-S
// otherwise stays in force whatever ends the wait; only the character that resumes clears it.
void drain_to(std::uint16_t limit, Party party)
{
    SerialState& st = s();
    std::int32_t modem_since = seconds_now();
    while (st.tx.count > limit) {
        start_transmission();
        give_up_slice();
        if (st.tx.count <= limit) break;
        std::int32_t now = seconds_now();
        if (st.tx_moved) {
            st.tx_moved = false;
            st.tx_given_up = false;
            st.tx_stuck_since = now;
            modem_since = now;
        }
        // Midnight, or the clock was set back: the count starts again.
        if (now < st.tx_stuck_since) st.tx_stuck_since = now;
        if (now < modem_since) modem_since = now;
        bool carrier = (pc::inb(reg(REG_MSR)) & MSR_DCD) != 0;
        if (!carrier) st.xoff_paused = false;
        bool go_on = party == Party::modem ? now - modem_since < MODEM_STALLED_SECONDS
                                           : carrier && caller_wait_goes_on(now - st.tx_stuck_since);
        if (!go_on) {
            give_up_transmit_ring();
            break;
        }
    }
}

// After the ring, the UART itself: while its transmitter still holds bytes, one more
// release of the time slice lets them leave. It waits no longer: a caller's side that
// is slow to read gets the rest while the door goes on.
void let_transmitter_empty()
{
    if (!(pc::inb(reg(REG_LSR)) & LSR_TRANSMITTER_EMPTY)) give_up_slice();
}

void uart_open()
{
    SerialState& st = s();
    if (st.com_port == 0) return;
    st.old_com_vector = pc::get_vector(st.com_vector);
    pc::set_vector(st.com_vector, com_interrupt);
    st.handler_installed = true;
    pc::cli();
    st.saved_lcr = pc::inb(reg(REG_LCR));
    st.saved_mcr = pc::inb(reg(REG_MCR));
    st.saved_ier = pc::inb(reg(REG_IER));
    st.saved_pic_mask = pc::inb(PIC_MASK);
    // Nothing tests for a FIFO: on a UART without one the write goes nowhere.
    if (fifo_allowed()) pc::outb(reg(REG_FCR), FCR_FIFO_ON_TRIGGER_14);
    pc::outb(reg(REG_LCR), static_cast<std::uint8_t>(st.saved_lcr & ~LCR_DLAB));
    pc::outb(reg(REG_MCR), static_cast<std::uint8_t>(pc::inb(reg(REG_MCR)) | MCR_OUT2));
    pc::outb(reg(REG_IER), IER_RECEIVE_AND_TRANSMIT);
    pc::outb(PIC_MASK, static_cast<std::uint8_t>(pc::inb(PIC_MASK) & ~st.com_irq_mask));
    pc::sti();
    pc::cli();
    st.rx.reset();
    pc::sti();
}

void uart_close()
{
    SerialState& st = s();
    if (st.com_base == COM_NOT_SET_UP || !st.handler_installed) return;
    com_flush();
    pc::cli();
    pc::set_vector(st.com_vector, st.old_com_vector);
    pc::outb(reg(REG_LCR), st.saved_lcr);
    pc::outb(reg(REG_MCR), st.saved_mcr);
    pc::outb(reg(REG_IER), st.saved_ier);
    std::uint8_t mask = pc::inb(PIC_MASK);
    mask = static_cast<std::uint8_t>((mask & ~st.com_irq_mask) | (st.saved_pic_mask & st.com_irq_mask));
    pc::outb(PIC_MASK, mask);
    if (fifo_allowed()) pc::outb(reg(REG_FCR), FCR_FIFO_OFF);
    pc::sti();
    st.old_com_vector = nullptr;
    st.handler_installed = false;
}

// ---- BIOS path -------------------------------------------------------------------------

std::uint16_t bios_port() { return static_cast<std::uint16_t>(s().com_port - 1); }

// One look at the port: a waiting character goes to the receive ring. The character the
// kit uses for "call lost" is never taken as typed input, on this path as on the other.
void bios_poll()
{
    SerialState& st = s();
    if (st.com_port == 0) return;
    std::uint8_t line_status = static_cast<std::uint8_t>(pc::int14_status(bios_port()) >> 8);
    if (!(line_status & BIOS_LINE_DATA_READY)) return;
    pc::Int14Receive r = pc::int14_receive(bios_port());
    if (r.al != KEY_CALL_LOST && !st.rx.full()) st.rx.put(r.al);
}

bool bios_carrier()
{
    if (s().com_port == 0) return false;
    bios_poll();
    return (pc::int14_status(bios_port()) & BIOS_MODEM_DCD) != 0;
}

}  // namespace

// ---- Operations ----------------------------------------------------------------------------

SerialHooks serial_hooks;

void com_open()
{
    SerialState& st = s();
    if (door.life.local_call) st.com_port = 0;
    set_up();
    if (!st.bios_com) uart_open();
}

void com_close()
{
    if (!s().bios_com) uart_close();
    s().bios_com = true;
}

void com_send(const BoundedString<255>& text)
{
    SerialState& st = s();
    st.xoff_char = CTRL_S;
    if (st.com_port == 0) return;
    if (st.bios_com) {
        for (std::size_t i = 0; i < text.length(); ++i) pc::int14_send(bios_port(), text.byte(i));
        return;
    }
    if (st.tx.count > TX_HIGH_WATER) drain_to(TX_LOW_WATER, Party::caller);
    // A ring that was empty is not stuck: the line's time to take the text starts now.
    if (st.tx.empty() && !st.tx_given_up) st.tx_stuck_since = seconds_now();
    for (std::size_t i = 0; i < text.length(); ++i) {
        InterruptsOff off;
        if (!st.tx.full()) st.tx.put(text.byte(i));
    }
    start_transmission();
}

bool com_char_ready()
{
    SerialState& st = s();
    if (st.com_port == 0) return false;
    if (st.bios_com) bios_poll();
    else start_transmission();
    return !st.rx.empty();
}

std::uint8_t com_read_char()
{
    SerialState& st = s();
    if (st.com_port == 0) return KEY_CALL_LOST;
    if (st.bios_com) {
        // Polled without releasing the time slice.
        while (st.rx.empty() && bios_carrier()) {
        }
        return st.rx.empty() ? KEY_CALL_LOST : st.rx.take();
    }
    // A key seen waiting can be taken away before it is read: a Ctrl-K received meanwhile
    // empties the ring. The read then ends with no key (the key wait takes KEY_CALL_LOST from
    // here for none), so that the wait goes on with its limits and sees the abort.
    const bool key_was_waiting = !st.rx.empty();
    for (;;) {
        start_transmission();
        if (!st.rx.empty()) {
            std::uint8_t b;
            {
                InterruptsOff off;
                b = st.rx.take();
            }
            if (st.seven_bit) b &= 0x7F;
            return b;
        }
        if (key_was_waiting) return KEY_CALL_LOST;
        give_up_slice();
        if (!(pc::inb(reg(REG_MSR)) & MSR_DCD)) {
            st.xoff_paused = false;
            start_transmission();
            return KEY_CALL_LOST;
        }
    }
}

bool com_carrier()
{
    SerialState& st = s();
    if (st.com_port == 0) return false;
    if (st.bios_com) return bios_carrier();
    return (pc::inb(reg(REG_MSR)) & MSR_DCD) != 0;
}

void com_flush()
{
    if (s().bios_com) return;
    pc::sti();
    drain_to(0, Party::caller);
    if (s().com_port != 0) let_transmitter_empty();
}

void com_flush_modem()
{
    if (s().bios_com) return;
    pc::sti();
    drain_to(0, Party::modem);
    if (s().com_port != 0) let_transmitter_empty();
}

void com_wait_low_water()
{
    if (s().bios_com) return;
    drain_to(TX_LOW_WATER, Party::caller);
}

void com_lower_dtr()
{
    if (s().com_port == 0) return;
    pc::outb(reg(REG_MCR), static_cast<std::uint8_t>(pc::inb(reg(REG_MCR)) & ~MCR_DTR));
}

void com_raise_dtr()
{
    if (s().com_port == 0) return;
    pc::outb(reg(REG_MCR), static_cast<std::uint8_t>(pc::inb(reg(REG_MCR)) | MCR_DTR | MCR_RTS));
}

void cancel_output()
{
    s().tx.reset();
    s().rx.reset();
    door.out.line_count = LINE_COUNT_CANCELLED;
    door.out.type_ahead.clear();
    door.input.input_line.clear();
}

void com_init_rings()
{
    s().rx = RingBuffer{};
    s().tx = RingBuffer{};
}
