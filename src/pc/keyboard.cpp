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

#include "pc/cp437.h"
#include "pc/env.h"
#include "pc/idle.h"
#include "pc/terminal.h"
#include "pc/video.h"

namespace pc {

// ---- Decoding -------------------------------------------------------------------------

namespace {

constexpr char ESC = 0x1b;
constexpr std::uint8_t DEL = 0x7f;
constexpr std::uint8_t BACKSPACE = 0x08;
// A CSI longer than this is not a key: dropped rather than held for ever.
constexpr std::size_t MAX_SEQUENCE = 32;

// Modifier bits of xterm's "1;m" parameter (m - 1).
constexpr int MOD_SHIFT = 1;
constexpr int MOD_ALT = 2;
constexpr int MOD_CTRL = 4;

// F1..F12 with modifiers, as the BIOS numbers them.
std::uint16_t function_key(int n, int mods)
{
    if (n >= 11) {
        int base = SCAN_F11 + (n - 11);
        int offset = (mods & MOD_ALT) ? 6 : (mods & MOD_CTRL) ? 4 : (mods & MOD_SHIFT) ? 2 : 0;
        return extended_key(static_cast<std::uint8_t>(base + offset));
    }
    int base = (mods & MOD_ALT) ? SCAN_ALT_F1 : (mods & MOD_CTRL) ? SCAN_CTRL_F1 : (mods & MOD_SHIFT) ? SCAN_SHIFT_F1 : SCAN_F1;
    return extended_key(static_cast<std::uint8_t>(base + n - 1));
}

// The editing and cursor keys; Ctrl gives the BIOS's Ctrl forms where it has them.
std::uint16_t cursor_key(std::uint8_t scan, int mods)
{
    if (mods & MOD_CTRL) {
        switch (scan) {
        case SCAN_LEFT: return extended_key(SCAN_CTRL_LEFT);
        case SCAN_RIGHT: return extended_key(SCAN_CTRL_RIGHT);
        case SCAN_HOME: return extended_key(SCAN_CTRL_HOME);
        case SCAN_END: return extended_key(SCAN_CTRL_END);
        case SCAN_PGUP: return extended_key(SCAN_CTRL_PGUP);
        case SCAN_PGDN: return extended_key(SCAN_CTRL_PGDN);
        default: break;
        }
    }
    return extended_key(scan);
}

std::uint8_t letter_cursor_scan(char final)
{
    switch (final) {
    case 'A': return SCAN_UP;
    case 'B': return SCAN_DOWN;
    case 'C': return SCAN_RIGHT;
    case 'D': return SCAN_LEFT;
    case 'H': return SCAN_HOME;
    case 'F': return SCAN_END;
    default: return 0;
    }
}

// ESC [ n ~ : the VT220 editing and function keys.
std::uint16_t tilde_key(int n, int mods)
{
    switch (n) {
    case 1: case 7: return cursor_key(SCAN_HOME, mods);
    case 2: return extended_key(SCAN_INS);
    case 3: return extended_key(SCAN_DEL);
    case 4: case 8: return cursor_key(SCAN_END, mods);
    case 5: return cursor_key(SCAN_PGUP, mods);
    case 6: return cursor_key(SCAN_PGDN, mods);
    case 11: case 12: case 13: case 14: case 15: return function_key(n - 10, mods);
    case 17: case 18: case 19: case 20: case 21: return function_key(n - 11, mods);
    case 23: case 24: return function_key(n - 12, mods);
    default: return 0;
    }
}

// A complete CSI: the parameters (digits and ';') and the final byte; 0 for no key.
std::uint16_t csi_key(std::string_view params, char final)
{
    int values[2] = {0, 0};
    int count = 0;
    for (char c : params) {
        if (c == ';') {
            if (++count >= 2) break;
        } else if (c >= '0' && c <= '9') {
            values[count] = values[count] * 10 + (c - '0');
            if (values[count] > 999) return 0;
        } else {
            return 0;  // private or intermediate bytes: reports, not keys
        }
    }
    int mods = values[1] > 1 ? values[1] - 1 : 0;
    if (final == '~') return tilde_key(values[0], mods);
    if (final == 'Z') return extended_key(SCAN_SHIFT_TAB);
    if (std::uint8_t scan = letter_cursor_scan(final)) return cursor_key(scan, mods);
    if (final >= 'P' && final <= 'S') return function_key(final - 'P' + 1, mods);
    return 0;
}

// ESC O x (or ESC O m x): the keypad's application forms of F1-F4 and the cursor keys.
std::uint16_t ss3_key(char final, int mods)
{
    if (final >= 'P' && final <= 'S') return function_key(final - 'P' + 1, mods);
    if (std::uint8_t scan = letter_cursor_scan(final)) return cursor_key(scan, mods);
    return 0;
}

// Alt with a character (ESC then the character): the BIOS's Alt scan codes.
std::uint16_t alt_key(char c)
{
    if (std::uint8_t scan = alt_letter_scan(c)) return extended_key(scan);
    if (c >= '1' && c <= '9') return extended_key(static_cast<std::uint8_t>(SCAN_ALT_1 + (c - '1')));
    if (c == '0') return extended_key(static_cast<std::uint8_t>(SCAN_ALT_1 + 9));
    if (c == '-') return extended_key(0x82);
    if (c == '=') return extended_key(0x83);
    return 0;
}

// Length of the UTF-8 sequence a lead byte starts (0: not a lead byte).
std::size_t utf8_length(std::uint8_t lead)
{
    if (lead >= 0xC2 && lead <= 0xDF) return 2;
    if (lead >= 0xE0 && lead <= 0xEF) return 3;
    if (lead >= 0xF0 && lead <= 0xF4) return 4;
    return 0;
}

// What one step of decoding found at the front of the held bytes.
struct Step {
    std::size_t used = 0;  // bytes consumed; 0: wait for more
    std::uint16_t key = 0; // the key, 0 for none (dropped bytes)
    bool has_key = false;
};

Step key_step(std::uint16_t key, std::size_t used) { return Step{used, key, true}; }
Step drop_step(std::size_t used) { return Step{used, 0, false}; }

Step plain_step(std::string_view held, bool timed_out)
{
    std::uint8_t c = static_cast<std::uint8_t>(held[0]);
    if (c == DEL) return key_step(BACKSPACE, 1);
    if (c < 0x80) return key_step(c, 1);
    // A byte that does not start (or continue) UTF-8 is taken as a CP437 byte.
    std::size_t n = utf8_length(c);
    if (n == 0) return key_step(c, 1);
    for (std::size_t i = 1; i < n && i < held.size(); ++i)
        if ((static_cast<std::uint8_t>(held[i]) & 0xC0) != 0x80) return key_step(c, 1);
    if (held.size() < n) return timed_out ? key_step(c, 1) : Step{};
    char32_t u = c & (0x7F >> n);
    for (std::size_t i = 1; i < n; ++i) u = (u << 6) | (static_cast<std::uint8_t>(held[i]) & 0x3F);
    int code = unicode_to_cp437(u);
    return code < 0 ? drop_step(n) : key_step(static_cast<std::uint16_t>(code), n);
}

Step csi_step(std::string_view held, bool timed_out)
{
    // Linux console: ESC [ [ A..E for F1..F5.
    if (held.size() >= 3 && held[2] == '[') {
        if (held.size() < 4) return timed_out ? key_step(ESC, 1) : Step{};
        char f = held[3];
        if (f >= 'A' && f <= 'E') return key_step(function_key(f - 'A' + 1, 0), 4);
        return drop_step(4);
    }
    for (std::size_t i = 2; i < held.size(); ++i) {
        std::uint8_t b = static_cast<std::uint8_t>(held[i]);
        if (b >= 0x40 && b <= 0x7E) {
            std::uint16_t key = csi_key(held.substr(2, i - 2), static_cast<char>(b));
            return key ? key_step(key, i + 1) : drop_step(i + 1);
        }
        if (b < 0x20 || b > 0x7E || i >= MAX_SEQUENCE) return drop_step(i);  // broken off
    }
    return timed_out ? key_step(ESC, 1) : Step{};
}

Step ss3_step(std::string_view held, bool timed_out)
{
    if (held.size() < 3) return timed_out ? key_step(alt_key('O'), 2) : Step{};
    std::size_t at = 2;
    int mods = 0;
    if (held[2] >= '2' && held[2] <= '8') {  // old xterm: ESC O 2 P is Shift-F1
        if (held.size() < 4) return timed_out ? key_step(alt_key('O'), 2) : Step{};
        mods = held[2] - '1';
        at = 3;
    }
    std::uint16_t key = ss3_key(held[at], mods);
    return key ? key_step(key, at + 1) : drop_step(at + 1);
}

Step escape_step(std::string_view held, bool timed_out)
{
    if (held.size() < 2) return timed_out ? key_step(ESC, 1) : Step{};
    char next = held[1];
    if (next == '[') return csi_step(held, timed_out);
    if (next == 'O') return ss3_step(held, timed_out);
    if (std::uint16_t key = alt_key(next)) return key_step(key, 2);
    // Esc followed by anything else (another Esc, Enter): the Esc key, then that.
    return key_step(ESC, 1);
}

}  // namespace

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
        Step step = rest[0] == ESC ? escape_step(rest, timed_out) : plain_step(rest, timed_out);
        if (step.used == 0) break;
        if (step.has_key) sink(step.key, context);
        at += step.used;
    }
    held_.erase(0, at);
}

std::u16string decode_terminal_keys(std::string_view bytes)
{
    std::u16string keys;
    KeyDecoder decoder;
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
    int fd = -1;                 // PC_KEYS
    int watched_fd = -1;         // the descriptor the idle call waits on for us
    bool file_ended = false;
    bool zero_pending = false;   // PC_KEYS stream: a 0 byte waits for its scan code
    bool push_zero_pending = false;
    KeyDecoder decoder;
    Clock::time_point last_terminal_byte{};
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

void pump_terminal()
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
    char bytes[256];
    auto now = Clock::now();
    while (std::size_t n = terminal_read(bytes, sizeof bytes)) {
        kb.decoder.feed(std::string_view(bytes, n), put_decoded, nullptr);
        kb.last_terminal_byte = now;
        if (n < sizeof bytes) break;
    }
}

void pump_fifo()
{
    char bytes[256];
    for (;;) {
        ssize_t n = ::read(kb.fd, bytes, sizeof bytes);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return;
        put_key_bytes(std::string_view(bytes, static_cast<std::size_t>(n)), kb.zero_pending);
    }
}

// The sources that deliver by themselves: looked at whenever a key is asked for.
void pump()
{
    if (kb.source == Source::TERMINAL) pump_terminal();
    else if (kb.source == Source::FIFO) pump_fifo();
    // An Esc that nothing followed in time is the Esc key itself.
    if (kb.decoder.holding() &&
        Clock::now() - kb.last_terminal_byte >= std::chrono::milliseconds(KEY_ESC_TIMEOUT_MS))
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
    pump();
    if (kb.source == Source::FILE) type_from_file();
}

void open_sources()
{
    std::string keys = getenv("PC_KEYS");
    if (keys.empty()) {
        terminal_start();
        kb.source = Source::TERMINAL;
        return;
    }
    struct stat st{};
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
    if (kb.buffer.empty()) pump();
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
    open_sources();
    add_idle_hook(on_idle);  // the idle hooks may have been reset too
}

}  // namespace pc
