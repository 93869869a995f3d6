// The ANSI interpreter under standard output.
//
//   driver ........... ansi_install, ansi_open, ansi_flush, ansi_write
//   parser ........... ansi_begin_sequence, ansi_parse_char (state only, no effects)
//   commands ......... ansi_execute, ansi_set_colour
//
// Text between sequences goes to the console device in one piece; a sequence is parsed
// one character at a time and may end in the next write. The parser's rules are few and
// exact: the character after ESC is skipped unseen, numbers are kept to 8 bits, parameters
// past the tenth are dropped, and any letter ends a sequence.
#include "kit/console/ansi.h"

#include "kit/console/local_screen.h"
#include "kit/door_state.h"
#include "kit/util/control_chars.h"
#include "pc/video.h"

namespace {

constexpr std::uint16_t MAX_PARAMS = 10;

// ANSI colour 0-7 to the PC colour number.
constexpr std::uint8_t ANSI_COLOUR_MAP[8] = {0, 4, 2, 6, 1, 5, 3, 7};

constexpr std::uint8_t ATTR_BRIGHT = 0x08;
constexpr std::uint8_t ATTR_BLINK = 0x80;

ConsoleState& con() { return door.console; }

std::int16_t ansi_close(TextFile& f)
{
    f.buf_pos = f.buf_end = 0;
    return 0;
}

bool is_letter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }

void store_number()
{
    ConsoleState& c = con();
    ++c.param_count;
    c.params[c.param_count - 1] = c.number;
}

}  // namespace

void ansi_install(TextFile& f)
{
    f.open_func = ansi_open;
    ansi_open(f);
    f.handle = 1;
    f.mode = TextMode::output;
}

std::int16_t ansi_open(TextFile& f)
{
    // Reopening standard output keeps it on the interpreter.
    if (f.mode == TextMode::append) f.mode = TextMode::output;
    f.inout_func = ansi_flush;
    f.flush_func = ansi_flush;
    f.close_func = ansi_close;
    f.buf_pos = f.buf_end = 0;
    return 0;
}

std::int16_t ansi_flush(TextFile& f)
{
    std::uint8_t* buffer = text_buffer(f);
    std::uint16_t pending = f.buf_pos;
    f.buf_pos = f.buf_end = 0;
    ansi_write(std::string_view(reinterpret_cast<const char*>(buffer), pending));
    return 0;
}

void ansi_begin_sequence()
{
    ConsoleState& c = con();
    for (std::uint8_t& p : c.params) p = 1;
    c.param_count = 0;
    c.number = 0;
    c.digits_seen = false;
    c.escape_state = true;
}

bool ansi_parse_char(char ch)
{
    ConsoleState& c = con();
    if (ch >= '0' && ch <= '9') {
        c.number = static_cast<std::uint8_t>(c.number * 10 + (ch - '0'));
        c.digits_seen = true;
    } else if (ch == ';') {
        if (c.param_count < MAX_PARAMS) {
            ++c.param_count;
            if (c.digits_seen) c.params[c.param_count - 1] = c.number;
            c.digits_seen = false;
            c.number = 0;
        }
    } else if (is_letter(ch)) {
        if (c.param_count < MAX_PARAMS && c.digits_seen) store_number();
        c.escape_state = false;
        return true;
    }
    return false;
}

void ansi_write(std::string_view text)
{
    std::size_t at = 0;
    while (at < text.size()) {
        if (!con().escape_state) {
            std::size_t esc = text.find(ESC, at);
            if (esc == std::string_view::npos) {
                console_write(text.substr(at));
                return;
            }
            console_write(text.substr(at, esc - at));
            ansi_begin_sequence();
            at = esc + 2;  // the character after ESC (normally '[') is skipped unseen
            continue;
        }
        char ch = text[at++];
        if (ansi_parse_char(ch)) ansi_execute(ch);
    }
}

void ansi_execute(char letter)
{
    ConsoleState& c = con();
    // 16-bit arithmetic: a move past the top or left becomes 1 in goto_xy.
    std::int16_t p1 = c.params[0];
    std::int16_t p2 = c.params[1];
    std::int16_t column = cursor_column();
    std::int16_t row = cursor_row();
    switch (letter) {
    case 'A':  // CUU: cursor up
        goto_xy(column, static_cast<std::int16_t>(row - p1));
        break;
    case 'B':  // CUD: cursor down
        goto_xy(column, static_cast<std::int16_t>(row + p1));
        break;
    case 'C':  // CUF: cursor forward
        goto_xy(static_cast<std::int16_t>(column + p1), row);
        break;
    case 'D':  // CUB: cursor back
        goto_xy(static_cast<std::int16_t>(column - p1), row);
        break;
    case 'H':  // CUP: cursor position
    case 'f':  // HVP: the same
        goto_xy(p2, p1);
        break;
    case 'J':  // ED: erase display, whatever the parameter
        clear_window();
        break;
    case 'K':  // EL: erase to the end of the line
        clear_to_eol();
        break;
    case 'm':  // SGR: select graphic rendition
        ansi_set_colour();
        break;
    case 's':  // SCP: save cursor position
        c.saved_col = static_cast<std::uint8_t>(column);
        c.saved_row = static_cast<std::uint8_t>(row);
        break;
    case 'u':  // RCP: restore cursor position
        goto_xy(c.saved_col, c.saved_row);
        break;
    default: return;
    }
    if (letter == 'A' || letter == 'B' || letter == 'C' || letter == 'D' || letter == 'H' || letter == 'f' ||
        letter == 'u')
        c.cursor_moved = true;
}

void ansi_set_colour()
{
    ConsoleState& c = con();
    bool bright = (c.text_attr & ATTR_BRIGHT) != 0;
    bool blink = (c.text_attr & ATTR_BLINK) != 0;
    for (std::uint16_t i = 0; i < c.param_count; ++i) {
        std::uint8_t p = c.params[i];
        if (p == 0) {
            c.ansi_fg = 7;
            c.ansi_bg = 0;
            bright = false;
            blink = false;
        } else if (p == 1) {
            bright = true;
        } else if (p == 5) {
            blink = true;
        } else if (p >= 30 && p <= 37) {
            c.ansi_fg = ANSI_COLOUR_MAP[p - 30];
        } else if (p >= 40 && p <= 47) {
            c.ansi_bg = ANSI_COLOUR_MAP[p - 40];
        }
    }
    std::uint8_t attr = static_cast<std::uint8_t>(c.ansi_fg + 16 * c.ansi_bg);
    // A monochrome adapter shows a background only as reverse video: no foreground.
    if (c.ansi_bg != 0 && pc::video_mode() == pc::VIDEO_MODE_MONO) attr &= 0xF0;
    if (bright) attr |= ATTR_BRIGHT;
    if (blink) attr |= ATTR_BLINK;
    c.text_attr = attr;
}
