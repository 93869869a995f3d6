/*
 * Checks how the minutes left in a call are worked out, shortened by a scheduled event, shown to
 * the caller and enforced. The tests set a clock time, a logon minute and an allowance, call one
 * of the routines, and then look at the global door state and at the text that came down the
 * serial line. The event settings and credits all end up in time_left, which stores its result for
 * the remark before a prompt to use. Text taken from the line is used up, so each check sees only
 * what was sent since the one before.
 */
#include <gtest/gtest.h>

#include <string>

#include "fixtures/door_test.h"
#include "kit/bbs/time_limits.h"
#include "kit/door_state.h"
#include "kit/serial/com_driver.h"
#include "pc/boot.h"
#include "pc/clock.h"
#include "pc/idle.h"
#include "pc/line.h"
#include "pc/uart.h"

namespace {

// A caller on COM1 over the scripted line, without ANSI, local display off: what the caller
// receives is exactly what these routines showed.
class TimeLimits : public fixtures::DoorTest {
protected:
    // The door is booted before its state is touched, and the caller is on the line before any
    // test makes output. Each test starts at 14:00 with a logon at 14:00 and 60 minutes allowed.
    void SetUp() override
    {
        boot();
        door.sys.set_flag(SYS_DISPLAY_FLAG, ' ');
        call_on_com();
        at(14, 0);
        logon(14, 0, 60);
    }
    // Closes the serial port that the call opened, so the next test can boot and connect afresh.
    void TearDown() override { com_close(); }

    // The date stays the same even for times past midnight. That works because the routines go by
    // the minute of the day and take an earlier time than the logon as the next day.
    static void at(int hour, int minute) { pc::set_clock(1991, 4, 1, hour, minute, 0); }
    static void logon(int hour, int minute, int allowed)
    {
        // The logon is kept as minutes since midnight, so 14:00 is 840.
        door.sys.set_int16(SYS_LOGON_MINUTE, hour * 60 + minute);
        door.sys.set_int16(SYS_MINUTES_ALLOWED, allowed);
    }
    // `lead` is the number of minutes before the event at which the call should be over. With
    // `keeps_limit` the event does not shorten the call.
    static void event(const char* time, int lead, bool keeps_limit = false)
    {
        door.config.event_active = true;
        door.config.event_time = time;
        door.config.event_lead_minutes = static_cast<std::int16_t>(lead);
        door.config.event_keeps_limit = keeps_limit;
    }
    static std::int16_t sys(const formats::Field& f) { return door.sys.int16(f); }
};

TEST_F(TimeLimits, MinutesUsedWrapsPastMidnight)
{
    struct {
        // From 23:50 to 0:10 the difference is 10 - 1430 = -1420, and adding the 1440 minutes of a
        // day gives 20. The last case, 1439, is the longest time that can be told apart from a new
        // start.
        int logon_h, logon_m, now_h, now_m, used;
    } cases[] = {
        {14, 0, 14, 0, 0}, {14, 0, 15, 30, 90}, {23, 50, 0, 10, 20}, {23, 59, 23, 59, 0}, {0, 0, 23, 59, 1439}};
    for (const auto& c : cases) {
        logon(c.logon_h, c.logon_m, 60);
        at(c.now_h, c.now_m);
        EXPECT_EQ(minutes_used(), c.used) << c.logon_h << ":" << c.logon_m << " " << c.now_h << ":" << c.now_m;
    }
}

TEST_F(TimeLimits, TimeLeftAddsEveryAllowanceAndIsStored)
{
    at(14, 10);
    door.sys.set_int16(SYS_CONFERENCE_ADDED_MINUTES, 5);
    door.sys.set_int16(SYS_CREDIT_MINUTES, -3);
    door.sys.set_int16(SYS_PRIOR_USE_MINUTES, 2);
    EXPECT_EQ(time_left(), 60 - 10 + 5 - 3 + 2);
    EXPECT_EQ(sys(SYS_MINUTES_LEFT), 54);
    // After 120 minutes the sum is 60 - 120 + 4 = -56. It is stored as it is and not held at zero.
    at(16, 0);
    EXPECT_EQ(time_left(), -56);
    EXPECT_EQ(sys(SYS_MINUTES_LEFT), -56);
}

TEST_F(TimeLimits, NoEventNeverCutsTheLimit)
{
    // 9999 stands for no event at all and is larger than any time within a day, so it never
    // becomes the limit.
    EXPECT_EQ(event_minutes(), 9999);
    EXPECT_FALSE(check_event(1));
    EXPECT_FALSE(check_event(0));
    EXPECT_EQ(sys(SYS_CONFERENCE_ADDED_MINUTES), 0);
    EXPECT_EQ(take_caller_received(), "");
}

TEST_F(TimeLimits, EventCutsTheLimitAndSaysSoOnce)
{
    logon(22, 0, 60);
    at(22, 0);
    // The event is 30 minutes away and 5 of them are lead, which leaves 25 of the 60 allowed.
    event("22:30", 5);
    EXPECT_EQ(event_minutes(), 25);
    EXPECT_TRUE(check_event(1));
    EXPECT_EQ(time_left(), 25);
    EXPECT_EQ(take_caller_received(), "Time limit reduced from (60) because an event is scheduled in 25 minutes.\r\n");

    // A later cut, after a credit, is silent.
    door.sys.set_int16(SYS_CREDIT_MINUTES, 10);
    // The credit would raise the time left from 25 to 35, so the check has to cut it again, but
    // the caller has already been told.
    EXPECT_TRUE(check_event(1));
    EXPECT_EQ(time_left(), 25);
    EXPECT_EQ(take_caller_received(), "");
}

TEST_F(TimeLimits, EventEarlierThanTheLogonIsTomorrow)
{
    // 02:00 is minute 120, before the logon at minute 1380, so a day is added: 1560 - 1380 = 180
    // minutes.
    logon(23, 0, 600);
    at(23, 0);
    event("02:00", 0);
    EXPECT_EQ(event_minutes(), 1560 - 1380);
    // The present time is moved on by a day in the same way: 1560 - (60 + 1440) = 60.
    at(1, 0);  // past midnight: 25 hours into the logon day
    EXPECT_EQ(event_minutes(), 60);
}

TEST_F(TimeLimits, DamagedEventTimeFallsBackToTheHourOrMidnight)
{
    // With the logon and the clock at midnight and no lead, the result is simply the event's own
    // minute of the day.
    logon(0, 0, 60);
    at(0, 0);
    struct {
        const char* time;
        // Hour and minute are read separately, and a part that is not a number counts as 0. So
        // "12:xx" is 12 * 60 = 720 and "xx:30" is 30. In "1 :30" the blank after the 1 spoils the
        // hour, which leaves 30, not 90.
        int minute;
    } cases[] = {{"12:xx", 720}, {"xx:30", 30}, {"junk", 0}, {"", 0}, {"1 :30", 30}, {"07:05", 425}};
    for (const auto& c : cases) {
        event(c.time, 0);
        EXPECT_EQ(event_minutes(), c.minute) << c.time;
    }
}

TEST_F(TimeLimits, KeptLimitStillReportsTheEventTime)
{
    logon(22, 0, 60);
    // The lead of 5 has no effect when the limit is kept: at 22:29 the answer is still no, and it
    // turns to yes at 22:30 itself.
    event("22:30", 5, true);
    at(22, 0);
    EXPECT_FALSE(check_event(0));
    EXPECT_EQ(time_left(), 60);
    at(22, 29);
    EXPECT_FALSE(check_event(0));
    at(22, 30);
    EXPECT_TRUE(check_event(0));
    EXPECT_EQ(sys(SYS_CONFERENCE_ADDED_MINUTES), 0);
    EXPECT_EQ(take_caller_received(), "");
}

TEST_F(TimeLimits, ModeOneAsksWhetherTheEventBoundsTheCall)
{
    // The event is 360 minutes away and the call has only 30, so there is nothing to cut.
    logon(14, 0, 30);
    event("20:00", 0);
    EXPECT_FALSE(check_event(1));  // the call's own limit comes first
    EXPECT_EQ(time_left(), 30);
}

TEST_F(TimeLimits, TimeExceededLogsOffOnlyWhereTheLimitIsEnforced)
{
    // Time is up in every case, as no minutes are allowed. Modes '-' and 'N' log the caller off,
    // 'K' and 'R' do not, and an active chat holds the logoff back even in mode '-'.
    struct {
        char mode;
        bool chat;
        bool logged_off;
    } cases[] = {{'-', false, true}, {'N', false, true}, {'K', false, false}, {'R', false, false}, {'-', true, false}};
    for (const auto& c : cases) {
        // Cleared in each round, because a logoff left over from the case before would keep the
        // check silent.
        door.life.forced_logoff = false;
        door.life.mode_letter = c.mode;
        door.sysop.chat_active = c.chat;
        logon(14, 0, 0);
        check_time_exceeded();
        EXPECT_EQ(door.life.forced_logoff, c.logged_off) << c.mode << c.chat;
        EXPECT_EQ(take_caller_received(), c.logged_off ? "\r\nTime Limit Exceeded!\r\n" : "") << c.mode << c.chat;
    }
    // Once logged off, the check says nothing more.
    door.life.forced_logoff = true;
    // Mode and chat are put back to values that would log the caller off, so the silence can only
    // come from the logoff already in force.
    door.life.mode_letter = '-';
    door.sysop.chat_active = false;
    check_time_exceeded();
    EXPECT_EQ(take_caller_received(), "");
}

TEST_F(TimeLimits, TimeLeftRemarkBeforeAPrompt)
{
    at(14, 10);
    time_left();  // the remark shows minutes_left as the last check left it
    // The argument adds the minutes used: 14:10 is 10 after the logon, and 60 - 10 leaves 50.
    show_time_left(true);
    EXPECT_EQ(take_caller_received(), "(10 used, 50 left) ");
    show_time_left(false);
    EXPECT_EQ(take_caller_received(), "(50 left) ");
}

TEST_F(TimeLimits, DisconnectWarningOncePerMinuteValueInTheLastFive)
{
    std::string seen;
    // 10 and 5 are still too many for a warning. The second 4 is silent because that value has
    // been announced, and -2 is shown as 0.
    for (int allowed : {10, 5, 4, 4, 3, 1, -2}) {
        logon(14, 0, allowed);
        door.out.line_count = 1;
        door.out.current_line.clear();  // as after the prompt's own carriage return
        check_disconnect_warning();
        std::string r = take_caller_received();
        seen += r;
        // A warning sets the line count to 2000, while a silent check leaves the 1 set above.
        EXPECT_EQ(door.out.line_count, r.empty() ? 1 : 2000) << allowed;
    }
    EXPECT_EQ(seen, "\r\r"
                    "Warning: Automatic disconnect in (4) minutes! \r\n\a"
                    "\r\r"
                    "Warning: Automatic disconnect in (3) minutes! \r\n\a"
                    "\r\r"
                    "Warning: Automatic disconnect in (1) minute! \r\n\a"
                    "\r\r"
                    "Warning: Automatic disconnect in (0) minutes! \r\n\a");
}

TEST_F(TimeLimits, NoDisconnectWarningUnlessModeDash)
{
    door.life.mode_letter = 'N';
    // Three minutes would bring a warning in mode '-', so the mode is the only reason for the
    // silence.
    logon(14, 0, 3);
    check_disconnect_warning();
    EXPECT_EQ(take_caller_received(), "");
}

TEST_F(TimeLimits, CreditsAreWholeMinutesAndOnlyAGainRechecksTheEvent)
{
    logon(22, 0, 60);
    at(22, 0);
    event("22:30", 5);
    // Seconds become whole minutes, with the rest dropped toward zero: -300 gives -5, -90 gives -1
    // more, and 59 gives nothing.
    add_time_credit(-300);
    EXPECT_EQ(sys(SYS_CREDIT_MINUTES), -5);
    EXPECT_TRUE(door.time.event_warning_pending);  // no check of the event for a debit
    add_time_credit(-90);
    EXPECT_EQ(sys(SYS_CREDIT_MINUTES), -6);
    add_time_credit(59);
    EXPECT_EQ(sys(SYS_CREDIT_MINUTES), -6);
    EXPECT_EQ(take_caller_received(), "");

    // 90 seconds add one minute. The gain makes the door check the event, which cuts the 55
    // minutes left to 25 and uses up the pending warning.
    add_time_credit(90);
    EXPECT_EQ(sys(SYS_CREDIT_MINUTES), -5);
    EXPECT_FALSE(door.time.event_warning_pending);
    EXPECT_EQ(time_left(), 25);
}

}  // namespace
