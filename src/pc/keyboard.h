// keyboard: the BIOS keyboard of the machine (interrupt 16h) and where its keys come from.
//
//   BIOS services .... keyboard_key_available, keyboard_read_key
//   sources .......... the host terminal (raw mode, VT/xterm sequences decoded) or PC_KEYS
//   decoding ......... KeyDecoder, a pure state machine from terminal bytes to PC keys
//   tests ............ keyboard_push, keyboard_push_key, keyboard_push_terminal,
//                      keyboard_pending, reset_keyboard
//
// A key is a BIOS key word: the scan code in the high byte, the character in the low
// byte. An extended key (function keys, cursor keys, Alt-letters) has character 0 and
// its scan code; an ordinary key has its character and scan code 0. The kit's key read
// gives the 0 first and the scan code on the next read.
//
// Where the keys come from:
//  - PC_KEYS, when set, instead of the terminal. Each byte is a key as the BIOS gives
//    its character; a 0 byte and the byte after it are one extended key (0, then the
//    scan code).
//    A FIFO: keys are taken as they arrive (the FIFO is held open, so writers may come
//    and go).
//    A regular file: its keys are typed one at a time, in the idle call (idle.h), and
//    only once the program has taken the key typed before, as a careful typist waits
//    for the echo; an answer file is taken at the door's own pace and never floods the
//    type-ahead. At its end no more keys come.
//  - Otherwise the host terminal of PC_CONSOLE (terminal.h), read without blocking
//    whenever the program asks for a key or goes idle. What xterm, VT220-style
//    terminals (the Linux console, rxvt, PuTTY) and their kin send is mapped to PC
//    keys (KeyDecoder; doc/keys.md has the table): F1-F12 with Shift, Ctrl or Alt,
//    the cursor keys, Home, End, PgUp, PgDn, Ins, Del, Shift-Tab, the keypad in
//    application mode, Alt with letters, digits and punctuation, sent as an Esc
//    prefix (Esc then the key or sequence) or as 8-bit meta (the key with bit 7 set,
//    a byte that is not UTF-8); Backspace (7Fh) is 08h as on a PC; UTF-8 characters
//    become their CP437 code. The one sequence two keys share (ESC [ 23 ~ and 24 ~:
//    F11 and F12, or Shift-F1 and Shift-F2 where the shifted F1-F10 send F11-F20)
//    goes by TERM (key_forms_for). An Esc with nothing after it for
//    KEY_ESC_TIMEOUT_MS is the Esc key; unknown sequences are dropped.
//  - Tests push keys directly.
//
// The key buffer holds KEY_BUFFER_SIZE keys; keys beyond that are dropped with a bell,
// as the BIOS does when its buffer is full (larger than the BIOS's 15 keys, so that a
// sysop's paste survives).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace pc {

constexpr std::size_t KEY_BUFFER_SIZE = 256;
constexpr int KEY_ESC_TIMEOUT_MS = 50;

// Scan codes of the extended keys the terminal can give.
constexpr std::uint8_t SCAN_F1 = 0x3B;        // F1..F10: 3Bh..44h
constexpr std::uint8_t SCAN_SHIFT_F1 = 0x54;  // Shift-F1..F10: 54h..5Dh
constexpr std::uint8_t SCAN_CTRL_F1 = 0x5E;   // Ctrl-F1..F10: 5Eh..67h
constexpr std::uint8_t SCAN_ALT_F1 = 0x68;    // Alt-F1..F10: 68h..71h
constexpr std::uint8_t SCAN_F11 = 0x85;       // F11, F12: 85h, 86h (Shift +2, Ctrl +4, Alt +6)
constexpr std::uint8_t SCAN_HOME = 0x47;
constexpr std::uint8_t SCAN_UP = 0x48;
constexpr std::uint8_t SCAN_PGUP = 0x49;
constexpr std::uint8_t SCAN_LEFT = 0x4B;
constexpr std::uint8_t SCAN_RIGHT = 0x4D;
constexpr std::uint8_t SCAN_END = 0x4F;
constexpr std::uint8_t SCAN_DOWN = 0x50;
constexpr std::uint8_t SCAN_PGDN = 0x51;
constexpr std::uint8_t SCAN_INS = 0x52;
constexpr std::uint8_t SCAN_DEL = 0x53;
constexpr std::uint8_t SCAN_SHIFT_TAB = 0x0F;
constexpr std::uint8_t SCAN_CTRL_LEFT = 0x73;
constexpr std::uint8_t SCAN_CTRL_RIGHT = 0x74;
constexpr std::uint8_t SCAN_CTRL_END = 0x75;
constexpr std::uint8_t SCAN_CTRL_PGDN = 0x76;
constexpr std::uint8_t SCAN_CTRL_HOME = 0x77;
constexpr std::uint8_t SCAN_ALT_1 = 0x78;  // Alt-1..Alt-9, Alt-0: 78h..81h
constexpr std::uint8_t SCAN_CTRL_PGUP = 0x84;

// A key word as interrupt 16h gives it.
constexpr std::uint16_t key_word(std::uint8_t scan, std::uint8_t ch)
{
    return static_cast<std::uint16_t>((scan << 8) | ch);
}
constexpr std::uint16_t extended_key(std::uint8_t scan) { return key_word(scan, 0); }
// The Alt-letter scan code of 'A'..'Z' (either case), or 0.
std::uint8_t alt_letter_scan(char letter);

// ---- BIOS services (interrupt 16h) -------------------------------------------------

// Function 01h: whether a key is waiting (the sources are looked at first).
bool keyboard_key_available();
// Function 00h: takes the next key; waits for one in idle calls when none is waiting.
std::uint16_t keyboard_read_key();

// ---- Terminal decoding -------------------------------------------------------------

// The forms of a terminal's keys where terminals differ: ESC [ 23 ~ and ESC [ 24 ~ are
// F11 and F12 in xterm's (xterm, VTE, Konsole, tmux, screen: Shift-F1 has a form of its
// own), Shift-F1 and Shift-F2 in the VT220's (the Linux console, rxvt, PuTTY: the
// shifted F1-F10 send F11-F20, so F11 and F12 arrive as Shift-F1 and Shift-F2 there).
enum class KeyForms { XTERM, VT220 };
// The forms of the terminal that TERM names: VT220 for linux, rxvt*, putty* and
// vt220-vt520, xterm's for everything else.
KeyForms key_forms_for(std::string_view term);

// Turns the bytes a terminal sends into key words. Pure: no clock, no I/O. Bytes go in
// with feed; complete keys come out through the callback; an Esc or a sequence left
// incomplete is held until more bytes come or the caller decides that it timed out
// (expire): a lone Esc is then the Esc key, a sequence cut short Alt with its first
// character (ESC [ is Alt-[, ESC O Alt-O) followed by the rest as typed.
class KeyDecoder {
public:
    using Sink = void (*)(std::uint16_t key, void* context);
    explicit KeyDecoder(KeyForms forms = KeyForms::XTERM) : forms_(forms) {}
    void set_forms(KeyForms forms) { forms_ = forms; }
    void feed(std::string_view bytes, Sink sink, void* context);
    void expire(Sink sink, void* context);
    bool holding() const { return !held_.empty(); }
    void clear() { held_.clear(); }

private:
    void decode(Sink sink, void* context, bool timed_out);
    std::string held_;
    KeyForms forms_;
};

// Decodes a complete byte string at once (an Esc left at the end counts as timed out):
// the keys in order. For tests and tools.
std::u16string decode_terminal_keys(std::string_view bytes, KeyForms forms = KeyForms::XTERM);

// ---- Test support ------------------------------------------------------------------

// Puts keys into the buffer, in the PC_KEYS encoding (0 then a scan code for an
// extended key): keyboard_push(std::string("\0\x3b", 2)) is F1.
void keyboard_push(std::string_view bytes);
void keyboard_push_key(std::uint16_t key);
// As if typed at the host terminal: through the decoder (an Esc at the end waits for
// the time-out, as a real one does).
void keyboard_push_terminal(std::string_view bytes);
// Keys waiting in the buffer.
std::size_t keyboard_pending();
// An empty buffer and the sources from the PC_KEYS and PC_CONSOLE settings as they are now.
void reset_keyboard();

}  // namespace pc
