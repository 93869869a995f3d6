// The line editor. The line only grows and shrinks at its end, so the buffer's length is the
// cursor. Every echo goes through the output core, so the caller and the local screen see the
// same thing. When other output breaks into the line (an abort, a sysop key, a time warning),
// line_count says so and the editor repaints the prompt it was given and the text typed so far.
#include "kit/input/line_editor.h"

#include "kit/bbs/time_limits.h"
#include "kit/console/local_screen.h"
#include "kit/door_state.h"
#include "kit/input/key_wait.h"
#include "kit/output/colour.h"
#include "kit/output/output_core.h"
#include "kit/serial/com_driver.h"
#include "kit/sysop/node_status.h"
#include "kit/util/control_chars.h"
#include "pc/cpu.h"

namespace {

constexpr std::uint8_t SCREEN_COLUMNS = 80;
constexpr std::size_t TAB_STOP = 4;

// The editor's answers on the wire, sent without colour-code processing.
constexpr std::string_view ERASE_ONE{"\x08\x20\x08", 3};
constexpr std::string_view LINE_FULL{"\x07\x18\x08\x20\x08", 5};
constexpr std::string_view REJECT_CONTROL{"\x18\x18\x18\x08\x08\x08\x20\x20\x20\x08\x08\x08", 12};

struct Editor {
    BoundedString<255>& buffer;
    std::uint8_t max_length;
    bool echo;
    BoundedString<255> prefix;  // the prompt, as current_line held it on entry
};

// What the caller sees of the buffer: the text, or one dot per character with echo off, so
// that a password is never sent in the clear, not even when the line is repainted.
BoundedString<255> shown_text(const Editor& ed)
{
    if (ed.echo) return ed.buffer;
    BoundedString<255> dots;
    dots.assign('.', ed.buffer.length());
    return dots;
}

void redisplay_prompt(const Editor& ed)
{
    door.out.type_ahead.clear();
    out_char('\r');
    out_text(ed.prefix);
    door.out.line_count = LINE_COUNT_PAGE_START;
}

void show_buffer(const Editor& ed)
{
    default_colour();
    out_text(shown_text(ed));
}

void insert_char(Editor& ed, std::uint8_t c)
{
    if (!filter_char(c)) return;
    if (ed.buffer.length() >= ed.max_length) {
        out_text(LINE_FULL);
        return;
    }
    if (cursor_column() >= SCREEN_COLUMNS) out_newline();
    ed.buffer.append(static_cast<char>(c));
    BoundedString<255> echoed;
    echoed.append(ed.echo ? static_cast<char>(c) : '.');
    out_text(echoed);
}

void erase_last(Editor& ed)
{
    if (ed.buffer.empty()) return;
    ed.buffer.pop_back();
    out_text(ERASE_ONE);
}

void tab_to_stop(Editor& ed)
{
    // At least one blank; a buffer passed in already beyond the maximum stops after the
    // first refusal instead of ringing for ever.
    do insert_char(ed, ' ');
    while (ed.buffer.length() < ed.max_length && ed.buffer.length() % TAB_STOP != 0);
}

void abort_output()
{
    pc::cli();
    cancel_output();
    pc::sti();
}

// Acts on one key; false when the key ended the call.
bool edit_key(Editor& ed, std::uint8_t key)
{
    switch (key) {
    case CR:  // Enter
    case LF:
    case KEY_NONE: return true;
    case ESC:
        while (!ed.buffer.empty()) erase_last(ed);
        return true;
    case TAB: tab_to_stop(ed); return true;
    case BS:
    case DEL: erase_last(ed); return true;
    case CTRL_K:
        // Whoever aborted first (the interrupt handler takes the caller's Ctrl-K as it arrives,
        // and wait_key then answers it), the editor aborts too: what came in behind the Ctrl-K is
        // dropped with the rest. The next pass repaints, after one "^K" line.
        abort_output();
        return true;
    case KEY_CALL_LOST:
        check_carrier();
        ed.buffer.assign(static_cast<char>(KEY_CALL_LOST), 1);
        return false;
    default: break;
    }
    if (key >= 32) insert_char(ed, key);
    else out_text(REJECT_CONTROL);
    return true;
}

}  // namespace

bool filter_char(std::uint8_t c)
{
    if (door.config.allow_all_chars) return true;
    // Control codes with no meaning here, the accented letters and the Greek and maths
    // block: what remains are the editing keys, ASCII and the line-drawing characters.
    if (c <= 7 || (c >= 10 && c <= 12) || (c >= 14 && c <= 26) || c == 30) return false;
    if ((c >= 128 && c <= 168) || (c >= 224 && c <= 246) || c >= 251) return false;
    return true;
}

void line_input(BoundedString<255>& buffer, std::uint8_t max_length, bool echo)
{
    Editor ed{buffer, max_length, echo, door.out.current_line};
    door.console.cursor_moved = false;
    if (door.out.line_count > LINE_COUNT_REPAINT_ON_ENTRY) redisplay_prompt(ed);
    door.out.line_count = LINE_COUNT_PAGE_START;
    show_buffer(ed);
    check_chat_request();

    std::uint8_t key = 0;
    do {
        check_disconnect_warning();
        if (door.out.line_count >= LINE_COUNT_ABORTED) {
            redisplay_prompt(ed);
            show_buffer(ed);
        }
        key = wait_key();
        default_colour();
        if (!edit_key(ed, key)) return;
    } while (key != CR && !door.life.forced_logoff);

    door.out.current_line = ed.prefix + shown_text(ed);
    door.console.cursor_moved = false;
}

void get_line(BoundedString<255>& buffer, std::uint8_t max_length)
{
    buffer.clear();
    line_input(buffer, max_length, true);
}
