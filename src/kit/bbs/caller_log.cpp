// The BBS's caller log and the printer echo.
//
// The log is the BBS's file: every line is exactly 62 characters and CR LF, so the BBS's own
// viewers and other doors keep working. The file is opened, written and closed for each line,
// which keeps lines of other nodes whole and loses nothing if the door is stopped.
#include "kit/bbs/caller_log.h"

#include "kit/display/macros.h"
#include "kit/door_state.h"
#include "kit/dos/text_file.h"
#include "kit/output/output_core.h"
#include "kit/util/strings.h"
#include "pc/printer.h"

namespace {

constexpr int LOG_LINE_WIDTH = 62;

// Sends the characters to the configured printer through the BIOS. A time-out (printer off
// line, out of paper) stops the echo altogether until the sysop turns it on again, so a dead
// printer costs one time-out and not one per character. False when that happened.
bool print_chars(std::string_view text)
{
    if (door.config.printer_port == 0) return false;
    for (char c : text) {
        std::uint8_t status = pc::int17_print(door.config.printer_port - 1, static_cast<std::uint8_t>(c));
        if (status & pc::PRINTER_TIMEOUT) {
            door.sys.set_text(SYS_PRINTER_FLAG, SYS_SWITCH_OFF);
            door.log.printer_echo = false;
            return false;
        }
    }
    return true;
}

}  // namespace

void print_text(const BoundedString<255>& text) { print_chars(text.view()); }

void log_line(const BoundedString<255>& text)
{
    BoundedString<255> line = text;
    expand_macros(line);

    // The line end goes on its own, so a full 255-character line still ends its printed line.
    if (door.sys.flag(SYS_PRINTER_FLAG) == '-' && print_chars(line.view())) print_chars("\r\n");

    std::string_view path = heap_view(door.config.caller_log_path);
    if (path.empty()) return;

    TextFile log;
    assign_text(log, BoundedString<64>(path));
    // A log that cannot be opened (locked, bad path) or written (a full disk) costs the line
    // and nothing else: a line that cannot be written whole is not written at all.
    if (text_append_record(log) != 0) return;
    // pad_to takes the text cut to 80, then pads and cuts it to the field.
    BoundedString<80> field = pad_to(line, LOG_LINE_WIDTH);
    text_writeln(log, field.view());
    text_close(log);
}

void display_and_log(const BoundedString<128>& text, bool show)
{
    if (show) out_expand_line("$WHITE$" + text);
    log_line("      " + text);
}
