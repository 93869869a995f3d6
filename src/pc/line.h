// line: the wire behind a COM port, as the UART sees it.
//
//   lines ............ LINE_* bits (modem status in, modem control out)
//   the far end ...... Line: receive, transmit, modem_status, set_modem_control
//   hang-ups ......... receive_gone, transmit_gone, has_modem, hang_up_by_host
//   host lines ....... open_host_line: a device path, "fd:N", "stdio", with options
//                      (line_setting.h) that put layers over it (utf8_line.h, telnet_line.h)
//   tests ............ ScriptedLine: inject bytes, read what was sent, drive DCD/CTS
//
// A UART (uart.h) talks to its far end only through the few operations of Line, never
// waiting: it takes what has arrived, hands over what the host will take now, and reads
// the modem lines. Each kind of host line is its own backend (line_host.cpp: serial tty
// or pty slave, socket, pipe; line_scripted.cpp: the test line).
//
// A backend reports a hang-up on each side separately: receive_gone (EOF, EIO, POLLHUP:
// nothing more will come) and transmit_gone (EPIPE: nothing more can leave). Either one
// drops DCD for a line without real modem lines (pty, socket, pipe), which is how a
// caller who went away looks to the door: the carrier was lost.
//
// The host can hang a line up too: a BBS ends a native door's call with a signal
// (SIGHUP, then SIGTERM), and the machine passes it to the line the door is using
// (hang_up_by_host). A line without a modem is gone from then on; a serial line with a
// modem only reads as having lost its carrier, since the door must still drop DTR to the
// modem to end the call there.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace pc {

// Modem status lines driven by the far end, at the bit positions the UART's MSR shows them.
constexpr std::uint8_t LINE_CTS = 0x10;  // clear to send
constexpr std::uint8_t LINE_DSR = 0x20;  // data set ready
constexpr std::uint8_t LINE_RI = 0x40;   // ring indicator
constexpr std::uint8_t LINE_DCD = 0x80;  // data carrier detect
// Modem control lines driven by the UART, at the bit positions of its MCR.
constexpr std::uint8_t LINE_DTR = 0x01;  // data terminal ready
constexpr std::uint8_t LINE_RTS = 0x02;  // request to send

// Line error bits of a received byte, at the bit positions of the UART's LSR.
constexpr std::uint8_t LINE_PARITY_ERROR = 0x04;
constexpr std::uint8_t LINE_FRAMING_ERROR = 0x08;
constexpr std::uint8_t LINE_BREAK = 0x10;

class Line {
public:
    virtual ~Line() = default;

    // Takes up to `room` bytes that have arrived, without waiting; errors[i] receives
    // the LINE_* error bits of bytes[i] (0 for a clean byte). Answers how many were
    // taken: 0 when nothing is there now, or when the receive side is gone.
    virtual std::size_t receive(std::uint8_t* bytes, std::uint8_t* errors, std::size_t room) = 0;
    // Hands bytes to the far end without waiting. Answers how many the host took now;
    // fewer than count when it is busy (try again later). Once the transmit side is gone
    // everything is taken and dropped, as a wire with nobody on it would.
    virtual std::size_t transmit(const std::uint8_t* bytes, std::size_t count) = 0;
    // The modem status lines now: LINE_DCD, LINE_CTS, LINE_DSR, LINE_RI.
    virtual std::uint8_t modem_status() = 0;
    // Sets the modem control lines (LINE_DTR, LINE_RTS); the others are left as they are.
    virtual void set_modem_control(std::uint8_t lines) = 0;
    // The modem control lines as found when the line was opened (the UART starts with
    // them, so opening a port never drops a caller's DTR).
    virtual std::uint8_t initial_modem_control() const { return LINE_DTR | LINE_RTS; }

    // Host descriptors the idle call should wait on, -1 for none: input arrives on
    // input_fd, output drains on output_fd (the same descriptor for most lines).
    virtual int input_fd() const { return -1; }
    virtual int output_fd() const { return -1; }
    // Tells the line what poll() saw on its descriptors (POLLHUP, POLLERR).
    virtual void poll_result(short revents) { (void)revents; }
    // Gives the host back as it was found: terminal modes, modem lines, descriptor flags.
    // Called once, at the end of the run; the line is unusable afterwards.
    virtual void release() {}
    // True when the line is standard input and output.
    virtual bool uses_stdio() const { return false; }

    virtual bool receive_gone() const { return receive_gone_; }
    virtual bool transmit_gone() const { return transmit_gone_; }
    // True for a line whose far end changes between two calls of the UART with no host
    // event to announce it (the scripted test line, which the test drives): the UART then
    // takes its input at every delivery point and reads its modem lines at every register
    // access that shows them. Any other line changes only in the UART's calls (a hang-up
    // seen by receive, transmit or poll_result) or by the host's hang-up (hang_up_by_host,
    // which the UART is told of), or, for a serial port's real modem lines, unannounced
    // but slowly: the UART reads those once a millisecond, and has the idle call look
    // again every IDLE_TIMEOUT_MS, as no host event wakes it for them.
    virtual bool changes_unannounced() const { return false; }
    // How many writes reached the host (each delivered at least one byte): the measure
    // of "large writes, not one per byte" for tests and benchmarks.
    virtual int write_calls() const { return write_calls_; }

    // True when a modem sits at the far end (a serial tty with modem lines): its carrier,
    // DTR and the pauses of a hang-up then mean something. A pty, a socket or a pipe has
    // none, so once such a line is gone nobody can tell how long the door takes to end.
    virtual bool has_modem() const { return false; }
    // The host hung the line up (a BBS's hang-up signal). DCD reads off from now on; a
    // line without a modem is also gone both ways (nothing arrives, output is dropped).
    virtual void hang_up_by_host();
    bool hung_up_by_host() const { return hung_up_by_host_; }

protected:
    bool receive_gone_ = false;
    bool transmit_gone_ = false;
    bool hung_up_by_host_ = false;
    int write_calls_ = 0;
};

// Opens the host line a PC_COMn setting names:
//   a device path ... a serial tty (modem lines through TIOCMGET/TIOCMSET) or a pty slave
//                     (no modem lines: carrier while the master side is open, CTS always on)
//   "fd:N" .......... an inherited descriptor: a socket (EOF or HUP: carrier lost), a tty
//                     or a pipe
//   "stdio" ......... standard input and output (the caller, as a BBS hands a native door)
//   "none" .......... nothing plugged in: no carrier, output vanishes
// then options after commas (line_setting.h): "stdio,utf8", "fd:5,telnet,utf8,utf8out".
// A terminal is put in raw 8-bit mode for the run and given back as found by release().
// nullptr, with a one-line reason in `error`, when the setting is wrong or the line
// cannot be opened.
std::unique_ptr<Line> open_host_line(std::string_view setting, std::string& error);
// What keeps a PC_COMn setting from naming a line that can be opened, in a few words
// ("descriptor 9 is not open", "unknown option utf9"); "" when nothing does. Looks at
// the host without opening anything: closing a serial port would drop its caller.
std::string line_setting_problem(std::string_view setting);

// The scripted test line: a test injects what the caller "types", reads what the UART
// sent, drives DCD, CTS, DSR and RI, and sees DTR and RTS. Starts with DCD, CTS and DSR
// on, DTR and RTS on, nothing to receive, and a host that takes everything at once.
class ScriptedLine : public Line {
public:
    // Bytes that arrive from the far end, in order, after those injected before.
    void inject(std::string_view bytes);
    // One byte received with line error bits (LINE_PARITY_ERROR ...).
    void inject_error(std::uint8_t byte, std::uint8_t errors);
    // Injected bytes the UART has not taken yet.
    std::size_t pending_input() const;

    // Everything transmitted so far, and the same with the record cleared.
    const std::string& sent() const { return sent_; }
    std::string take_sent();
    // The host takes at most `bytes` more until the limit is changed (-1: no limit), so
    // a test can hold the wire busy and then let it drain.
    void set_accept_limit(long bytes) { accept_limit_ = bytes; }

    void set_dcd(bool on) { set_status(LINE_DCD, on); }
    void set_cts(bool on) { set_status(LINE_CTS, on); }
    void set_dsr(bool on) { set_status(LINE_DSR, on); }
    void set_ri(bool on) { set_status(LINE_RI, on); }
    bool dtr() const { return (control_ & LINE_DTR) != 0; }
    bool rts() const { return (control_ & LINE_RTS) != 0; }

    // Every change of the modem control lines, with the machine's clock (ms since midnight).
    struct ControlChange {
        std::uint32_t ms;
        std::uint8_t lines;
    };
    const std::vector<ControlChange>& control_changes() const { return changes_; }

    // Called with each chunk the UART hands to the host, after it is recorded: a test's
    // modem can answer by injecting bytes. Not called for what leaves at the end of the
    // run (the exit chain, reset_serial), when the test that set it may be gone.
    using Responder = std::function<void(ScriptedLine& line, std::string_view chunk)>;
    void set_responder(Responder responder) { responder_ = std::move(responder); }

    // Marks a side as gone, as a host line's EOF or EPIPE would.
    void hang_up_receive() { receive_gone_ = true; }
    void hang_up_transmit() { transmit_gone_ = true; }

    // The scripted far end is a modem unless a test says otherwise (then it stands for
    // a pty or a socket: gone once a side is hung up).
    void set_has_modem(bool on) { has_modem_ = on; }

    std::size_t receive(std::uint8_t* bytes, std::uint8_t* errors, std::size_t room) override;
    std::size_t transmit(const std::uint8_t* bytes, std::size_t count) override;
    std::uint8_t modem_status() override
    {
        return hung_up_by_host_ ? static_cast<std::uint8_t>(status_ & ~LINE_DCD) : status_;
    }
    void set_modem_control(std::uint8_t lines) override;
    bool changes_unannounced() const override { return true; }
    bool has_modem() const override { return has_modem_; }

private:
    void set_status(std::uint8_t bit, bool on)
    {
        status_ = static_cast<std::uint8_t>(on ? (status_ | bit) : (status_ & ~bit));
    }

    std::string input_;
    std::vector<std::uint8_t> input_errors_;
    std::size_t input_pos_ = 0;
    std::string sent_;
    long accept_limit_ = -1;
    std::uint8_t status_ = LINE_DCD | LINE_CTS | LINE_DSR;
    std::uint8_t control_ = LINE_DTR | LINE_RTS;
    std::vector<ControlChange> changes_;
    Responder responder_;
    bool has_modem_ = true;
};

}  // namespace pc
