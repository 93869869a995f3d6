// uart: the 8250 / 16450 / 16550A model and the machine's serial ports.
//
//   the chip ........ class Uart: one handler per register, the receive FIFO, the
//                     transmit batch, the modem status deltas, the interrupt causes
//   the window ...... the port window of cpu.h: the register file of the port in use,
//                     published after each change, its quick accesses taken back before
//   host side ....... service (the service rounds of cpu.h), before_idle (the idle hook),
//                     write_batch
//   the machine ..... port dispatch, attach_uart, serial_boot, the exit procedure
//
// Timing. A real UART moves a byte every few hundred microseconds; this one moves them
// whenever the program reaches pc. The receiver takes from the host only what its FIFO
// has room for, so input the door has not read yet stays in the host's buffers (and the
// host's flow control) instead of overrunning. The transmitter's "wire" is the batch: the
// holding register is empty again as soon as a byte is written while the batch has room,
// so the driver's transmit interrupt keeps coming and one interrupt can move the whole
// transmit ring; the batch leaves in one write when the program goes idle, when it fills,
// when it is 10 ms old, or before DTR or RTS change, so that a hang-up never overtakes
// the text before it.
//
// Cost. The driver reaches these registers several times for every byte it sends, so a
// register access does no host call and reads no clock: the modem lines are looked at again
// only when the line says they may have changed (and once a millisecond for a serial port's
// real lines, in the service rounds), and the interrupt line goes to the PIC only when its
// level changes. The first port the program reaches binds the port window (cpu.h): its
// registers then read from a file of values kept current with every change of the chip's
// state (the interrupt identification and the line status among them), and a byte for the
// transmit batch goes straight in, while the batch has room, without a call. Everything
// else the chip does (every other register access, the service rounds, the idle hook, the
// interrupt line's look) first takes back what the quick accesses changed (bytes in the
// batch, a transmit-empty cause raised or taken) and publishes the file again after.
#include "pc/uart.h"

#include <poll.h>
#include <time.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "pc/cpu.h"
#include "pc/env.h"
#include "pc/host_report.h"
#include "pc/idle.h"
#include "pc/pic.h"
#include "pc/process.h"

namespace pc {

namespace {

constexpr std::size_t FIFO_SIZE = 16;
// A byte the program wrote while the holding register showed full still goes out (a
// real FIFO would take it), up to this many beyond the batch size; then it is lost, as
// a transmitter overrun loses it.
constexpr std::size_t BATCH_SLACK = FIFO_SIZE;
constexpr long long BATCH_MAX_AGE_NS = 10'000'000;
constexpr long long RETRY_INTERVAL_NS = 1'000'000;  // a busy host, an empty read
constexpr int CONTROL_FLUSH_WAIT_MS = 1000;         // before DTR/RTS change
constexpr int FINAL_FLUSH_WAIT_MS = 2000;           // at the end of the run
constexpr std::array<std::uint8_t, 4> TRIGGER_LEVELS = {1, 4, 8, 14};

// The machine's coarse clock (cpu.h) times the batch's age and the retry intervals.
long long monotonic_ns() { return read_machine_clock(); }

}  // namespace

class Uart {
public:
    // The IRQ is the PIC's business: attach_uart connects the chip's interrupt line there.
    Uart(std::uint16_t base, std::unique_ptr<Line> line, UartType type)
        : base_(base), type_(type), line_(std::move(line)),
          batch_size_(line_->has_modem() ? UART_BATCH_SIZE : UART_LARGE_BATCH_SIZE),
          batch_capacity_(batch_size_ + BATCH_SLACK),
          batch_(std::make_unique_for_overwrite<std::uint8_t[]>(batch_capacity_))
    {
        mcr_ = static_cast<std::uint8_t>((line_->initial_modem_control() & (UART_MCR_DTR | UART_MCR_RTS)) |
                                         UART_MCR_OUT2);
        control_sent_ = line_outputs();
        msr_lines_ = static_cast<std::uint8_t>(line_->modem_status() & 0xF0);
        unannounced_ = line_->changes_unannounced();
        if (unannounced_) service_every_point(true);
    }
    // The PIC is told by reset_serial, which takes the ports down; at the end of the
    // process the PIC may be gone before the ports are.
    ~Uart()
    {
        release_port_window(this);
        if (unannounced_) service_every_point(false);
    }

    std::uint16_t base() const { return base_; }
    Line& line() { return *line_; }

    // By register offset; a constant offset picks its register at compile time.
    std::uint8_t read(std::uint16_t offset)
    {
        used_ = true;
        bind_window();
        WindowSync sync(*this);
        switch (offset & 7) {
        case UART_RBR: return read_rbr();
        case UART_IER: return read_ier();
        case UART_IIR: return read_iir();
        case UART_LCR: return read_lcr();
        case UART_MCR: return read_mcr();
        case UART_LSR: return read_lsr();
        case UART_MSR: return read_msr();
        default: return read_scr();
        }
    }
    void write(std::uint16_t offset, std::uint8_t value)
    {
        used_ = true;
        bind_window();
        WindowSync sync(*this);
        switch (offset & 7) {
        case UART_THR: write_thr(value); break;
        case UART_IER: write_ier(value); break;
        case UART_FCR: write_fcr(value); break;
        case UART_LCR: write_lcr(value); break;
        case UART_MCR: write_mcr(value); break;
        case UART_LSR: write_lsr(value); break;
        case UART_MSR: write_msr(value); break;
        default: write_scr(value); break;
        }
        // A write can raise a cause (the holding register, IER, OUT2): the PIC looks again.
        pic_line_may_have_risen();
    }

    // The chip's interrupt output, as the PIC reads it. On a PC it reaches the PIC only
    // through OUT2.
    bool irq_line()
    {
        // The window's IIR entry holds the pending cause as the quick accesses left it.
        if (sync_depth_ == 0 && holds_port_window(this))
            return (detail::quick_value[base_ + UART_IIR] & IRQ_ENTRY_MASK) == IRQ_ENTRY_UP;
        return irq_gate() && pending_cause() != UART_IIR_NO_INT;
    }

    // The program has reached this port's registers: a driver is talking to a caller on
    // it (a LOCAL run, or a caller at the BBS's own console, never touches the port).
    bool used() const { return used_; }
    // The host hung the line up (Line::hang_up_by_host): the modem lines read as they now
    // are from the next register access on.
    void host_hung_up()
    {
        WindowSync sync(*this);
        line_->hang_up_by_host();
        refresh_modem_status();
    }
    // The line is gone and had no modem: nobody at its far end can tell how long the
    // program still waits.
    bool far_end_gone() const { return without_modem() && (line_->receive_gone() || line_->transmit_gone()); }
    // A line in use with nothing at its far end that a modem's pauses would wait for.
    bool without_modem() const { return !released_ && !line_->has_modem(); }
    // Text gathered that the host has not taken yet.
    bool output_pending()
    {
        take_from_window();
        return batch_pending() > 0;
    }

    void service();
    void before_idle();
    // Writes the gathered output to the host now (write_batch).
    void flush(int wait_ms)
    {
        WindowSync sync(*this);
        write_batch(wait_ms);
    }
    void release();

private:
    // ---- The port window ----
    // Around everything the chip does on its own or through the port table: the quick
    // accesses are taken into the chip's state first, and the file is published after. Only
    // the outermost of nested ones does either. The service rounds and the idle hook, which
    // mostly find nothing to do, publish only when the chip's state moved (changes_).
    class WindowSync {
    public:
        enum When { ALWAYS, IF_CHANGED };
        explicit WindowSync(Uart& uart, When when = ALWAYS) : uart_(uart), when_(when), changes_(uart.changes_)
        {
            uart_.take_from_window();
            ++uart_.sync_depth_;
        }
        ~WindowSync()
        {
            if (--uart_.sync_depth_ == 0 && (when_ == ALWAYS || uart_.changes_ != changes_)) uart_.publish_window();
        }
        WindowSync(const WindowSync&) = delete;
        WindowSync& operator=(const WindowSync&) = delete;

    private:
        Uart& uart_;
        When when_;
        std::uint32_t changes_;
    };
    // The first port the program reaches takes the window (one port at a time talks to a
    // caller); the window's file is published at once.
    void bind_window()
    {
        if (holds_port_window(this) || !bind_port_window(this, base_)) return;
        publish_window();
        // The PIC reads the line from the IIR entry, which is up while a cause is pending
        // and the line reaches the PIC (the device's mark, set when OUT2 is on, no loopback).
        pic_show_line(this, &detail::quick_value[base_ + UART_IIR], IRQ_ENTRY_MASK, IRQ_ENTRY_UP);
    }
    void take_from_window();
    void publish_window();
    void write_batch(int wait_ms);
    bool dlab() const { return (lcr_ & UART_LCR_DLAB) != 0; }
    // The interrupt output reaches the PIC only through OUT2, and never in loopback.
    bool irq_gate() const { return (mcr_ & UART_MCR_OUT2) && !loopback(); }
    bool loopback() const { return (mcr_ & UART_MCR_LOOP) != 0; }
    bool has_fifo() const { return type_ == UartType::UART_16550A; }

    // ---- Registers ----
    std::uint8_t read_rbr();
    // The hot registers, read or written for every byte the driver sends, take their
    // common case here and the rest in the functions after the class.
    void write_thr(std::uint8_t value)
    {
        std::size_t end = batch_end_;
        if (end != 0 && end < batch_capacity_ && end - batch_sent_ + 1 < batch_size_ && !(lcr_ & (UART_LCR_DLAB)) &&
            !(mcr_ & UART_MCR_LOOP)) {
            batch_[end] = value;  // a byte for a batch under way that has room
            batch_end_ = end + 1;
            thre_irq_ = true;
            return;
        }
        write_thr_otherwise(value);
    }
    void write_thr_otherwise(std::uint8_t value);
    std::uint8_t read_ier() { return dlab() ? dlm_ : ier_; }
    void write_ier(std::uint8_t value);
    // IIR: the highest-priority pending cause.
    std::uint8_t read_iir()
    {
        watch_modem_status();  // a modem status change is a cause as soon as it happens
        std::uint8_t cause = pending_cause();
        if (cause == UART_IIR_THRI) thre_irq_ = false;  // reading takes a transmit-empty cause
        return static_cast<std::uint8_t>(cause | (fifo_enabled_ ? UART_IIR_FIFO_ON : 0));
    }
    void write_fcr(std::uint8_t value);
    std::uint8_t read_lcr() { return lcr_; }
    void write_lcr(std::uint8_t value) { lcr_ = value; }
    std::uint8_t read_mcr() { return mcr_; }
    void write_mcr(std::uint8_t value);
    // LSR: see read_lsr_receiving; with nothing received only the transmitter shows.
    std::uint8_t read_lsr()
    {
        if (rx_count_ == 0 && !overrun_) return transmitter_status();
        return read_lsr_receiving();
    }
    std::uint8_t read_lsr_receiving();
    void write_lsr(std::uint8_t) {}  // factory test only
    // MSR: the lines now, and what changed since the last read.
    std::uint8_t read_msr()
    {
        watch_modem_status();
        std::uint8_t msr = static_cast<std::uint8_t>(msr_lines_ | msr_deltas_);
        msr_deltas_ = 0;  // the deltas are cleared by reading
        return msr;
    }
    void write_msr(std::uint8_t) {}
    // The 8250 has no scratch register: the bus floats.
    std::uint8_t read_scr() { return type_ == UartType::UART_8250 ? 0xFF : scr_; }
    void write_scr(std::uint8_t value) { scr_ = value; }

    // ---- Receive side ----
    std::size_t rx_capacity() const { return fifo_enabled_ ? FIFO_SIZE : 1; }
    void clear_rx() { rx_head_ = rx_count_ = 0; }
    void push_received(std::uint8_t value, std::uint8_t errors);
    void take_from_line(short in_events, bool after_poll);

    // ---- Transmit side ----
    std::size_t batch_pending() const { return batch_end_ - batch_sent_; }
    bool thr_empty() const { return loopback() || batch_pending() < batch_size_; }
    // LSR's transmitter bits: the holding register empty, and the whole transmitter.
    std::uint8_t transmitter_status() const
    {
        if (!thr_empty()) return 0;
        return batch_pending() == 0 ? UART_LSR_THRE | UART_LSR_TEMT : UART_LSR_THRE;
    }

    // ---- Modem lines ----
    std::uint8_t line_outputs() const
    {
        // In loopback the modem control outputs are held inactive.
        return loopback() ? 0 : static_cast<std::uint8_t>(mcr_ & (UART_MCR_DTR | UART_MCR_RTS));
    }
    void refresh_modem_status();
    // A register that shows the lines: a line driven from outside is looked at each time.
    void watch_modem_status()
    {
        if (unannounced_) refresh_modem_status();
    }

    // ---- Interrupts ----
    // The interrupt causes in the chip's priority order; UART_IIR_NO_INT when none.
    std::uint8_t pending_cause() const { return cause_with(thre_irq_); }
    // The same, with the transmit-empty cause raised or not.
    std::uint8_t cause_with(bool thre) const
    {
        if (rx_count_ == 0 && !overrun_) {
            // Nothing received: the usual case while text goes out.
            if ((ier_ & UART_IER_THRI) && thre) return UART_IIR_THRI;
            if ((ier_ & UART_IER_MSI) && msr_deltas_) return UART_IIR_MSI;
            return UART_IIR_NO_INT;
        }
        return receiving_cause(thre);
    }
    std::uint8_t receiving_cause(bool thre) const;
    std::uint8_t iir_value(bool thre) const
    {
        return static_cast<std::uint8_t>(cause_with(thre) | (fifo_enabled_ ? UART_IIR_FIFO_ON : 0));
    }

    std::uint16_t base_;
    UartType type_;
    std::unique_ptr<Line> line_;
    bool released_ = false;
    bool unannounced_ = false;  // the line changes between two calls (Line::changes_unannounced)
    bool used_ = false;

    std::uint8_t ier_ = 0, lcr_ = UART_LCR_WORD, mcr_ = 0, scr_ = 0;
    std::uint8_t dll_ = 0x0C, dlm_ = 0;  // 9600 bps until the BBS says otherwise
    bool fifo_enabled_ = false;
    std::uint8_t trigger_ = 1;

    std::array<std::uint8_t, FIFO_SIZE> rx_value_{};
    std::array<std::uint8_t, FIFO_SIZE> rx_error_{};
    std::size_t rx_head_ = 0, rx_count_ = 0;
    std::uint8_t last_rbr_ = 0;
    bool overrun_ = false;
    long long last_empty_read_ = 0;
    bool polled_for_input_ = false;  // the idle call's poll() waited for input on the line

    std::size_t batch_size_;                 // UART_BATCH_SIZE or UART_LARGE_BATCH_SIZE, by the line
    std::size_t batch_capacity_;             // ... and the slack after it
    std::unique_ptr<std::uint8_t[]> batch_;  // untouched until used: no memory for a quiet line
    std::size_t batch_end_ = 0;
    std::size_t batch_sent_ = 0;
    long long batch_started_ = 0;
    long long last_blocked_ = 0;
    bool thre_irq_ = false;

    std::uint8_t msr_lines_ = 0;   // CTS, DSR, RI, DCD as last seen
    std::uint8_t msr_deltas_ = 0;  // DCTS, DDSR, TERI, DDCD since the last MSR read
    std::uint8_t control_sent_ = 0;
    long long modem_seen_at_ = 0;

    bool after_poll_ = false;  // the next service follows the idle call's poll()

    int sync_depth_ = 0;         // WindowSync
    std::uint32_t changes_ = 0;  // counts the moves of what a service round may change
    // The IIR entry of the window as the PIC reads the line: the device's mark for a line
    // that reaches the PIC, and no "no interrupt" bit.
    static constexpr std::uint16_t IRQ_ENTRY_MASK = detail::DEVICE_MARK | UART_IIR_NO_INT;
    static constexpr std::uint16_t IRQ_ENTRY_UP = detail::DEVICE_MARK;
    bool iir_shows_thre_ = false;     // published: IIR reads otherwise with the cause raised ...
    std::uint8_t iir_with_thre_ = 0;  // ... namely this
};

// RBR (DLAB 0): the oldest received byte; reading an empty receiver gives the last one
// again. DLL with DLAB 1. The next byte may carry a line error, which raises that cause.
std::uint8_t Uart::read_rbr()
{
    if (dlab()) return dll_;
    if (rx_count_ == 0) return last_rbr_;
    last_rbr_ = rx_value_[rx_head_];
    rx_head_ = (rx_head_ + 1) % FIFO_SIZE;
    --rx_count_;
    if (rx_count_ > 0 && rx_error_[rx_head_]) pic_line_may_have_risen();
    return last_rbr_;
}

// THR (DLAB 0): the byte goes onto the wire (the batch), or back to the receiver in
// loopback. DLL with DLAB 1.
void Uart::write_thr_otherwise(std::uint8_t value)
{
    if (dlab()) {
        dll_ = value;
        return;
    }
    if (loopback()) {
        push_received(value, 0);
        thre_irq_ = true;
        return;
    }
    if (batch_pending() >= batch_capacity_) return;
    if (batch_pending() == 0) batch_started_ = monotonic_ns();
    if (batch_end_ == batch_capacity_) {
        // Room at the front (what the host took of a partial write): the rest moves there.
        std::copy(batch_.get() + batch_sent_, batch_.get() + batch_capacity_, batch_.get());
        batch_end_ -= batch_sent_;
        batch_sent_ = 0;
    }
    batch_[batch_end_++] = value;
    if (batch_pending() >= batch_size_) write_batch(0);
    thre_irq_ = thr_empty();
}

// IER (DLAB 0); DLM with DLAB 1. Enabling the transmit interrupt while the holding
// register is empty raises it at once, as the chip does.
void Uart::write_ier(std::uint8_t value)
{
    if (dlab()) {
        dlm_ = value;
        return;
    }
    std::uint8_t before = ier_;
    ier_ = value & 0x0F;
    if (!(before & UART_IER_THRI) && (ier_ & UART_IER_THRI) && thr_empty()) thre_irq_ = true;
}

// FCR (16550A only; the older chips have no register there). Turning the FIFO on or off
// empties it. Clearing the transmit FIFO leaves the batch alone: those bytes are on the
// wire already.
void Uart::write_fcr(std::uint8_t value)
{
    if (!has_fifo()) return;
    bool enable = (value & UART_FCR_ENABLE) != 0;
    if (enable != fifo_enabled_) clear_rx();
    fifo_enabled_ = enable;
    if (!enable) return;
    if (value & UART_FCR_CLEAR_RX) clear_rx();
    trigger_ = TRIGGER_LEVELS[(value & UART_FCR_TRIGGER) >> 6];
}

// MCR: DTR and RTS reach the line (after the gathered output, which was sent first),
// OUT2 gates the interrupt line, loopback turns the chip back on itself.
void Uart::write_mcr(std::uint8_t value)
{
    mcr_ = value & 0x1F;
    std::uint8_t outputs = line_outputs();
    if (outputs != control_sent_) {
        write_batch(CONTROL_FLUSH_WAIT_MS);
        if (!released_) line_->set_modem_control(outputs);
        control_sent_ = outputs;
    }
    refresh_modem_status();
}

// LSR: data ready, the errors of the byte at the head of the FIFO (reported once), the
// transmitter. Reading clears the error bits.
std::uint8_t Uart::read_lsr_receiving()
{
    std::uint8_t lsr = 0;
    if (rx_count_ > 0) {
        if (fifo_enabled_) {
            for (std::size_t i = 0; i < rx_count_; ++i)
                if (rx_error_[(rx_head_ + i) % FIFO_SIZE]) lsr |= UART_LSR_FIFO_ERROR;
        }
        lsr |= UART_LSR_DR;
        lsr |= rx_error_[rx_head_];
        rx_error_[rx_head_] = 0;
    }
    if (overrun_) lsr |= UART_LSR_OE;
    overrun_ = false;
    return static_cast<std::uint8_t>(lsr | transmitter_status());
}

void Uart::push_received(std::uint8_t value, std::uint8_t errors)
{
    if (rx_count_ >= rx_capacity()) {
        overrun_ = true;
        ++changes_;
        return;
    }
    ++changes_;
    std::size_t at = (rx_head_ + rx_count_) % FIFO_SIZE;
    rx_value_[at] = value;
    rx_error_[at] = errors & (UART_LSR_PE | UART_LSR_FE | UART_LSR_BI);
    ++rx_count_;
}

// Takes what the FIFO has room for. A host descriptor is read when poll() just said it is
// readable, never right after a poll() that waited for input and saw none nor right before
// one, and otherwise at most once a millisecond after an empty read.
void Uart::take_from_line(short in_events, bool after_poll)
{
    std::size_t room = rx_capacity() - rx_count_;
    if (room == 0 || loopback() || released_ || line_->receive_gone()) return;
    long long now = machine_ns();
    if (line_->input_fd() >= 0 && !(in_events & (POLLIN | POLLHUP | POLLERR))) {
        if (after_poll && polled_for_input_) {
            last_empty_read_ = now;
            return;
        }
        if (idle_poll_follows() || now - last_empty_read_ < RETRY_INTERVAL_NS) return;
    }
    std::array<std::uint8_t, FIFO_SIZE> bytes{}, errors{};
    std::size_t n = line_->receive(bytes.data(), errors.data(), room);
    for (std::size_t i = 0; i < n; ++i) push_received(bytes[i], errors[i]);
    if (n > 0) return;
    last_empty_read_ = now;
    // Nothing came: perhaps because the other side hung up, which drops the carrier.
    if (line_->receive_gone()) refresh_modem_status();
}

// What the window's quick accesses changed since the file was published: bytes written into
// the batch (each raises the transmit-empty cause, as write_thr does), and reads of IIR that
// took that cause away. The file's IIR tells which came last whenever the cause shows there.
void Uart::take_from_window()
{
    if (sync_depth_ > 0 || !holds_port_window(this)) return;
    const detail::PortWindow& w = detail::window;
    std::size_t sink_end = w.sink_next ? static_cast<std::size_t>(w.sink_next - batch_.get()) : batch_end_;
    if (sink_end != batch_end_) {
        batch_end_ = sink_end;
        thre_irq_ = true;
    }
    if (iir_shows_thre_) thre_irq_ = (detail::quick_value[base_ + UART_IIR] & 0xFF) == iir_with_thre_;
}

// The register file as the chip stands now. A register is quick when reading it changes
// nothing, or nothing but the transmit-empty cause (IIR): not RBR or LSR with something
// received (a read takes the byte or the error bits), not MSR with deltas to clear, and
// neither IIR nor MSR on a line that changes unannounced (they look at it at each read).
// The batch is the sink while it is under way and has room, as in write_thr.
void Uart::publish_window()
{
    if (!holds_port_window(this)) return;
    std::array<std::uint16_t, UART_PORT_COUNT> value{};  // 0: through the port table
    auto quick = [&](std::uint16_t reg, std::uint8_t v) { value[reg] = detail::QUICK | v; };
    if (dlab()) quick(UART_RBR, dll_);
    else if (rx_count_ == 0) quick(UART_RBR, last_rbr_);
    quick(UART_IER, read_ier());
    std::uint8_t iir_clear = iir_value(false);
    iir_with_thre_ = iir_value(true);
    iir_shows_thre_ = iir_with_thre_ != iir_clear;
    // The flags of the IIR entry in all its forms: quick unless the line changes unannounced
    // (IIR then goes to the chip, which looks at the line; the entry still tells
    // take_from_window whether a byte to the sink raised the cause again), and the mark of a
    // line that reaches the PIC (bind_window).
    const std::uint16_t iir_flags = static_cast<std::uint16_t>((unannounced_ ? 0 : detail::QUICK) |
                                                               (irq_gate() ? detail::DEVICE_MARK : 0));
    value[UART_IIR] = static_cast<std::uint16_t>(iir_flags | (thre_irq_ ? iir_with_thre_ : iir_clear));
    quick(UART_LCR, lcr_);
    quick(UART_MCR, mcr_);
    if (rx_count_ == 0 && !overrun_) quick(UART_LSR, transmitter_status());
    if (!unannounced_ && msr_deltas_ == 0) quick(UART_MSR, msr_lines_);
    quick(UART_SCR, read_scr());
    detail::PortWindow& w = detail::window;
    std::memcpy(&detail::quick_value[base_], value.data(), sizeof value);
    // Once read, a quick register is counted; IIR has given its transmit-empty cause away.
    std::array<std::uint16_t, UART_PORT_COUNT> after_read = value;
    after_read[UART_IIR] = static_cast<std::uint16_t>(iir_flags | iir_clear);
    for (std::uint16_t& entry : after_read)
        if (entry & detail::QUICK) entry = static_cast<std::uint16_t>((entry & ~detail::QUICK) | detail::COUNTED);
    std::memcpy(&detail::quick_after_read[base_], after_read.data(), sizeof after_read);
    // After a byte into a batch with room: the holding register is empty again, the
    // transmitter is not, and the transmit-empty cause is up.
    value[UART_IIR] = static_cast<std::uint16_t>(iir_flags | iir_with_thre_);
    if (value[UART_LSR] & detail::QUICK) value[UART_LSR] = detail::QUICK | UART_LSR_THRE;
    w.after_write = value;
    std::size_t room = std::min(batch_capacity_, batch_sent_ + batch_size_ - 1);
    bool sink = batch_end_ != 0 && batch_end_ < room && !dlab() && !loopback() && !released_;
    w.sink_port = sink ? base_ + UART_THR : detail::NO_PORT;
    w.sink_next = batch_.get() + batch_end_;
    w.sink_limit = batch_.get() + room;
}

// Hands the batch to the host: as much as it takes now, or, with wait_ms, waiting up
// to that long for a busy host descriptor.
void Uart::write_batch(int wait_ms)
{
    bool was_empty = thr_empty();
    long long deadline = wait_ms > 0 ? monotonic_ns() + static_cast<long long>(wait_ms) * 1'000'000 : 0;
    while (batch_pending() > 0 && !released_) {
        std::size_t n = line_->transmit(batch_.get() + batch_sent_, batch_pending());
        batch_sent_ += n;
        if (n > 0) ++changes_;
        if (line_->transmit_gone()) refresh_modem_status();
        if (n > 0) continue;
        last_blocked_ = monotonic_ns();
        int fd = line_->output_fd();
        if (fd < 0 || last_blocked_ >= deadline) break;
        pollfd p{fd, POLLOUT, 0};
        poll(&p, 1, static_cast<int>((deadline - last_blocked_) / 1'000'000) + 1);
    }
    if (batch_sent_ == batch_end_ && batch_end_ != 0) {
        batch_end_ = batch_sent_ = 0;
        ++changes_;
    }
    if (!was_empty && thr_empty()) {
        thre_irq_ = true;
        pic_line_may_have_risen();
    }
}

void Uart::refresh_modem_status()
{
    std::uint8_t lines;
    if (loopback()) {
        // Loopback: RTS -> CTS, DTR -> DSR, OUT1 -> RI, OUT2 -> DCD.
        lines = static_cast<std::uint8_t>(
            ((mcr_ & UART_MCR_RTS) ? UART_MSR_CTS : 0) | ((mcr_ & UART_MCR_DTR) ? UART_MSR_DSR : 0) |
            ((mcr_ & UART_MCR_OUT1) ? UART_MSR_RI : 0) | ((mcr_ & UART_MCR_OUT2) ? UART_MSR_DCD : 0));
    } else {
        lines = released_ ? 0 : static_cast<std::uint8_t>(line_->modem_status() & 0xF0);
    }
    std::uint8_t changed = lines ^ msr_lines_;
    if (changed) ++changes_;
    if (changed & UART_MSR_CTS) msr_deltas_ |= UART_MSR_DCTS;
    if (changed & UART_MSR_DSR) msr_deltas_ |= UART_MSR_DDSR;
    if (changed & UART_MSR_DCD) msr_deltas_ |= UART_MSR_DDCD;
    if ((msr_lines_ & UART_MSR_RI) && !(lines & UART_MSR_RI)) msr_deltas_ |= UART_MSR_TERI;
    msr_lines_ = lines;
    if (msr_deltas_) pic_line_may_have_risen();
}

// The causes while something was received (or overrun), in the chip's priority order.
std::uint8_t Uart::receiving_cause(bool thre) const
{
    bool line_error = overrun_ || (rx_count_ > 0 && rx_error_[rx_head_] != 0);
    if ((ier_ & UART_IER_RLSI) && line_error) return UART_IIR_RLSI;
    if ((ier_ & UART_IER_RDI) && rx_count_ > 0) {
        // Fewer bytes than the trigger level are reported by the character time-out,
        // which here has always passed by the time the program looks.
        if (fifo_enabled_ && rx_count_ < trigger_) return UART_IIR_TIMEOUT;
        return UART_IIR_RDI;
    }
    if ((ier_ & UART_IER_THRI) && thre) return UART_IIR_THRI;
    if ((ier_ & UART_IER_MSI) && msr_deltas_) return UART_IIR_MSI;
    return UART_IIR_NO_INT;
}

void Uart::service()
{
    if (released_) return;
    WindowSync sync(*this, WindowSync::IF_CHANGED);
    bool after_poll = after_poll_;
    after_poll_ = false;
    short in_events = after_poll ? idle_revents(line_->input_fd()) : 0;
    short out_events = after_poll ? idle_revents(line_->output_fd()) : 0;
    long long now = machine_ns();

    if (batch_pending() > 0) {
        bool due = batch_pending() >= batch_size_ || now - batch_started_ >= BATCH_MAX_AGE_NS;
        if ((out_events & POLLOUT) || (due && now - last_blocked_ >= RETRY_INTERVAL_NS)) write_batch(0);
    }
    take_from_line(in_events, after_poll);
    short trouble = static_cast<short>((in_events | out_events) & (POLLHUP | POLLERR | POLLNVAL));
    if (trouble) line_->poll_result(trouble);
    // The lines change in the calls above (a hang-up), or for a line driven from outside
    // at any time; a serial port's real lines are read again once a millisecond, for the
    // modem status interrupt and its deltas.
    if (unannounced_ || after_poll || trouble || now - modem_seen_at_ >= RETRY_INTERVAL_NS) {
        refresh_modem_status();
        modem_seen_at_ = now;
    }
    if (irq_line()) pic_line_may_have_risen();
}

// The program goes idle: everything gathered leaves now, and the idle call's poll()
// waits for input (when the FIFO has room for it) and for a busy host to drain.
void Uart::before_idle()
{
    if (released_) return;
    WindowSync sync(*this, WindowSync::IF_CHANGED);
    bool had_output = batch_pending() > 0;
    write_batch(0);
    // A program that idles to let its output leave (a flush before reading the next key)
    // finds it gone: it must not also sleep a whole idle slice, or every key after the first
    // of a burst would wait that long for its echo.
    if (had_output && batch_pending() == 0) wake();
    // A far end that changes with no descriptor to wait on is looked at again soon.
    if (unannounced_ || line_->has_modem()) wake_within(IDLE_TIMEOUT_MS);
    int in = line_->input_fd();
    int out = line_->output_fd();
    short in_events = (!line_->receive_gone() && rx_count_ < rx_capacity()) ? POLLIN : 0;
    short out_events = (!line_->transmit_gone() && batch_pending() > 0) ? POLLOUT : 0;
    polled_for_input_ = in >= 0 && in_events != 0;
    if (in >= 0 && in == out) {
        in_events = static_cast<short>(in_events | out_events);
        out_events = 0;
    }
    if (in >= 0) {
        if (in_events) add_idle_fd(in, in_events);
        else remove_idle_fd(in);
    }
    if (out >= 0 && out != in) {
        if (out_events) add_idle_fd(out, out_events);
        else remove_idle_fd(out);
    }
    after_poll_ = true;
}

void Uart::release()
{
    if (released_) return;
    take_from_window();
    release_port_window(this);
    pic_show_line(this, nullptr, 0, 0);
    // A test's modem may be gone by the end of the run; what is left still goes out.
    if (auto* scripted = dynamic_cast<ScriptedLine*>(line_.get())) scripted->set_responder(nullptr);
    write_batch(FINAL_FLUSH_WAIT_MS);
    if (line_->input_fd() >= 0) remove_idle_fd(line_->input_fd());
    if (line_->output_fd() >= 0) remove_idle_fd(line_->output_fd());
    line_->release();
    released_ = true;
}

// ---- The machine's serial ports ------------------------------------------------

namespace {

std::vector<std::unique_ptr<Uart>> uarts;
bool exit_proc_added = false;
bool modem_dialogue = false;  // serial_modem_dialogue

Uart* last_used = nullptr;  // a driver talks to one port at a time

Uart* uart_for_port(std::uint16_t port)
{
    if (last_used && port >= last_used->base() && port - last_used->base() < UART_PORT_COUNT) return last_used;
    for (auto& u : uarts) {
        if (port >= u->base() && port - u->base() < UART_PORT_COUNT) {
            last_used = u.get();
            return last_used;
        }
    }
    return nullptr;
}

// A reader and a writer for each register, by offset.
template <std::uint16_t OFFSET>
std::uint8_t read_register(void* device, std::uint16_t)
{
    return static_cast<Uart*>(device)->read(OFFSET);
}
template <std::uint16_t OFFSET>
void write_register(void* device, std::uint16_t, std::uint8_t value)
{
    static_cast<Uart*>(device)->write(OFFSET, value);
}
constexpr DevicePortRead REGISTER_READS[UART_PORT_COUNT] = {
    read_register<0>, read_register<1>, read_register<2>, read_register<3>,
    read_register<4>, read_register<5>, read_register<6>, read_register<7>,
};
constexpr DevicePortWrite REGISTER_WRITES[UART_PORT_COUNT] = {
    write_register<0>, write_register<1>, write_register<2>, write_register<3>,
    write_register<4>, write_register<5>, write_register<6>, write_register<7>,
};

bool uart_irq_line(void* device) { return static_cast<Uart*>(device)->irq_line(); }

void serial_service()
{
    for (auto& u : uarts) u->service();
}

void serial_idle()
{
    for (auto& u : uarts) u->before_idle();
}

void serial_exit()
{
    for (auto& u : uarts) u->release();
}

// A hang-up signal from the host: the lines the program is using are hung up, and the
// carrier watch of the door's driver ends the call its own way.
bool serial_hang_up()
{
    bool any = false;
    for (auto& u : uarts) {
        if (!u->used()) continue;
        u->host_hung_up();
        any = true;
    }
    return any;
}

// Whether anybody can tell how long the program waits: not when the line it uses is gone
// and had no modem, nor while it talks to a modem that a line without one does not have
// (once the host has taken all the text before: the caller is still reading it).
bool serial_waits_matter()
{
    for (auto& u : uarts) {
        if (!u->used()) continue;
        if (u->far_end_gone() || (modem_dialogue && u->without_modem() && !u->output_pending())) return false;
    }
    return true;
}

struct StandardAddress {
    std::uint16_t base;
    int irq;
};
// COM1-COM8; COM5 and COM6 have none.
constexpr StandardAddress STANDARD[8] = {
    {0x3F8, 4}, {0x2F8, 3}, {0x3E8, 4}, {0x2E8, 3}, {0, 0}, {0, 0}, {0x2E8, 5}, {0x3E8, 5},
};

ScriptedLine& attach_or_abort(std::uint16_t base, int irq, UartType type)
{
    auto line = std::make_unique<ScriptedLine>();
    ScriptedLine& ref = *line;
    if (!attach_uart(base, irq, std::move(line), type)) {
        std::fprintf(stderr, "attach_test_line: no UART possible at %04X IRQ %d\n", base, irq);
        std::abort();
    }
    return ref;
}

}  // namespace

bool com_standard_address(int com, std::uint16_t& base, int& irq)
{
    if (com < 1 || com > 8 || STANDARD[com - 1].base == 0) return false;
    base = STANDARD[com - 1].base;
    irq = STANDARD[com - 1].irq;
    return true;
}

bool attach_uart(std::uint16_t base, int irq, std::unique_ptr<Line> line, UartType type)
{
    if (!line) return false;
    if (irq < 0 || irq > 7) {
        line->release();
        return false;
    }
    auto uart = std::make_unique<Uart>(base, std::move(line), type);
    if (!register_device_ports(base, UART_PORT_COUNT, REGISTER_READS, REGISTER_WRITES, uart.get())) {
        uart->release();
        return false;
    }
    if (!pic_booted()) pic_boot();
    pic_connect(irq, uart_irq_line, uart.get());
    uarts.push_back(std::move(uart));
    add_service(serial_service);
    add_idle_hook(serial_idle);
    set_wait_check(serial_waits_matter);
    set_hang_up_handler(serial_hang_up);
    if (!exit_proc_added) {
        add_exit_proc(serial_exit);
        exit_proc_added = true;
    }
    return true;
}

ScriptedLine& attach_test_line(int com, UartType type)
{
    std::uint16_t base = 0;
    int irq = -1;
    com_standard_address(com, base, irq);
    return attach_or_abort(base, irq, type);
}

ScriptedLine& attach_test_line_at(std::uint16_t base, int irq, UartType type)
{
    return attach_or_abort(base, irq, type);
}

void serial_boot()
{
    reset_serial();
    pic_boot();
    for (int com = 1; com <= 8; ++com) {
        std::string name = "PC_COM" + std::to_string(com);
        std::string setting = getenv(name);
        if (setting.empty()) continue;
        std::uint16_t base = 0;
        int irq = 0;
        if (!com_standard_address(com, base, irq)) {
            report_bad_setting(name, setting, "COM" + std::to_string(com) + " has no standard address; no port made");
            continue;
        }
        std::string error;
        std::unique_ptr<Line> line = open_host_line(setting, error);
        if (!line) {
            report_bad_setting(name, setting, error);
            continue;
        }
        if (!attach_uart(base, irq, std::move(line))) {
            char ports[32];
            std::snprintf(ports, sizeof ports, "ports %03X-%03X", base, base + UART_PORT_COUNT - 1);
            report_bad_setting(name, setting, std::string(ports) + " are taken by another COM port");
        }
    }
}

bool uart_present(std::uint16_t base) { return uart_for_port(base) != nullptr; }

Line* line_at(std::uint16_t base)
{
    Uart* u = uart_for_port(base);
    return u ? &u->line() : nullptr;
}

bool serial_uses_stdio()
{
    for (auto& u : uarts)
        if (u->line().uses_stdio()) return true;
    return false;
}

void serial_modem_dialogue(bool on) { modem_dialogue = on; }

void serial_flush_all()
{
    for (auto& u : uarts) u->flush(CONTROL_FLUSH_WAIT_MS);
}

void reset_serial()
{
    for (auto& u : uarts) {
        u->release();
        unregister_ports(u->base());
        pic_disconnect(u.get());
    }
    uarts.clear();
    last_used = nullptr;
    modem_dialogue = false;
    remove_service(serial_service);
    remove_idle_hook(serial_idle);
    set_wait_check(nullptr);
    set_hang_up_handler(nullptr);
    reset_pic();
}

}  // namespace pc
