// Dates and times from the machine's clock, the midnight rule of delay_ms, and the time-slice
// release under each kind of multitasker.
#include <gtest/gtest.h>

#include "fixtures/door_test.h"
#include "kit/door_state.h"
#include "kit/util/dates.h"
#include "pc/boot.h"
#include "pc/clock.h"
#include "pc/idle.h"

namespace {

// Checks the clock helpers against a simulated clock that each test sets itself, so the expected
// texts and counts are fixed numbers. SetUp boots the machine and then runs util_init, which
// leaves the multitasker marked as not detected. The clock step set by a test decides how far time
// moves while the code waits or idles, so elapsed time is checked in steps.
class Dates : public fixtures::DoorTest {
protected:
    void SetUp() override
    {
        boot();
        util_init();
    }
};

TEST_F(Dates, DateAndTimeTexts)
{
    struct Case {
        int year, month, day, hour, minute, second;
        const char* date;
        const char* time;
    } cases[] = {{1991, 4, 1, 9, 5, 7, "04-01-91", "09:05"},
                 {2026, 3, 5, 23, 59, 59, "03-05-26", "23:59"},
                 {2000, 12, 31, 0, 0, 0, "12-31-00", "00:00"}};
    for (const Case& c : cases) {
        pc::set_clock(c.year, c.month, c.day, c.hour, c.minute, c.second);
        pc::set_clock_step(1);  // the clock stands still between the calls
        EXPECT_EQ(date_str(), c.date);
        EXPECT_EQ(time_str(), c.time);
        // The date text is MM-DD-YY, so the day sits at offset 3, the month at 0 and the year at
        // 6.
        EXPECT_EQ(day_str() + "/" + month_str() + "/" + year_str(), std::string(c.date).substr(3, 2) + "/" +
                                                                        std::string(c.date).substr(0, 2) + "/" +
                                                                        std::string(c.date).substr(6, 2));
        // For 09:05:07 this is 32400 + 300 + 7 = 32707 seconds, and 545 minutes in the next check.
        EXPECT_EQ(seconds_now(), c.hour * 3600 + c.minute * 60 + c.second);
        EXPECT_EQ(minutes_now(), c.hour * 60 + c.minute);
        EXPECT_EQ(ms_now(), seconds_now() * 1000);
    }
}

TEST_F(Dates, DelayWaitsAndEndsAtMidnight)
{
    pc::set_clock(1991, 4, 1, 12, 0, 0);
    pc::set_clock_step(50);
    std::int32_t start = ms_now();
    delay_ms(1000);
    // The delay must pass the full second, and may overshoot by at most two 50 ms steps.
    EXPECT_GT(ms_now() - start, 1000);
    EXPECT_LE(ms_now() - start, 1100);

    pc::set_clock(1991, 4, 1, 23, 59, 59);
    pc::set_clock_step(50);
    // Five seconds from 23:59:59 would end at 00:00:04, but the millisecond count starts again at
    // midnight and the wait stops there.
    delay_ms(5000);
    EXPECT_EQ(date_str(), "04-02-91");
    EXPECT_LT(ms_now(), 100);  // at midnight, not four seconds into the new day
}

TEST_F(Dates, GiveUpSliceDetectsTheMultitaskerOnce)
{
    struct Case {
        pc::Multitasker machine;
        std::uint8_t kind;
        bool idles;  // the release reaches the idle call (the clock-step clock moves)
    } cases[] = {{pc::Multitasker::INT15, MULTITASKER_INT15, true},
                 {pc::Multitasker::DOS_E4, MULTITASKER_INT_FE, true},
                 {pc::Multitasker::NONE, MULTITASKER_NONE, false}};
    for (const Case& c : cases) {
        pc::set_multitasker(c.machine);
        pc::set_clock(1991, 4, 1, 12, 0, 0);
        pc::set_clock_step(10);
        // Forgets the kind found for the previous row; without this the next row would keep the
        // old result.
        util_init();
        EXPECT_EQ(door.util.multitasker_kind, MULTITASKER_NOT_DETECTED);
        std::uint32_t before = pc::ms_since_midnight();
        give_up_slice();
        EXPECT_EQ(door.util.multitasker_kind, c.kind);
        EXPECT_EQ(pc::ms_since_midnight() - before, c.idles ? 10u : 0u);
        // Bites in the second and third rows, where the machine now differs from the kind already
        // stored.
        pc::set_multitasker(pc::Multitasker::INT15);  // detection is not repeated
        give_up_slice();
        EXPECT_EQ(door.util.multitasker_kind, c.kind);
    }
}

}  // namespace
