// keyboard: the BIOS key buffer, the terminal's key sequences, and PC_KEYS.
//
//   decoding ......... KeyDecoder (terminal bytes to key words; pure)
//   buffer ........... put_key, keyboard_key_available, keyboard_read_key
//   sources .......... ensure (settings), pump (terminal, FIFO), on_idle (key file)
//   tests ............ keyboard_push*, keyboard_pending, reset_keyboard
#include "pc/keyboard.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <deque>
#include <string>

#include "pc/cp437.h"
#include "pc/cpu.h"
#include "pc/env.h"
#include "pc/idle.h"
#include "pc/terminal.h"
#include "pc/video.h"

namespace pc {

// ---- Decoding -------------------------------------------------------------------------
//
// The decoder splits what the terminal sends into keys by the shape of each piece (an
// Esc, a CSI or SS3 sequence, a UTF-8 character, a byte), brings a sequence to its plain
// form (modifier parameters and rxvt's suffixes taken off as Shift, Ctrl and Alt) and
// looks that form up in KEY_SEQUENCES, the one table of what terminals send for the
// keys of a PC keyboard.

namespace {

constexpr char ESC = 0x1b;
constexpr std::uint8_t DEL = 0x7f;
constexpr std::uint8_t BACKSPACE = 0x08;
constexpr std::uint8_t META_BIT = 0x80;
// A CSI longer than this is not a key: dropped rather than held for ever.
constexpr std::size_t MAX_SEQUENCE = 32;
// A parameter above this is not a key's.
constexpr int MAX_PARAMETER = 999;

// Modifiers as xterm numbers them: its parameter is 1 + the sum of those held.
constexpr int MOD_SHIFT = 1;
constexpr int MOD_ALT = 2;
constexpr int MOD_CTRL = 4;
constexpr int MOD_META = 8;  // taken as Alt, as a PC keyboard has no Meta

// A key of the PC keyboard that terminals send as a sequence: its scan codes alone, with
// Shift, with Ctrl and with Alt. Held together, Alt wins over Ctrl and Ctrl over Shift,
// as the BIOS gives them.
struct PcKey {
    std::uint8_t plain, shift, ctrl, alt;
};

constexpr PcKey function_key(int n)  // F1..F10
{
    return PcKey{static_cast<std::uint8_t>(SCAN_F1 + n - 1), static_cast<std::uint8_t>(SCAN_SHIFT_F1 + n - 1),
                 static_cast<std::uint8_t>(SCAN_CTRL_F1 + n - 1), static_cast<std::uint8_t>(SCAN_ALT_F1 + n - 1)};
}

constexpr PcKey F1 = function_key(1), F2 = function_key(2), F3 = function_key(3), F4 = function_key(4),
                F5 = function_key(5), F6 = function_key(6), F7 = function_key(7), F8 = function_key(8),
                F9 = function_key(9), F10 = function_key(10);
constexpr PcKey F11{SCAN_F11, SCAN_F11 + 2, SCAN_F11 + 4, SCAN_F11 + 6};
constexpr PcKey F12{SCAN_F11 + 1, SCAN_F11 + 3, SCAN_F11 + 5, SCAN_F11 + 7};
// The grey keys; Shift leaves their code alone.
constexpr PcKey HOME{SCAN_HOME, SCAN_HOME, SCAN_CTRL_HOME, 0x97};
constexpr PcKey UP{SCAN_UP, SCAN_UP, 0x8D, 0x98};
constexpr PcKey PGUP{SCAN_PGUP, SCAN_PGUP, SCAN_CTRL_PGUP, 0x99};
constexpr PcKey LEFT{SCAN_LEFT, SCAN_LEFT, SCAN_CTRL_LEFT, 0x9B};
constexpr PcKey RIGHT{SCAN_RIGHT, SCAN_RIGHT, SCAN_CTRL_RIGHT, 0x9D};
constexpr PcKey END{SCAN_END, SCAN_END, SCAN_CTRL_END, 0x9F};
constexpr PcKey DOWN{SCAN_DOWN, SCAN_DOWN, 0x91, 0xA0};
constexpr PcKey PGDN{SCAN_PGDN, SCAN_PGDN, SCAN_CTRL_PGDN, 0xA1};
constexpr PcKey INS{SCAN_INS, SCAN_INS, 0x92, 0xA2};
constexpr PcKey DEL_KEY{SCAN_DEL, SCAN_DEL, 0x93, 0xA3};
// Tab is a character alone; terminals send a sequence only for its Shift form.
constexpr PcKey TAB{0, SCAN_SHIFT_TAB, 0x94, 0xA5};

// Which terminals a table row holds for.
enum class Only : std::uint8_t { ANY, XTERM_FORMS, VT220_FORMS };

// One row of the table: the bytes after the ESC, and the PC key with the modifiers the
// sequence itself carries, or a plain character.
struct KeySequence {
    std::string_view bytes;
    PcKey key{};
    int mods = 0;
    Only only = Only::ANY;
    std::uint8_t character = 0;

    constexpr KeySequence(std::string_view b, PcKey k, int m = 0, Only o = Only::ANY)
        : bytes(b), key(k), mods(m), only(o)
    {}
    constexpr KeySequence(std::string_view b, char c) : bytes(b), character(static_cast<std::uint8_t>(c)) {}
};

// What terminals send, in the plain form (modifiers are taken off first, see csi_step).
// doc/keys.md shows this table to the sysop: keep the two together.
// clang-format off
constexpr KeySequence KEY_SEQUENCES[] = {
    // F1-F4: xterm and VT100 (SS3), rxvt, PuTTY and old xterm (VT220 numbers), the Linux
    // console (which sends F5 so too).
    {"OP", F1}, {"OQ", F2}, {"OR", F3}, {"OS", F4},
    {"[11~", F1}, {"[12~", F2}, {"[13~", F3}, {"[14~", F4},
    {"[[A", F1}, {"[[B", F2}, {"[[C", F3}, {"[[D", F4}, {"[[E", F5},
    // F5-F12, in the VT220's numbers that every terminal uses.
    {"[15~", F5}, {"[17~", F6}, {"[18~", F7}, {"[19~", F8}, {"[20~", F9}, {"[21~", F10},
    // F11 and F12 are also what the Linux console, rxvt and PuTTY send for Shift-F1 and
    // Shift-F2 (their shifted F1-F10 send F11-F20): the same bytes for two keys. It goes
    // by the terminal's forms (TERM): F11 and F12 in xterm's, Shift-F1 and Shift-F2 in
    // the VT220's.
    {"[23~", F11, 0, Only::XTERM_FORMS}, {"[24~", F12, 0, Only::XTERM_FORMS},
    {"[23~", F1, MOD_SHIFT, Only::VT220_FORMS}, {"[24~", F2, MOD_SHIFT, Only::VT220_FORMS},
    // F13-F20: Shift-F3 to Shift-F10 there.
    {"[25~", F3, MOD_SHIFT}, {"[26~", F4, MOD_SHIFT}, {"[28~", F5, MOD_SHIFT}, {"[29~", F6, MOD_SHIFT},
    {"[31~", F7, MOD_SHIFT}, {"[32~", F8, MOD_SHIFT}, {"[33~", F9, MOD_SHIFT}, {"[34~", F10, MOD_SHIFT},
    // rxvt's Shift-F11 and Shift-F12 (its $ suffix is Shift).
    {"[23$", F11, MOD_SHIFT}, {"[24$", F12, MOD_SHIFT},
    // Cursor keys: normal and application mode; rxvt's Shift (CSI, small letters) and
    // Ctrl (SS3, small letters) forms.
    {"[A", UP}, {"[B", DOWN}, {"[C", RIGHT}, {"[D", LEFT},
    {"OA", UP}, {"OB", DOWN}, {"OC", RIGHT}, {"OD", LEFT},
    {"[a", UP, MOD_SHIFT}, {"[b", DOWN, MOD_SHIFT}, {"[c", RIGHT, MOD_SHIFT}, {"[d", LEFT, MOD_SHIFT},
    {"Oa", UP, MOD_CTRL}, {"Ob", DOWN, MOD_CTRL}, {"Oc", RIGHT, MOD_CTRL}, {"Od", LEFT, MOD_CTRL},
    // Editing keys: xterm (CSI and SS3 letters), VT220 and the Linux console (Find and
    // Select are Home and End), rxvt (7 and 8).
    {"[H", HOME}, {"OH", HOME}, {"[1~", HOME}, {"[7~", HOME},
    {"[F", END}, {"OF", END}, {"[4~", END}, {"[8~", END},
    {"[2~", INS}, {"[3~", DEL_KEY}, {"[5~", PGUP}, {"[6~", PGDN},
    {"[Z", TAB, MOD_SHIFT},
    // The keypad in application mode: its characters.
    {"Op", '0'}, {"Oq", '1'}, {"Or", '2'}, {"Os", '3'}, {"Ot", '4'}, {"Ou", '5'}, {"Ov", '6'}, {"Ow", '7'},
    {"Ox", '8'}, {"Oy", '9'}, {"On", '.'}, {"Ol", ','}, {"Om", '-'}, {"Ok", '+'}, {"Oj", '*'}, {"Oo", '/'},
    {"OX", '='}, {"OM", '\r'},
};
// clang-format on

bool holds_for(Only only, KeyForms forms)
{
    return only == Only::ANY || (only == Only::XTERM_FORMS) == (forms == KeyForms::XTERM);
}

const KeySequence* find_sequence(std::string_view bytes, KeyForms forms)
{
    for (const KeySequence& row : KEY_SEQUENCES)
        if (row.bytes == bytes && holds_for(row.only, forms)) return &row;
    return nullptr;
}

std::uint16_t key_of(const KeySequence& row, int mods)
{
    if (row.character) return row.character;
    mods |= row.mods;
    std::uint8_t scan = (mods & MOD_ALT)     ? row.key.alt
                        : (mods & MOD_CTRL)  ? row.key.ctrl
                        : (mods & MOD_SHIFT) ? row.key.shift
                                             : row.key.plain;
    return extended_key(scan);
}

// xterm's modifier parameter (2 Shift, 3 Alt, 5 Ctrl, ...; Meta counts as Alt).
int xterm_mods(int parameter)
{
    int mods = parameter > 1 ? (parameter - 1) & 15 : 0;
    if (mods & MOD_META) mods = (mods & ~MOD_META) | MOD_ALT;
    return mods;
}

// Alt with a character: the BIOS's Alt scan codes of the letters, digits and the
// punctuation keys of the main block.
std::uint16_t alt_key(std::uint8_t c)
{
    if (std::uint8_t scan = alt_letter_scan(static_cast<char>(c))) return extended_key(scan);
    if (c >= '1' && c <= '9') return extended_key(static_cast<std::uint8_t>(SCAN_ALT_1 + (c - '1')));
    switch (c) {
    case '0': return extended_key(SCAN_ALT_1 + 9);
    case '-': return extended_key(0x82);
    case '=': return extended_key(0x83);
    case '[': return extended_key(0x1A);
    case ']': return extended_key(0x1B);
    case ';': return extended_key(0x27);
    case '\'': return extended_key(0x28);
    case '`': return extended_key(0x29);
    case '\\': return extended_key(0x2B);
    case ',': return extended_key(0x33);
    case '.': return extended_key(0x34);
    case '/': return extended_key(0x35);
    default: return 0;
    }
}

// Length of the UTF-8 sequence a lead byte starts (0: not a lead byte).
std::size_t utf8_length(std::uint8_t lead)
{
    if (lead >= 0xC2 && lead <= 0xDF) return 2;
    if (lead >= 0xE0 && lead <= 0xEF) return 3;
    if (lead >= 0xF0 && lead <= 0xF4) return 4;
    return 0;
}

bool is_final(std::uint8_t b) { return b >= 0x40 && b <= 0x7E; }

// What one step of decoding found at the front of the held bytes.
struct Step {
    std::size_t used = 0;   // bytes consumed; 0: wait for more
    std::uint16_t key = 0;  // the key, when has_key
    bool has_key = false;
    bool incomplete = false;  // a sequence that has not ended (timed out: see escape_step)
};

Step key_step(std::uint16_t key, std::size_t used) { return Step{used, key, true, false}; }
Step drop_step(std::size_t used) { return Step{used, 0, false, false}; }
Step incomplete_step() { return Step{0, 0, false, true}; }
Step row_step(const KeySequence* row, int mods, std::size_t used)
{
    return row ? key_step(key_of(*row, mods), used) : drop_step(used);
}

// A byte 80h-FFh that is not UTF-8 is a key with the meta bit: the terminal sends Alt so
// (xterm in 8-bit mode). Where the key without that bit has no Alt code it is taken as
// the CP437 character it is.
Step meta_step(std::uint8_t c)
{
    if (std::uint16_t key = alt_key(c & ~META_BIT)) return key_step(key, 1);
    return key_step(c, 1);
}

// A character: ASCII, UTF-8 (to CP437; dropped when CP437 has none), or a meta byte.
Step plain_step(std::string_view held, bool timed_out)
{
    std::uint8_t c = static_cast<std::uint8_t>(held[0]);
    if (c == DEL) return key_step(BACKSPACE, 1);
    if (c < META_BIT) return key_step(c, 1);
    std::size_t n = utf8_length(c);
    if (n == 0) return meta_step(c);
    for (std::size_t i = 1; i < n && i < held.size(); ++i)
        if ((static_cast<std::uint8_t>(held[i]) & 0xC0) != 0x80) return meta_step(c);
    if (held.size() < n) return timed_out ? meta_step(c) : Step{};
    char32_t u = c & (0x7F >> n);
    for (std::size_t i = 1; i < n; ++i) u = (u << 6) | (static_cast<std::uint8_t>(held[i]) & 0x3F);
    int code = unicode_to_cp437(u);
    return code < 0 ? drop_step(n) : key_step(static_cast<std::uint16_t>(code), n);
}

// SS3: O, an old xterm's modifier digit (ESC O 2 P is Shift-F1), the final letter.
// `seq` starts at the O; `mods` are held already (Alt by an Esc before).
Step ss3_step(std::string_view seq, KeyForms forms, int mods)
{
    std::size_t at = 1;
    if (seq.size() > at && seq[at] >= '1' && seq[at] <= '9') {
        mods |= xterm_mods(seq[at] - '0');
        ++at;
    }
    if (seq.size() <= at) return incomplete_step();
    std::uint8_t final = static_cast<std::uint8_t>(seq[at]);
    if (!is_final(final)) return drop_step(at);  // broken off: the byte is taken by itself
    char form[2] = {'O', static_cast<char>(final)};
    return row_step(find_sequence(std::string_view(form, 2), forms), mods, at + 1);
}

// The key of a complete CSI: its parameters (digits and ';') and final byte. xterm puts
// the modifiers in a second parameter (ESC [ 15 ; 5 ~ is Ctrl-F5, ESC [ 1 ; 2 P Shift-F1,
// in the form of F1 without modifiers, ESC O P); rxvt in the final byte of the VT220
// numbers ($ Shift, ^ Ctrl, @ Ctrl and Shift). Reports and other sequences that no key
// sends give no key.
const KeySequence* csi_row(std::string_view params, char final, KeyForms forms, int& mods)
{
    int values[2] = {0, 0};
    int count = params.empty() ? 0 : 1;
    for (char c : params) {
        if (c == ';') {
            if (++count > 2) return nullptr;
        } else if (c >= '0' && c <= '9') {
            int& v = values[count - 1];
            v = v * 10 + (c - '0');
            if (v > MAX_PARAMETER) return nullptr;
        } else {
            return nullptr;  // private parameters: a report, not a key
        }
    }
    std::string form = "[";
    if (final == '~' || final == '$' || final == '^' || final == '@') {
        if (count == 0 || (count == 2 && final != '~')) return nullptr;
        if (count == 2) mods |= xterm_mods(values[1]);
        form += std::to_string(values[0]);
        // rxvt's own Shift-F11 and Shift-F12 first, then its suffixes on the ~ forms.
        if (const KeySequence* row = find_sequence(form + final, forms)) return row;
        if (final == '$') mods |= MOD_SHIFT;
        if (final == '^') mods |= MOD_CTRL;
        if (final == '@') mods |= MOD_CTRL | MOD_SHIFT;
        return find_sequence(form + '~', forms);
    }
    if (count == 2 && values[0] == 1) {
        mods |= xterm_mods(values[1]);
        form += final;
        if (const KeySequence* row = find_sequence(form, forms)) return row;
        return find_sequence(std::string{'O', final}, forms);
    }
    if (count != 0) return nullptr;
    form += final;
    return find_sequence(form, forms);
}

// CSI: [, the Linux console's second [ and a letter, or parameters and a final byte.
// `seq` starts at the [.
Step csi_step(std::string_view seq, KeyForms forms, int mods)
{
    if (seq.size() < 2) return incomplete_step();
    if (seq[1] == '[') {
        if (seq.size() < 3) return incomplete_step();
        std::uint8_t letter = static_cast<std::uint8_t>(seq[2]);
        if (!is_final(letter)) return drop_step(2);
        return row_step(find_sequence(seq.substr(0, 3), forms), mods, 3);
    }
    for (std::size_t i = 1; i < seq.size(); ++i) {
        std::uint8_t b = static_cast<std::uint8_t>(seq[i]);
        // rxvt's $ (Shift) ends a sequence of digits, though it is not a final byte.
        bool rxvt_shift = b == '$' && i > 1 &&
                          seq.substr(1, i - 1).find_first_not_of("0123456789") == std::string_view::npos;
        if (is_final(b) || rxvt_shift) {
            std::string_view params = seq.substr(1, i - 1);
            if (params.find_first_of(" !\"#$%&'()*+,-./") != std::string_view::npos) return drop_step(i + 1);
            const KeySequence* row = csi_row(params, static_cast<char>(b), forms, mods);
            return row_step(row, mods, i + 1);
        }
        if (b < 0x20 || b > 0x7E || i >= MAX_SEQUENCE) return drop_step(i);  // broken off
    }
    return incomplete_step();
}

Step sequence_step(std::string_view seq, KeyForms forms, int mods)
{
    return seq[0] == '[' ? csi_step(seq, forms, mods) : ss3_step(seq, forms, mods);
}

// At an Esc: a sequence, Alt with a character (Esc first: the Alt key as most terminals
// send it), Alt with a sequence (Esc before it: rxvt's Alt-F1), or the Esc key itself.
// An Esc that nothing follows in time is the Esc key; a sequence that stops before its
// end is Alt with its first character (ESC [ is Alt-[), the rest as typed.
Step escape_step(std::string_view held, bool timed_out, KeyForms forms)
{
    if (held.size() < 2) return timed_out ? key_step(ESC, 1) : Step{};
    char next = held[1];
    if (next == '[' || next == 'O') {
        Step step = sequence_step(held.substr(1), forms, 0);
        if (step.incomplete) return timed_out ? key_step(alt_key(static_cast<std::uint8_t>(next)), 2) : Step{};
        step.used += 1;
        return step;
    }
    if (next == ESC) {
        if (held.size() < 3) return timed_out ? key_step(ESC, 1) : Step{};
        if (held[2] == '[' || held[2] == 'O') {
            Step step = sequence_step(held.substr(2), forms, MOD_ALT);
            if (step.incomplete) return timed_out ? key_step(ESC, 1) : Step{};
            step.used += 2;
            return step;
        }
        return key_step(ESC, 1);
    }
    if (std::uint16_t key = alt_key(static_cast<std::uint8_t>(next))) return key_step(key, 2);
    // Esc followed by anything else (Enter, a control key): the Esc key, then that.
    return key_step(ESC, 1);
}

}  // namespace

KeyForms key_forms_for(std::string_view term)
{
    // Terminals whose shifted F1-F10 send F11-F20.
    for (std::string_view vt220 : {"linux", "rxvt", "putty", "vt220", "vt320", "vt420", "vt520"})
        if (term.substr(0, vt220.size()) == vt220) return KeyForms::VT220;
    return KeyForms::XTERM;
}

std::uint8_t alt_letter_scan(char letter)
{
    static constexpr std::uint8_t SCANS[26] = {
        0x1E, 0x30, 0x2E, 0x20, 0x12, 0x21, 0x22, 0x23, 0x17, 0x24, 0x25, 0x26, 0x32,  // A-M
        0x31, 0x18, 0x19, 0x10, 0x13, 0x1F, 0x14, 0x16, 0x2F, 0x11, 0x2D, 0x15, 0x2C,  // N-Z
    };
    if (letter >= 'a' && letter <= 'z') return SCANS[letter - 'a'];
    if (letter >= 'A' && letter <= 'Z') return SCANS[letter - 'A'];
    return 0;
}

void KeyDecoder::feed(std::string_view bytes, Sink sink, void* context)
{
    held_.append(bytes);
    decode(sink, context, false);
}

void KeyDecoder::expire(Sink sink, void* context) { decode(sink, context, true); }

void KeyDecoder::decode(Sink sink, void* context, bool timed_out)
{
    std::size_t at = 0;
    while (at < held_.size()) {
        std::string_view rest = std::string_view(held_).substr(at);
        Step step = rest[0] == ESC ? escape_step(rest, timed_out, forms_) : plain_step(rest, timed_out);
        if (step.used == 0) break;
        if (step.has_key) sink(step.key, context);
        at += step.used;
    }
    held_.erase(0, at);
}

std::u16string decode_terminal_keys(std::string_view bytes, KeyForms forms)
{
    std::u16string keys;
    KeyDecoder decoder(forms);
    auto sink = [](std::uint16_t key, void* context) { static_cast<std::u16string*>(context)->push_back(key); };
    decoder.feed(bytes, sink, &keys);
    decoder.expire(sink, &keys);
    return keys;
}

// ---- The key buffer and its sources ---------------------------------------------------

namespace {

enum class Source { NONE, TERMINAL, FIFO, FILE };

using Clock = std::chrono::steady_clock;

struct Keyboard {
    bool ready = false;
    std::deque<std::uint16_t> buffer;
    Source source = Source::NONE;
    int fd = -1;          // PC_KEYS
    int watched_fd = -1;  // the descriptor the idle call waits on for us
    bool file_ended = false;
    bool zero_pending = false;  // PC_KEYS stream: a 0 byte waits for its scan code
    bool push_zero_pending = false;
    KeyDecoder decoder;
    Clock::time_point last_terminal_byte{};
    // When the terminal or the FIFO is read (worth_reading): the idle call's poll() waits
    // for it next; when the latest poll() found nothing (-1: it found something, or none).
    bool poll_follows = false;
    long long quiet_since_ns = -1;
};

Keyboard kb;

void put_key(std::uint16_t key)
{
    if (kb.buffer.size() >= KEY_BUFFER_SIZE) {
        video_bell();  // the BIOS beeps at a full buffer and drops the key
        return;
    }
    kb.buffer.push_back(key);
}

void put_decoded(std::uint16_t key, void*) { put_key(key); }

// The PC_KEYS encoding: each byte a key, 0 and the next byte one extended key.
void put_key_bytes(std::string_view bytes, bool& zero_pending)
{
    for (char c : bytes) {
        std::uint8_t b = static_cast<std::uint8_t>(c);
        if (zero_pending) {
            zero_pending = false;
            put_key(extended_key(b));
        } else if (b == 0) {
            zero_pending = true;
        } else {
            put_key(b);
        }
    }
}

void watch(int fd)
{
    if (fd == kb.watched_fd) return;
    if (kb.watched_fd >= 0) remove_idle_fd(kb.watched_fd);
    kb.watched_fd = fd;
    if (fd >= 0) add_idle_fd(fd, POLLIN);
}

void close_key_file()
{
    watch(-1);
    if (kb.fd >= 0) ::close(kb.fd);
    kb.fd = -1;
}

constexpr long long QUIET_AFTER_POLL_NS = 1'000'000;

// Whether the terminal or the FIFO (fd) is worth a read now, so that a door waiting for a
// key makes no read that finds nothing: not right before the idle call's poll(), which waits
// for the keys and wakes at once when one comes; after a poll() that found nothing, not for a
// millisecond (the door's own checks that follow the wake-up); otherwise at every look, so
// that a program asking for keys without going idle sees them at once.
bool worth_reading(int fd, bool before_poll)
{
    if (before_poll) {
        kb.poll_follows = true;
        return false;
    }
    if (kb.poll_follows) {
        kb.poll_follows = false;
        kb.quiet_since_ns = -1;
        if (idle_revents(fd) & (POLLIN | POLLHUP | POLLERR)) return true;
        kb.quiet_since_ns = read_machine_clock();
        return false;
    }
    if (kb.quiet_since_ns < 0) return true;
    if (read_machine_clock() - kb.quiet_since_ns < QUIET_AFTER_POLL_NS) return false;
    kb.quiet_since_ns = -1;
    return true;
}

void pump_terminal(bool before_poll)
{
    int fd = terminal_input_fd();
    watch(fd);
    if (fd < 0) return;
    if (idle_revents(fd) & (POLLHUP | POLLERR | POLLNVAL)) {
        // The terminal hung up: no more keys from it, and no busy polling on it.
        watch(-1);
        kb.source = Source::NONE;
        return;
    }
    if (!worth_reading(fd, before_poll)) return;
    char bytes[256];
    std::size_t n = 0;
    while ((n = terminal_read(bytes, sizeof bytes)) > 0) {
        kb.decoder.feed(std::string_view(bytes, n), put_decoded, nullptr);
        kb.last_terminal_byte = Clock::now();
        if (n < sizeof bytes) return;  // all there was: a further read would find nothing
    }
}

void pump_fifo(bool before_poll)
{
    if (!worth_reading(kb.fd, before_poll)) return;
    char bytes[256];
    for (;;) {
        ssize_t n = ::read(kb.fd, bytes, sizeof bytes);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        put_key_bytes(std::string_view(bytes, static_cast<std::size_t>(n)), kb.zero_pending);
        if (static_cast<std::size_t>(n) < sizeof bytes) return;  // the FIFO is empty now
    }
}

// The sources that deliver by themselves: looked at whenever a key is asked for, and (for
// the held Esc) in the idle call before its poll().
void pump(bool before_poll = false)
{
    if (kb.source == Source::TERMINAL) pump_terminal(before_poll);
    else if (kb.source == Source::FIFO) pump_fifo(before_poll);
    // An Esc that nothing followed in time is the Esc key itself.
    if (kb.decoder.holding() && Clock::now() - kb.last_terminal_byte >= std::chrono::milliseconds(KEY_ESC_TIMEOUT_MS))
        kb.decoder.expire(put_decoded, nullptr);
    if (kb.decoder.holding()) wake_within(KEY_ESC_TIMEOUT_MS);  // the idle call looks again then
}

// One key of the key file, read when the program has taken the previous one.
void type_from_file()
{
    if (kb.file_ended || !kb.buffer.empty()) return;
    std::uint8_t b[2];
    ssize_t n;
    do n = ::read(kb.fd, b, 1);
    while (n < 0 && errno == EINTR);
    if (n == 1 && b[0] == 0) {
        do n = ::read(kb.fd, b + 1, 1);
        while (n < 0 && errno == EINTR);
        if (n == 1) {
            put_key(extended_key(b[1]));
            wake();
            return;
        }
    } else if (n == 1) {
        put_key(b[0]);
        wake();
        return;
    }
    kb.file_ended = true;
    close_key_file();
}

void on_idle()
{
    pump(true);
    if (kb.source == Source::FILE) type_from_file();
}

void open_sources()
{
    kb.decoder.set_forms(key_forms_for(getenv("TERM")));
    std::string keys = getenv("PC_KEYS");
    if (keys.empty()) {
        terminal_start();
        kb.source = Source::TERMINAL;
        return;
    }
    struct stat st {};
    if (::stat(keys.c_str(), &st) == 0 && S_ISFIFO(st.st_mode)) {
        // Held open for writing too, so that a writer going away is no end of file.
        kb.fd = ::open(keys.c_str(), O_RDWR | O_NONBLOCK | O_CLOEXEC);
        if (kb.fd >= 0) {
            kb.source = Source::FIFO;
            watch(kb.fd);
        }
        return;
    }
    kb.fd = ::open(keys.c_str(), O_RDONLY | O_CLOEXEC);
    if (kb.fd >= 0) kb.source = Source::FILE;
}

void ensure()
{
    if (kb.ready) return;
    kb.ready = true;
    open_sources();
    add_idle_hook(on_idle);
}

}  // namespace

bool keyboard_key_available()
{
    ensure();
    if (!kb.buffer.empty()) return true;
    // A key file types in the idle call, and with no Esc held nothing else can come now: the
    // program asks after every line it shows.
    if (kb.source != Source::TERMINAL && kb.source != Source::FIFO && !kb.decoder.holding()) return false;
    pump();
    return !kb.buffer.empty();
}

std::uint16_t keyboard_read_key()
{
    ensure();
    for (;;) {
        pump();
        if (!kb.buffer.empty()) {
            std::uint16_t key = kb.buffer.front();
            kb.buffer.pop_front();
            return key;
        }
        int15_idle();
    }
}

void keyboard_push(std::string_view bytes)
{
    ensure();
    put_key_bytes(bytes, kb.push_zero_pending);
}

void keyboard_push_key(std::uint16_t key)
{
    ensure();
    put_key(key);
}

void keyboard_push_terminal(std::string_view bytes)
{
    ensure();
    kb.decoder.feed(bytes, put_decoded, nullptr);
    kb.last_terminal_byte = Clock::now();
}

std::size_t keyboard_pending()
{
    ensure();
    return kb.buffer.size();
}

void reset_keyboard()
{
    ensure();
    close_key_file();
    kb.buffer.clear();
    kb.decoder.clear();
    kb.source = Source::NONE;
    kb.file_ended = false;
    kb.zero_pending = false;
    kb.push_zero_pending = false;
    kb.poll_follows = false;
    kb.quiet_since_ns = -1;
    open_sources();
    add_idle_hook(on_idle);  // the idle hooks may have been reset too
}

}  // namespace pc
