// The single place where the door waits for a key. Each pass of the wait looks, in a fixed
// order, at the call's time limit, the logoff flag, the local keyboard, a pending output
// abort, the carrier and the caller's line, then the clock; a local key therefore wins over
// a waiting remote one, and an abort wins over the caller's line. Within a second in which
// nothing happens the pass releases the time slice, which is where the door sleeps.
#include "kit/input/key_wait.h"

#include "kit/bbs/caller_log.h"
#include "kit/bbs/time_limits.h"
#include "kit/console/local_screen.h"
#include "kit/door_state.h"
#include "kit/dos/text_file.h"
#include "kit/output/output_core.h"
#include "kit/serial/com_driver.h"
#include "kit/sysop/status_line.h"
#include "kit/sysop/sysop_keys.h"
#include "kit/util/control_chars.h"
#include "kit/util/dates.h"

namespace {

// An elapsed time beyond this means the clock was set meanwhile.
constexpr std::int32_t MAX_ELAPSED = 9999;
// The caller hears bells in the last minute and a half before the keyboard limit.
constexpr std::int32_t BELL_SECONDS = 90;
constexpr std::int32_t CHAT_RESTART_SECONDS = 55;
// Output that has not moved for this long is waiting on the caller: the call's limits act.
constexpr std::int32_t OUTPUT_WAIT_SECONDS = 1;
// A carrier that is gone is given this long to come back before the loss is shown.
constexpr std::int32_t CARRIER_GRACE_MS = 1000;

// 0xE3 means a call that is over and is never typed input: from the sysop's side (a macro,
// the input file, the keyboard) it is a key used up, KEY_NONE.
std::uint8_t not_call_lost(std::uint8_t key) { return key == KEY_CALL_LOST ? KEY_NONE : key; }

// A key that is already there: the sysop's type-ahead first, then the input file. Such keys
// are taken without flushing output and without starting the inactivity clock.
bool queued_key(std::uint8_t& key)
{
    InputState& in = door.input;
    BoundedString<128>& ahead = door.out.type_ahead;
    if (!ahead.empty()) {
        key = not_call_lost(ahead.byte(0));
        ahead.erase(0, 1);
        // Typed at the local keyboard, so not the caller's: the chat tells the two apart.
        in.remote_key = false;
        return true;
    }
    if (!in.input_file_open) return false;
    if (text_eof(in.input_file)) {
        io_check(text_close(in.input_file));
        in.input_file_open = false;
        return false;
    }
    char c = 0;
    io_check(text_read_char(in.input_file, c));
    in.remote_key = false;
    key = not_call_lost(static_cast<std::uint8_t>(c));
    return true;
}

// The inactivity limit in seconds, 0 for none. The limit has always been a signed 16-bit
// count of seconds, in which anything beyond 546 minutes reads as none; larger settings
// keep that meaning instead of wrapping round to a short limit.
std::int32_t keyboard_limit()
{
    std::int32_t limit = 60 * static_cast<std::int32_t>(door.config.keyboard_timeout);
    return (limit > 0 && limit <= INT16_MAX) ? limit : 0;
}

// A key from the local keyboard, if one is waiting. An extended key is the sysop's and is
// handled here; it and a local 0xE3 (which would read as a lost call) give KEY_NONE.
bool local_key(std::uint8_t& key)
{
    if (!local_key_waiting()) return false;
    door.input.remote_key = false;
    key = local_read_key();
    if (key == 0 && door.out.sysop_keys_enabled) {
        read_sysop_key();
        key = KEY_NONE;
    } else {
        key = not_call_lost(key);
    }
    return true;
}

enum class Remote { none, key, lost };

// The caller's line: the carrier, then a received character.
Remote remote_key(std::uint8_t& key)
{
    if (door.life.local_call) return Remote::none;
    door.input.remote_key = true;
    if (!com_carrier()) {
        check_carrier();
        if (!com_carrier()) return Remote::lost;
    }
    if (!com_char_ready()) return Remote::none;
    key = com_read_char();
    return key == KEY_CALL_LOST ? Remote::none : Remote::key;
}

bool carrier_message_wanted() { return door.life.mode_letter == '-' || door.life.mode_letter == 'N'; }

bool is_refresh_second(std::int32_t elapsed)
{
    std::int32_t s = elapsed % 60;
    return s == 2 || s == 30 || s == 55 || s == 58;
}

std::uint8_t wait_for_key()
{
    std::uint8_t key = 0;
    if (queued_key(key)) return key;

    com_flush();
    // Keys the sysop typed while the output waited for the line come first.
    if (queued_key(key)) return key;
    // While the door waits, a Ctrl-S from the caller is a key like any other.
    door.serial.xoff_char = XOFF_NONE;

    std::int32_t start = seconds_now();
    std::int32_t last_elapsed = 0;
    const std::int32_t limit = keyboard_limit();
    for (;;) {
        check_time_exceeded();
        if (door.life.forced_logoff) return KEY_CALL_LOST;
        if (local_key(key)) return key;
        if (door.out.line_count >= LINE_COUNT_ABORTED) return CTRL_K;
        switch (remote_key(key)) {
        case Remote::key: return key;
        case Remote::lost: return KEY_CALL_LOST;
        case Remote::none: break;
        }

        std::int32_t now = seconds_now();
        std::int32_t elapsed = now - start;
        if (elapsed < 0 || elapsed > MAX_ELAPSED) {  // midnight, or the clock was set
            elapsed = 0;
            start = now;
        }
        if (elapsed == last_elapsed) {
            give_up_slice();
        } else {
            if (limit > 0 && elapsed >= limit) {
                keyboard_time_expired();
                return KEY_CALL_LOST;
            }
            if (is_refresh_second(elapsed)) {
                draw_status_line(0);
                // The sysop chatting with the caller is activity on the caller's behalf.
                if (elapsed >= CHAT_RESTART_SECONDS && door.sysop.chat_active) start = now;
                if (limit > 0 && limit - elapsed < BELL_SECONDS) out_bell();
            }
        }
        last_elapsed = elapsed;
    }
}

}  // namespace

std::uint8_t wait_key()
{
    char saved_activity = door.sysop.activity_code;
    std::uint8_t key = wait_for_key();
    set_activity_code(saved_activity);
    return key;
}

void set_activity_code(char code)
{
    if (code == door.sysop.activity_code) return;
    door.sysop.activity_code = code;
    draw_status_line(0);
}

void check_carrier()
{
    InputState& in = door.input;
    if (in.carrier_check_running) return;
    in.carrier_check_running = true;
    if (!door.life.local_call && !com_carrier()) {
        if (!door.life.forced_logoff && door.life.call_phase != CALL_PHASE_REPORTED) {
            delay_ms(CARRIER_GRACE_MS);
            if (!com_carrier() && carrier_message_wanted()) {
                out_newline();
                display_and_log("Carrier Lost ...", true);
            }
        }
        // A carrier that came back within the second does not save the call.
        door.life.log_off(LogoffReason::CARRIER_LOST);
    }
    in.carrier_check_running = false;
}

void keyboard_time_expired()
{
    out_newline();
    display_and_log("Keyboard Time Expired!", true);
    door.life.log_off(LogoffReason::KEYBOARD_LIMIT);
}

bool output_wait_check(std::int32_t stalled)
{
    if (stalled < OUTPUT_WAIT_SECONDS) return true;
    check_time_exceeded();
    if (door.life.forced_logoff) return false;
    poll_local_keyboard();
    if (door.life.forced_logoff) return false;
    // The sysop chatting with the caller is activity on the caller's behalf, as in a key wait.
    std::int32_t limit = keyboard_limit();
    if (limit > 0 && stalled >= limit && !door.sysop.chat_active) {
        keyboard_time_expired();
        return false;
    }
    return true;
}
