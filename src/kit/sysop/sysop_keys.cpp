// The sysop's function keys. Every one is an extended key (0, then the scan code); the output
// core and the key wait hand them here, and every key ends with a status-line redraw.
#include "kit/sysop/sysop_keys.h"

#include "kit/bbs/caller_log.h"
#include "kit/bbs/time_limits.h"
#include "kit/console/local_screen.h"
#include "kit/display/display_file.h"
#include "kit/door_state.h"
#include "kit/dos/dos_files.h"
#include "kit/dos/fatal.h"
#include "kit/dos/memory_blocks.h"
#include "kit/dos/text_file.h"
#include "kit/input/prompts.h"
#include "kit/output/output_core.h"
#include "kit/serial/com_driver.h"
#include "kit/sysop/chat.h"
#include "kit/sysop/node_status.h"
#include "kit/sysop/status_line.h"
#include "kit/util/heap_string.h"
#include "kit/util/numbers.h"
#include "pc/memory.h"
#include "pc/process.h"

namespace {

// Turns a scan code from the local keyboard into an action on the running call, then repaints the
// status rows. The actions work through the shared door state: they flip bytes of PCBOARD.SYS,
// fill or empty type_ahead, or raise forced_logoff, which is only a request, as control still
// returns to the caller. Chat, the node list and the shell can interrupt an input, so
// after_break_in follows each of them before the redraw. The Shift-F1 to Shift-F10 codes must stay
// one unbroken run, because the macro table is indexed by their distance from the first.
enum ScanCode : std::uint8_t {
    SCAN_ALT_I = 0x17,
    SCAN_ALT_P = 0x19,
    SCAN_ALT_F = 0x21,
    SCAN_ALT_X = 0x2D,
    SCAN_ALT_B = 0x30,
    SCAN_ALT_N = 0x31,
    SCAN_ALT_M = 0x32,
    SCAN_F2 = 0x3C,
    SCAN_F3 = 0x3D,
    SCAN_F4 = 0x3E,
    SCAN_F5 = 0x3F,
    SCAN_F7 = 0x41,
    SCAN_F8 = 0x42,
    SCAN_F9 = 0x43,
    SCAN_F10 = 0x44,
    SCAN_HOME = 0x47,
    SCAN_UP = 0x48,
    SCAN_PGUP = 0x49,
    SCAN_DOWN = 0x50,
    SCAN_PGDN = 0x51,
    SCAN_SHIFT_F1 = 0x54,
    SCAN_SHIFT_F10 = 0x5D,
};

// A two-character PCBOARD.SYS switch: "-1" on, " 0" off; only the first character counts.
void toggle_switch(const formats::Field& f)
{
    door.sys.set_text(f, door.sys.flag(f) == '-' ? SYS_SWITCH_OFF : SYS_SWITCH_ON);
}

void toggle_sysop_flag(char letter)
{
    door.sys.set_flag(SYS_SYSOP_FLAG, door.sys.flag(SYS_SYSOP_FLAG) == letter ? ' ' : letter);
}

// After a break-in (chat, node list, shell) the input in progress paints its prompt again,
// and keys typed locally before it are dropped.
void after_break_in()
{
    door.out.type_ahead.clear();
    door.out.line_count = LINE_COUNT_ABORTED;
}

// The figures after B, R, T and L were an overlay manager's; this door has none, so they are 0.
void memory_report()
{
    int marker = 0;
    // The address of a local stands in for the stack pointer, cut to its low 16 bits: 0x12345678
    // gives 0x5678.
    auto stack_offset = static_cast<std::uint16_t>(reinterpret_cast<std::uintptr_t>(&marker) & 0xFFFF);
    BoundedString<255> line("[A");
    line += long_str(dos_maxavail());
    line += "/B0/R0/T0/L0]";
    line += word_str(stack_offset);
    line += "/";
    line += long_str(static_cast<std::int32_t>(pc::heap_maxavail()));
    text_writeln(std_output, line);
}

// The code must lie within Shift-F1 to Shift-F10, as the index is not checked here: 0x54 picks
// macro 0, 0x5D macro 9.
void sysop_macro(std::uint8_t scan_code)
{
    // A macro that was never loaded is null and reads as empty, so its key sends just the CR.
    BoundedString<128> text(heap_view(door.config.sysop_macros[scan_code - SCAN_SHIFT_F1]));
    text += '\r';
    // Replaces whatever was still waiting in type_ahead rather than adding to it.
    door.out.type_ahead = text;
}

}  // namespace

void read_sysop_key() { sysop_key(local_read_key()); }

void sysop_key(std::uint8_t scan_code)
{
    count_input_error(0);
    switch (scan_code) {
    case SCAN_F2: lock_out(); break;
    case SCAN_F3: toggle_switch(SYS_PRINTER_FLAG); break;
    case SCAN_F4: toggle_switch(SYS_PAGE_BELL_FLAG); break;
    case SCAN_F5: dos_shell(); break;
    case SCAN_F7: toggle_switch(SYS_ALARM_FLAG); break;
    case SCAN_F8:
        display_and_log("Automatic Disconnect Completed!", false);
        show_file("DURDUMP");
        door.life.log_off(LogoffReason::SYSOP_DISCONNECT);
        break;
    case SCAN_F9: toggle_switch(SYS_DISPLAY_FLAG); break;
    case SCAN_F10:
        sysop_chat();
        after_break_in();
        break;
    case SCAN_UP: add_time_credit(300); break;
    case SCAN_DOWN: add_time_credit(door.sys.int16(SYS_MINUTES_LEFT) < 5 ? -60 : -300); break;
    case SCAN_ALT_B: memory_report(); break;
    case SCAN_ALT_F:
        if (door.out.file_out_open) close_file_out();
        else open_file_out();
        break;
    case SCAN_ALT_I: input_from_file(); break;
    case SCAN_ALT_M:
        node_status();
        after_break_in();
        break;
    case SCAN_ALT_N: toggle_sysop_flag('N'); break;
    case SCAN_ALT_P:
        door.log.printer_echo = !door.log.printer_echo;
        if (door.log.printer_echo) {
            door.sys.ansi_graphics = false;
            door.sys.set_flag(SYS_GRAPHICS_MODE, 'N');
        }
        break;
    case SCAN_ALT_X: toggle_sysop_flag('X'); break;
    default:
        if (scan_code >= SCAN_SHIFT_F1 && scan_code <= SCAN_SHIFT_F10) sysop_macro(scan_code);
        break;
    }

    std::uint8_t page = 0;
    if (scan_code == SCAN_HOME) page = 1;
    if (scan_code == SCAN_PGUP) page = 2;
    if (scan_code == SCAN_PGDN) page = 3;
    draw_status_line(page);
}

void lock_out()
{
    if (door.life.local_call) return;
    door.user.set_byte(USR_SECURITY_LEVEL, 0);
    display_and_log("Automatic Lock-Out completed!", true);
    door.life.log_off(LogoffReason::SYSOP_LOCK_OUT);
}

void dos_shell()
{
    // The window is widened first so that the clear covers the status rows too.
    full_window();
    clear_window();
    out_newline();
    out_newline();
    display_and_log("Sysop exited to DOS at @SYSTIME@", true);
    // The port stays open and its handler installed while the shell runs.
    com_flush();
    text_writeln(std_output);
    text_writeln(std_output, BoundedString<255>("Type EXIT to return to ") + door.life.door_name.view());

    pc::run_command_interpreter(door.life.comspec.view());

    // The sysop may have changed directory in the shell, and relative file names depend on the
    // current one.
    dos_change_dir(door.life.start_dir);
    clear_window();
    // Holds only for the lines written here; after_break_in overwrites the count at the end.
    door.out.line_count = LINE_COUNT_PAGE_START;
    out_newline();
    out_newline();
    display_and_log("Sysop back from DOS at @SYSTIME@", true);
    out_newline();
    after_break_in();
}

void input_from_file()
{
    auto& in = door.input;
    if (in.input_file_open) {
        text_close(in.input_file);
        in.input_file_open = false;
        return;
    }
    out_newline();
    prompt_input("Input from what file:", "(Enter)=none? ");
    if (in.input_line.empty()) return;
    if (dos_exists(in.input_line)) {
        assign_text(in.input_file, BoundedString<64>(in.input_line));
        // A zero result means the file opened; on failure the flag stays false and the next Alt-I
        // asks again.
        in.input_file_open = text_reset(in.input_file) == 0;
    }
    // Removes the file name so that it is not taken for an answer to the interrupted input.
    in.input_line.clear();
}
