// The caller's line: bytes the caller sends, through the UART and the kit's interrupt handler
// into the receive ring (XOFF, Ctrl-K, the call-lost code 0xE3, line errors, rings run full),
// interleaved with output to the caller, flow control from the far end, the waits for the
// transmit ring, and reads by the serial driver, the key wait and the line editor. A remote
// call on COM1 over the scripted test line; the clock steps a second per idle call, so every
// wait ends at its time-out within a bounded number of idle calls.
//
// Input: a control byte (bit 0: seven-bit line; bit 1: clear-to-send ignored; bit 2: ANSI
// graphics), then operations, each a byte whose top three bits choose it and whose low five
// bits (n) are its argument:
//   0  the caller sends the next n + 1 bytes
//   1  the caller sends the next byte (n + 1) * 64 times (the rings run full)
//   2  the caller sends the next byte with line error bits n
//   3  the door sends the next n + 1 bytes to the caller
//   4  the driver reads up to n + 1 waiting characters
//   5  n + 1 idle calls
//   6  the far end: bit 0 CTS, bit 1 carrier, bit 2 the host takes nothing more (bit 3 clear: all)
//   7  n < 8: flush, wait for the low-water mark, cancel the output, one key wait;
//      otherwise the line editor reads a line of at most n characters
#include <string>

#include "bbs_fuzz_env.h"
#include "kit/input/key_wait.h"
#include "kit/input/line_editor.h"
#include "kit/output/output_state.h"
#include "kit/serial/com_driver.h"
#include "kit/serial/ring_buffer.h"
#include "pc/idle.h"
#include "pc/line.h"
#include "pc/uart.h"

namespace {

constexpr std::uint8_t CTRL_K = 11;

std::string_view take(std::string_view& rest, std::size_t n)
{
    std::string_view part = rest.substr(0, n);
    rest.remove_prefix(part.size());
    return part;
}

void check_rings()
{
    if (door.serial.rx.count > COM_BUFFER_SIZE || door.serial.tx.count > COM_BUFFER_SIZE) __builtin_trap();
}

// A character the driver delivers is never one it acts on itself: not the caller's Ctrl-K (on
// a seven-bit line the top bit goes after the check), and never the call-lost code, which
// comes only when no character is left to deliver (the carrier gone, or a Ctrl-K just emptied
// the ring). The XOFF character is not among them: while a key is awaited it is an ordinary one.
void check_delivered(std::uint8_t c, bool seven_bit)
{
    if (c == KEY_CALL_LOST && !door.serial.rx.empty()) __builtin_trap();
    if (!seven_bit && c == CTRL_K) __builtin_trap();
}

void control(pc::ScriptedLine& line, std::uint8_t n)
{
    line.set_cts((n & 1) != 0);
    line.set_dcd((n & 2) != 0);
    line.set_accept_limit((n & 4) ? 0 : -1);
}

void special(std::uint8_t n, bool seven_bit)
{
    BoundedString<255> typed;
    switch (n) {
    case 0: com_flush(); break;
    case 1: com_wait_low_water(); break;
    case 2: cancel_output(); break;
    case 3: {
        std::uint8_t key = wait_key();
        // KEY_CALL_LOST from the key wait is the call's end (the carrier, a limit), not a byte;
        // Ctrl-K with the output cancelled (the caller's Ctrl-K came while it waited) is its
        // answer to that, not a character the driver delivered.
        bool cancelled = key == CTRL_K && door.out.line_count >= LINE_COUNT_ABORTED;
        if (door.input.remote_key && key != KEY_NONE && key != KEY_CALL_LOST && !cancelled)
            check_delivered(key, seven_bit);
        break;
    }
    default:
        if (n < 8) break;
        get_line(typed, n);
        if (typed.length() > n) __builtin_trap();
        break;
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    fuzz_env::boot_once();
    if (size < 1) return 0;
    std::string_view rest = fuzz_env::bytes(data, size);
    const auto flags = static_cast<std::uint8_t>(rest.front());
    rest.remove_prefix(1);

    fuzz_env::fresh_state();
    pc::set_clock_step(1000);
    pc::reset_serial();
    pc::ScriptedLine& line = pc::attach_test_line(1);
    door.life.local_call = false;
    door.serial.com_port = 1;
    door.serial.bios_com = false;
    door.serial.seven_bit = (flags & 1) != 0;
    door.serial.ignore_cts = (flags & 2) != 0;
    door.sys.ansi_graphics = (flags & 4) != 0;
    door.sys.set_text(SYS_DISPLAY_FLAG, " 0");
    door.sys.set_int16(SYS_LOGON_MINUTE, 12 * 60);
    door.sys.set_int16(SYS_MINUTES_ALLOWED, 60);
    door.config.keyboard_timeout = 1;
    door.out.sysop_keys_enabled = false;
    door.out.line_count = 1;
    com_open();
    const bool seven_bit = door.serial.seven_bit;

    while (!rest.empty()) {
        const auto op = static_cast<std::uint8_t>(rest.front());
        rest.remove_prefix(1);
        const std::uint8_t n = op & 0x1F;
        switch (op >> 5) {
        case 0: line.inject(take(rest, n + 1u)); break;
        case 1:
            if (!rest.empty()) line.inject(std::string((n + 1u) * 64u, take(rest, 1).front()));
            break;
        case 2:
            if (!rest.empty()) line.inject_error(static_cast<std::uint8_t>(take(rest, 1).front()), n & 0x1E);
            break;
        case 3: com_send(BoundedString<255>(take(rest, n + 1u))); break;
        case 4:
            for (int i = 0; i <= n && com_char_ready(); ++i) check_delivered(com_read_char(), seven_bit);
            break;
        case 5:
            for (int i = 0; i <= n; ++i) pc::int15_idle();
            break;
        case 6: control(line, n); break;
        case 7: special(n, seven_bit); break;
        }
        check_rings();
    }
    line.set_accept_limit(-1);
    com_close();
    return 0;
}
