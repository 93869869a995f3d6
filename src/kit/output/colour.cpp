// Colour codes. The table entries and the @X code are PCBoard's own colour language; both become
// one SGR sequence, and a caller without ANSI graphics gets nothing at all, so a plain terminal
// never sees an escape character.
#include "kit/output/colour.h"

#include "kit/console/local_screen.h"
#include "kit/door_state.h"
#include "kit/output/output_core.h"
#include "kit/util/control_chars.h"

namespace {

constexpr std::uint8_t COLOUR_COUNT = 9;

// SGR parameters of the @X code, indexed by PC colour number. After the leading reset the
// light grey foreground and the black background need none; the high half of each range adds
// bold (foreground) or blink (background), as the PC attribute does.
constexpr const char* FG_CODES[16] = {";30",   ";34",   ";32",   ";36",   ";31",   ";35",   ";33",   "",
                                      ";1;30", ";1;34", ";1;32", ";1;36", ";1;31", ";1;35", ";1;33", ";1"};
constexpr const char* BG_CODES[16] = {"",   ";44",   ";42",   ";46",   ";41",   ";45",   ";43",   ";47",
                                      ";5", ";5;44", ";5;42", ";5;46", ";5;41", ";5;45", ";5;43", ";5;47"};

// One hexadecimal digit of an @X code as the BBS reads it: upper-case letters only, and the
// characters between '9' and 'A' fall into 3 to 9 rather than being refused.
int code_digit(char c)
{
    int n = static_cast<std::uint8_t>(c) - '0';
    if (n > 9) n -= 7;
    return n;
}

bool in_range(int n) { return n >= 0 && n <= 15; }

}  // namespace

BoundedString<30> sgr(const BoundedString<30>& params)
{
    BoundedString<30> seq;
    if (door.sys.ansi_graphics) {
        seq += ESC;
        seq += '[';
        seq += params;
        seq += 'm';
    }
    door.out.last_colour = seq;
    return seq;
}

BoundedString<20> colour_seq(std::uint8_t n)
{
    if (n >= COLOUR_COUNT) return {};
    return sgr(door.out.colour_table[n]);
}

BoundedString<20> red_seq() { return colour_seq(1); }
BoundedString<20> green_seq() { return colour_seq(2); }
BoundedString<20> yellow_seq() { return colour_seq(3); }
BoundedString<20> blue_seq() { return colour_seq(4); }
BoundedString<20> magenta_seq() { return colour_seq(5); }
BoundedString<20> cyan_seq() { return colour_seq(6); }
BoundedString<20> white_seq() { return colour_seq(7); }
BoundedString<20> gray_seq() { return colour_seq(8); }

void default_colour() { out_raw(colour_seq(0)); }

// Erase to end of line goes out even without graphics: most terminals that lack colour still
// honour it, and the local screen always does.
void clear_eol()
{
    BoundedString<255> seq;
    seq += ESC;
    seq += "[K";
    out_raw(seq);
}

BoundedString<30> pcb_colour(const BoundedString<20>& token)
{
    int b = code_digit(token.at1(3));
    int f = code_digit(token.at1(4));
    // @X00 sends nothing: it notes the local colour so that a later @XFF can go back to it.
    if (b == 0 && f == 0) {
        door.console.pcb_saved_attr = text_attr();
        return {};
    }
    if (b == 15 && f == 15) {
        f = door.console.pcb_saved_attr & 15;
        b = door.console.pcb_saved_attr >> 4;
    }
    if (!in_range(b) || !in_range(f)) return {};
    BoundedString<30> params = "0";
    params += FG_CODES[f];
    params += BG_CODES[b];
    return sgr(params);
}
