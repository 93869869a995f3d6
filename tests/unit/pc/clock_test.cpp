// DOS date and time: host time, the virtual clock, its rate and the clock-step mode.
#include <gtest/gtest.h>

#include <time.h>
#include <unistd.h>

#include <chrono>

#include "pc/boot.h"
#include "pc/clock.h"
#include "pc/idle.h"

namespace {

// Weekdays count from Sunday as 0, so Thursday 2026-03-05 is 4. Date and time come from two calls;
// callers set the clock-step mode first, so no midnight can fall between them.
void expect_clock(int year, int month, int day, int weekday, int hour, int minute, int second)
{
    pc::DosDate d = pc::get_date();
    pc::DosTime t = pc::get_time();
    EXPECT_EQ(d.year, year);
    EXPECT_EQ(d.month, month);
    EXPECT_EQ(d.day, day);
    EXPECT_EQ(d.weekday, weekday);
    EXPECT_EQ(t.hour, hour);
    EXPECT_EQ(t.minute, minute);
    EXPECT_EQ(t.second, second);
}

TEST(Clock, HostModeFollowsLocalTime)
{
    pc::boot_for_test({});
    time_t now = time(nullptr);
    tm local{};
    localtime_r(&now, &local);
    pc::DosDate d = pc::get_date();
    EXPECT_EQ(d.year, local.tm_year + 1900);
    EXPECT_EQ(d.weekday, local.tm_wday);
    long ours = pc::get_time().hour * 3600L + pc::get_time().minute * 60L + pc::get_time().second;
    long host = local.tm_hour * 3600L + local.tm_min * 60L + local.tm_sec;
    long diff = std::labs(ours - host);
    // Just across midnight the two readings lie almost a day apart: 23:59:59 against 00:00:00
    // differs by 86399 seconds, which is really one. 86398 is the day's 86400 less the same
    // tolerance of 2.
    EXPECT_TRUE(diff <= 2 || diff >= 86398) << diff;  // allowing for midnight in between
}

TEST(Clock, VirtualClockFromTheSettingAndAcrossMidnight)
{
    pc::boot_for_test({}, {{"PC_CLOCK", "2026-03-05 23:59:58"}});
    pc::set_clock_step(1);  // stand still, so the test is exact
    expect_clock(2026, 3, 5, 4, 23, 59, 58);
    // The clock ran for the moment between the boot and the step mode; from the same second
    // again, exactly.
    pc::set_clock(2026, 3, 5, 23, 59, 58);
    // 86398 seconds are 86398000 ms, and whole ticks of 55 ms make 1570872.
    EXPECT_EQ(pc::bios_ticks(), (23 * 3600 + 59 * 60 + 58) * 1000u / 55);
    // 2000 of the 2500 ms use up the day and 500 are left: half a second into March 6, or 500 / 55
    // = 9 whole ticks.
    pc::advance_clock(2500);
    expect_clock(2026, 3, 6, 5, 0, 0, 0);
    EXPECT_EQ(pc::get_time().hundredths(), 50);
    EXPECT_EQ(pc::ms_since_midnight(), 500u);
    EXPECT_EQ(pc::bios_ticks(), 9u);

    ASSERT_TRUE(pc::set_clock("2024-02-29 12:00:00"));
    expect_clock(2024, 2, 29, 4, 12, 0, 0);
    ASSERT_TRUE(pc::set_clock("1991-04-01 09:05:00"));
    expect_clock(1991, 4, 1, 1, 9, 5, 0);
}

TEST(Clock, RejectsTextThatIsNoTime)
{
    // A known time goes in first, so that a rejected text which still changed the clock would show
    // in the check after the loop.
    ASSERT_TRUE(pc::set_clock("2026-01-01 00:00:00"));
    for (const char* bad : {"2023-02-29 00:00:00", "2026-04-31 10:00:00", "2026-13-01 00:00:00", "2026-01-01 24:00:00",
                            "2026-01-01 00:60:00", "2026-01-01", "2026-01-01 00:00:00x", "26-01-01 00:00:00",
                            "2026/01/01 00:00:00", ""}) {
        EXPECT_FALSE(pc::set_clock(bad)) << bad;
    }
    pc::set_clock_step(1);
    expect_clock(2026, 1, 1, 4, 0, 0, 0);

    // A bad setting leaves host time.
    pc::boot_for_test({}, {{"PC_CLOCK", "tomorrow"}});
    time_t now = time(nullptr);
    tm local{};
    localtime_r(&now, &local);
    EXPECT_EQ(pc::get_date().year, local.tm_year + 1900);
}

TEST(Clock, RateRunsTheVirtualClockFaster)
{
    pc::boot_for_test({}, {{"PC_CLOCK", "2026-01-01 10:00:00"}, {"PC_CLOCK_RATE", "1000"}});
    std::uint32_t start = pc::ms_since_midnight();
    usleep(50000);
    std::uint32_t elapsed = pc::ms_since_midnight() - start;
    // At rate 1000 a sleep of 50 ms is worth 50000 clock ms. The upper bound lets a busy host
    // stretch that sleep to almost two seconds.
    EXPECT_GE(elapsed, 45000u);
    EXPECT_LT(elapsed, 2000000u);
}

TEST(Clock, StepModeMovesOnlyWhenTheProgramIdles)
{
    pc::boot_for_test({}, {{"PC_CLOCK", "2026-01-01 10:00:00"}});
    pc::set_clock_step(1000);
    std::uint32_t start = pc::ms_since_midnight();
    usleep(30000);
    EXPECT_EQ(pc::ms_since_midnight(), start);

    // A three-minute wait, as the kit waits: idle until the clock says so.
    auto real_start = std::chrono::steady_clock::now();
    int idles = 0;
    while (pc::ms_since_midnight() - start < 180000) {
        pc::int15_idle();
        ++idles;
    }
    auto real = std::chrono::steady_clock::now() - real_start;
    // Each idle call adds one step of 1000 ms, so 180 calls make the 180000 ms without any real
    // waiting.
    EXPECT_EQ(idles, 180);
    EXPECT_LT(real, std::chrono::milliseconds(500));
    expect_clock(2026, 1, 1, 4, 10, 3, 0);

    pc::set_clock_step(0);  // the clock runs on from where it stands
    usleep(20000);
    // 180000 ms were stepped, and at least 15 of the 20 ms slept must come on top.
    EXPECT_GE(pc::ms_since_midnight() - start, 180015u);
}

TEST(Clock, AdvanceMovesHostTimeToo)
{
    pc::use_host_clock();
    pc::DosDate today = pc::get_date();
    pc::advance_clock(24LL * 3600 * 1000);
    pc::DosDate tomorrow = pc::get_date();
    // The remainder wraps Saturday, 6, to Sunday, 0.
    EXPECT_EQ(tomorrow.weekday, (today.weekday + 1) % 7);
}

}  // namespace
