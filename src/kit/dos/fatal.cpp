// The single way out after an error, and the hooks that lead there.
//
//   hooks ............ install_error_hooks, the kit's exit handler, the run-time error hook,
//                      the hooks up to the layers above (fatal_hooks)
//   the way out ...... fatal_exit and its front doors fatal_error, fatal_open_error,
//                      fatal_runtime_error
//   the pause ........ delay_prompt, fatal_wait_over
//
// Whatever goes wrong, the caller is told, the sysop finds two lines in "$door.err" and one in
// the caller log, the serial port is released and the batch file sees exit code 99. The user
// record and PCBOARD.SYS are left as the BBS wrote them, so the BBS picks the call up from a
// state it knows.
#include "kit/dos/fatal.h"

#include "kit/door_state.h"
#include "kit/dos/text_file.h"
#include "kit/util/dates.h"
#include "kit/util/numbers.h"
#include "pc/host_report.h"
#include "pc/process.h"

FatalHooks fatal_hooks;

namespace {

constexpr std::int32_t DELAY_MS = 15000;    // the sysop gets 15 seconds to read the screen
constexpr std::int32_t CLOCK_UNIT_MS = 10;  // the clock of the day reads in hundredths
// Output still waiting for the line on the fatal path is given up this much before the end of
// the 15 seconds, so that a wait that notices a time slice late still ends within them.
constexpr std::int32_t OUTPUT_MARGIN_MS = 100;
constexpr std::int32_t DAY_MS = 24 * 3600 * 1000;

// The error log lies in the current directory: the node's own directory on a multi-node board.
constexpr const char* ERROR_LOG_NAME = "$door.err";

void kit_exit_handler();

// A run-time error (an escaped C++ exception, a fault, or one the kit raised itself) sets the
// error address and ends the program; the kit's exit handler then finds the address and turns
// it into the fatal path. When the handler is no longer on the exit chain (the chain is already
// running), there is nobody left to report it, so it reports from here.
[[noreturn]] void on_runtime_error(int code, std::uint16_t segment, std::uint16_t offset)
{
    door.fatal.error_addr_set = true;
    door.fatal.error_code = static_cast<std::uint16_t>(code);
    door.fatal.error_segment = segment;
    door.fatal.error_offset = offset;
    if (!door.fatal.exit_handler_installed) kit_exit_handler();
    pc::terminate(pc::EXIT_FATAL);
}

// Runs whenever the program ends. The exit chain takes it off before it runs, which is what
// puts the previous handler back: a failure in here cannot come round to it again.
void kit_exit_handler()
{
    door.fatal.exit_handler_installed = false;
    if (!door.fatal.error_addr_set) return;
    BoundedString<255> text = "Runtime error: ";
    text += int_str(static_cast<std::int16_t>(door.fatal.error_code));
    text += " PC=";
    text += hex_word(door.fatal.error_segment);
    text += ":";
    text += hex_word(door.fatal.error_offset);
    // Cleared, so that nothing reports the same error a second time.
    door.fatal.error_addr_set = false;
    fatal_exit(text);
}

// The macros of a message ($NODE$, @USER@, the $n$ parameters) belong to the macro module.
void expand(BoundedString<255>& text)
{
    if (fatal_hooks.expand_macros) fatal_hooks.expand_macros(text);
}

// Milliseconds on the clock of the day since start, across midnight.
std::int32_t ms_since(std::int32_t start) { return ((ms_now() - start) % DAY_MS + DAY_MS) % DAY_MS; }

BoundedString<255> error_header()
{
    BoundedString<255> header = "@SYSDATE@ @SYSTIME@ ($NODE$) @USER@ in ";
    header += door.life.door_name;
    header += " ";
    header += door.life.kit_version;
    expand(header);
    return header;
}

// Appended under the shared open of the text-file driver, so nodes that fail at the same time
// keep their lines apart; a log that cannot be written is skipped, both lines or neither.
void append_error_log(const BoundedString<255>& header, const BoundedString<255>& message)
{
    TextFile log;
    assign_text(log, ERROR_LOG_NAME);
    if (text_append_record(log) != 0) return;
    text_writeln(log, header.view());
    text_writeln(log, " " + message);
    text_close(log);
}

}  // namespace

void install_error_hooks()
{
    // Ctrl-C and Ctrl-Break from the local keyboard must not end a door with a caller on line.
    pc::ignore_break();
    door.fatal.previous_exit_handler = nullptr;
    door.fatal.exit_handler_installed = true;
    pc::add_exit_proc(kit_exit_handler);
    pc::set_runtime_error_handler(on_runtime_error);
    // Critical errors (drive not ready and the like) stay with DOS: the machine answers them as
    // a failed call with its error code, which the DOS-call layer reports and retries.
}

void fatal_exit(const BoundedString<255>& message)
{
    // A failure on the way out must not start the way out again.
    if (door.fatal.in_fatal_exit) pc::terminate(pc::EXIT_FATAL);
    door.fatal.in_fatal_exit = true;
    door.fatal.exit_started_ms = ms_now();

    BoundedString<255> text = message;
    expand(text);
    // The machine tells the person who started the door, once the terminal is back.
    pc::note_fatal_error(text.view(), ERROR_LOG_NAME);
    BoundedString<255> header = error_header();
    append_error_log(header, text);

    const FatalHooks& up = fatal_hooks;
    if (up.out_newline) up.out_newline();
    text_writeln(std_output, header.view());
    if (up.display_and_log) up.display_and_log(text, true);
    text_writeln(std_output);
    if (!door.life.local_call && up.out_line) up.out_line("Fatal Error!  Returning to system...");
    if (up.com_close) up.com_close();
    if (up.close_file_out) up.close_file_out();
    delay_prompt();
    pc::terminate(pc::EXIT_FATAL);
}

void fatal_error(const BoundedString<255>& message)
{
    text_writeln(std_output, "\a\a");
    fatal_exit("Error: " + message);
}

void fatal_open_error(std::uint16_t code) { fatal_open_error(code, door.dos.dos_file_name); }

void fatal_open_error(std::uint16_t code, const BoundedString<128>& name)
{
    door.macro.param3_text = name;
    door.macro.param5_word = code;
    fatal_error("[$5W$] Can't open: $3$");
}

// A run-time error the kit raises itself has no fault address to show.
void fatal_runtime_error(std::uint16_t code) { on_runtime_error(code, 0, 0); }

void delay_prompt()
{
    text_write(std_output, "(15 second delay) Press (Enter): \a\a");
    text_flush(std_output);
    // The pause is timed as a whole, from the start of the fatal path when it is on it: each
    // time slice is measured, and none begins that could end past the 15 seconds. (Counting
    // 150 waits of 100 ms instead let each run over by up to a slice and a clock unit.)
    std::int32_t start = door.fatal.in_fatal_exit ? door.fatal.exit_started_ms : ms_now();
    std::int32_t slice = 0;
    // The key is left unread: it only cuts the pause short.
    while (!(fatal_hooks.local_key_waiting && fatal_hooks.local_key_waiting())) {
        std::int32_t waited = ms_since(start);
        if (waited + slice + CLOCK_UNIT_MS > DELAY_MS) break;
        give_up_slice();
        slice = ms_since(start) - waited;
    }
}

bool fatal_wait_over()
{
    return door.fatal.in_fatal_exit && ms_since(door.fatal.exit_started_ms) >= DELAY_MS - OUTPUT_MARGIN_MS;
}
