// Caller output. Everything the door shows passes through out_raw, which fans the text out in
// a fixed order: the caller first (serial port), then the file-out copy, the printer and last
// the sysop's screen. The caller is first because the local screen may drop a bell the caller
// has already received, and the screen is last because its ANSI interpreter is the slowest.
//
//   the primitive .... out_raw (keyboard poll, then the four copies)
//   thin layers ...... out_char, out_text, out_line, out_expand, out_expand_line, out_newline,
//                      out_bell, out_spaces, out_space, erase_line
//   file-out copy .... open_file_out, close_file_out
#include "kit/output/output_core.h"

#include "kit/bbs/caller_log.h"
#include "kit/console/local_screen.h"
#include "kit/display/macros.h"
#include "kit/door_state.h"
#include "kit/dos/text_file.h"
#include "kit/input/key_wait.h"
#include "kit/input/prompts.h"
#include "kit/output/colour.h"
#include "kit/serial/com_driver.h"
#include "kit/sysop/sysop_keys.h"
#include "kit/util/control_chars.h"
#include "pc/cpu.h"

namespace {

// The first byte of a two-character PCBOARD.SYS flag ("-1" on, " 0" off).
char sys_flag(const formats::Field& f) { return door.sys.flag(f); }

}  // namespace

// One key from the local keyboard, taken while output runs (and while it waits for the line),
// so the sysop's keys never wait for the end of a long listing.
void poll_local_keyboard()
{
    if (!local_key_waiting()) return;
    std::uint8_t key = local_read_key();
    if (key == 0 && door.out.sysop_keys_enabled) {
        read_sysop_key();  // it reads the scan code itself
    } else if (key == CTRL_K) {
        // The interrupt handler must never see half-emptied rings.
        pc::cli();
        cancel_output();
        pc::sti();
    } else if (key == KEY_CALL_LOST) {
        // The input routines use this code for a lost call; typed, it means nothing.
    } else {
        door.out.type_ahead.append(static_cast<char>(key));  // full: the key is dropped
    }
}

void out_raw(const BoundedString<255>& text)
{
    BoundedString<255> s = text;

    // A pending abort (cancel_output sets 9000) shows, and leaves "output was stopped" behind
    // for the prompts.
    if (door.out.line_count > LINE_COUNT_ABORT_PENDING) {
        door.out.line_count = LINE_COUNT_ABORTED;
        out_expand_line("^K");
    }

    poll_local_keyboard();
    if (s.empty()) return;

    if (!door.life.local_call) com_send(s);
    if (door.out.file_out_open) check_file_out(text_write(door.out.file_out, s.view()));
    if (door.log.printer_echo) print_text(s);

    // The local console keeps quiet when the BBS says so; the caller heard the bell already.
    if (s.front() == BEL && sys_flag(SYS_ALARM_FLAG) == ' ') s.erase(0, 1);

    if (!s.empty()) {
        if (s.front() == CR) door.out.current_line.clear();
        else door.out.current_line.append(s.view());
    }

    if (sys_flag(SYS_DISPLAY_FLAG) == '-') io_check(text_write(std_output, s.view()));
}

void out_char(char c) { out_raw(BoundedString<255>(std::string_view(&c, 1))); }

void out_text(const BoundedString<255>& s) { out_raw(s); }

void out_line(const BoundedString<255>& s)
{
    out_text(s);
    out_newline();
}

void out_expand(const BoundedString<255>& s)
{
    BoundedString<255> expanded = s;
    expand_macros(expanded);
    out_raw(expanded);
}

void out_expand_line(const BoundedString<255>& s)
{
    out_expand(s);
    out_newline();
}

void out_newline()
{
    // A long listing must never overrun the transmit ring.
    com_wait_low_water();
    check_carrier();
    out_char(CR);
    out_char(LF);
    door.out.line_count = line_count_after_newline(door.out.line_count);
}

void out_bell() { out_char(BEL); }

void out_spaces(std::uint8_t n)
{
    if (n < 1) return;
    BoundedString<255> blanks;
    blanks.assign(' ', n);
    out_raw(blanks);
}

void out_space() { out_spaces(1); }

void erase_line(std::int16_t extra)
{
    if (door.log.printer_echo) print_text("\n");
    std::size_t n = door.out.current_line.length();
    if (door.sys.ansi_graphics) {
        const char erase[] = {CR, ESC, '[', 'K'};
        out_text(BoundedString<255>(std::string_view(erase, sizeof erase)));
    } else {
        out_char(CR);
        // The count is an 8-bit value, as the blanks are sent in one string.
        out_spaces(static_cast<std::uint8_t>((extra + static_cast<std::int32_t>(n)) & 0xFF));
        out_char(CR);
    }
    default_colour();
}

void open_file_out()
{
    assign_text(door.out.file_out, door.out.file_out_name);
    bool ok = text_append(door.out.file_out) == 0;
    // A copy that cannot be opened is simply off, and tracing with it.
    door.out.file_out_open = ok;
    door.out.debug_trace = ok;
    door.out.diag_out = ok ? &door.out.file_out : nullptr;
}

void close_file_out()
{
    if (!door.out.file_out_open) return;
    // Switch the copy off before closing, so that a failing close, which ends the run on the
    // fatal path, finds no copy left to close again.
    door.out.file_out_open = false;
    door.out.debug_trace = false;
    door.out.diag_out = nullptr;
    io_check(text_close(door.out.file_out));
}

void check_file_out(std::int16_t result)
{
    if (result == 0) return;
    close_file_out();
    io_check(result);
}
