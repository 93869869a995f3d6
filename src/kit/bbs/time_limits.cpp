// The call's time limit. Everything is counted in whole minutes of the day (0-1439); a call
// that runs past midnight is measured against its logon minute, so "now" is taken as the same
// day's minute plus 1440. The figures live in the PCBOARD.SYS image, which goes back to the BBS
// at the end of the door, so a cut or a credit made here is seen by the BBS too.
#include "kit/bbs/time_limits.h"

#include "kit/bbs/caller_log.h"
#include "kit/door_state.h"
#include "kit/output/output_core.h"
#include "kit/util/dates.h"

namespace {

constexpr std::int16_t NO_EVENT = 9999;
constexpr std::int16_t WARNING_MINUTES = 5;

std::int16_t sys_int16(const formats::Field& f) { return door.sys.int16(f); }

// The current minute, on the logon's day: past midnight it runs on beyond 1439.
std::int16_t minutes_since_logon_day()
{
    std::int16_t now = minutes_now();
    if (now < sys_int16(SYS_LOGON_MINUTE)) now = static_cast<std::int16_t>(now + MINUTES_PER_DAY);
    return now;
}

// One two-character part of the event time ("hh:mm", positions counted from 1); a part that
// is not a clean number is 0, so a damaged setting still gives an event, at the hour alone
// or at midnight.
std::int16_t event_time_part(std::size_t first)
{
    const BoundedString<7>& t = door.config.event_time;
    std::int16_t value = 0;
    int digits = 0;
    for (std::size_t pos = first; pos < first + 2 && pos <= t.length(); ++pos) {
        char c = t.at1(pos);
        if (c < '0' || c > '9') return 0;
        value = static_cast<std::int16_t>(value * 10 + (c - '0'));
        ++digits;
    }
    return digits ? value : 0;
}

// A guard that makes a nested call of the same operation return at once.
class ReentryGuard {
public:
    explicit ReentryGuard(bool& flag) : flag_(flag), entered_(!flag)
    {
        if (entered_) flag_ = true;
    }
    ~ReentryGuard()
    {
        if (entered_) flag_ = false;
    }
    ReentryGuard(const ReentryGuard&) = delete;
    ReentryGuard& operator=(const ReentryGuard&) = delete;
    bool entered() const { return entered_; }

private:
    bool& flag_;
    bool entered_;
};

}  // namespace

std::int16_t minutes_used()
{
    return static_cast<std::int16_t>(minutes_since_logon_day() - sys_int16(SYS_LOGON_MINUTE));
}

std::int16_t time_left()
{
    std::int16_t left = static_cast<std::int16_t>(sys_int16(SYS_MINUTES_ALLOWED) - minutes_used() +
                                                  sys_int16(SYS_CONFERENCE_ADDED_MINUTES) +
                                                  sys_int16(SYS_CREDIT_MINUTES) + sys_int16(SYS_PRIOR_USE_MINUTES));
    door.sys.set_int16(SYS_MINUTES_LEFT, left);
    return left;
}

std::int16_t event_minutes()
{
    if (!door.config.event_active) return NO_EVENT;
    std::int16_t event = static_cast<std::int16_t>(event_time_part(1) * 60 + event_time_part(4));
    // An event earlier in the day than the logon is tomorrow's.
    if (event < sys_int16(SYS_LOGON_MINUTE)) event = static_cast<std::int16_t>(event + MINUTES_PER_DAY);
    std::int16_t now = static_cast<std::int16_t>(minutes_since_logon_day() + door.config.event_lead_minutes);
    return static_cast<std::int16_t>(event - now);
}

bool check_event(std::int16_t mode)
{
    if (!door.config.event_active) return false;
    if (!door.config.event_keeps_limit) {
        std::int16_t until_event = event_minutes();
        if (until_event < time_left()) {
            if (door.time.event_warning_pending) {
                // $TIME$ still shows the uncut minutes_left here, which is the point.
                door.macro.param5_word = static_cast<std::uint16_t>(until_event);
                out_expand_line(
                    "$WHITE$Time limit reduced from ($TIME$) because an event is scheduled in $5W$ minutes.");
                door.time.event_warning_pending = false;
            }
            std::int16_t added = static_cast<std::int16_t>(sys_int16(SYS_CONFERENCE_ADDED_MINUTES) + until_event -
                                                           sys_int16(SYS_MINUTES_LEFT));
            door.sys.set_int16(SYS_CONFERENCE_ADDED_MINUTES, added);
        }
    }
    if (mode == 1) return time_left() >= event_minutes();
    return event_minutes() + door.config.event_lead_minutes < 1;
}

void check_time_exceeded()
{
    ReentryGuard guard(door.time.in_check_time_exceeded);
    if (!guard.entered()) return;
    char mode = door.life.mode_letter;
    if ((mode == '-' || mode == 'N') && !door.sysop.chat_active && time_left() <= 0 && !door.life.forced_logoff) {
        door.life.log_off(LogoffReason::TIME_LIMIT);
        out_newline();
        display_and_log("Time Limit Exceeded!", true);
    }
}

void show_time_left(bool with_used)
{
    if (with_used) out_expand("$YELLOW$($GREEN$@TIMEUSED@ used, $RED$@TIMELEFT@ left$YELLOW$) ");
    else out_expand("$YELLOW$($RED$@TIMELEFT@ left$YELLOW$) ");
}

void add_time_credit(std::int32_t seconds)
{
    ReentryGuard guard(door.time.in_add_time_credit);
    if (!guard.entered()) return;
    std::int32_t minutes = seconds / 60;  // truncated toward zero
    door.sys.set_int16(SYS_CREDIT_MINUTES, sys_int16(SYS_CREDIT_MINUTES) + minutes);
    // A credit must not carry the caller past the event; a debit cannot.
    if (minutes > 0) check_event(1);
}

void check_disconnect_warning()
{
    std::int16_t left = time_left();
    if (left == door.time.last_warned_minutes || door.life.mode_letter != '-') return;
    door.time.last_warned_minutes = left;
    if (left >= WARNING_MINUTES) return;
    erase_line(0);
    warn_disconnect(left);
    out_bell();
    // The warning has broken into the line being typed: the line editor repaints it.
    door.out.line_count = LINE_COUNT_ABORTED;
}

void warn_disconnect(std::int16_t minutes)
{
    door.macro.param5_word = static_cast<std::uint16_t>(minutes < 0 ? 0 : minutes);
    out_expand("$RED$Warning: Automatic disconnect in ($5W$) minute");
    out_text(minutes == 1 ? "! " : "s! ");
    out_newline();
}
