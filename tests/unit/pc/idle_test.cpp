// The multitasker: probes, the idle call's sleep, waking on input, hooks.
#include <gtest/gtest.h>

#include <poll.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>

#include "pc/clock.h"
#include "pc/cpu.h"
#include "pc/idle.h"

namespace {

using Clock = std::chrono::steady_clock;

// Some tests end with hooks or closed descriptors still registered, so reset_idle runs on both
// sides of each test. Clock changes are undone only by the next SetUp.
class Idle : public ::testing::Test {
protected:
    void SetUp() override
    {
        pc::reset_idle();
        pc::reset_cpu();
        pc::use_host_clock();
    }
    void TearDown() override { pc::reset_idle(); }
};

// User plus system time of this process, with microseconds scaled to seconds: 1 s and 250000 us
// give 1.25.
double cpu_seconds()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
           static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

TEST_F(Idle, ProbesAnswerAsAMultitaskerWithTheIdleCall)
{
    // A non-zero answer means a multitasker is present. This first probe runs under whatever
    // reset_idle selected, and DOS_E4 then moves the positive answer to the other probe.
    EXPECT_NE(pc::int15_probe_1022(), 0);
    pc::set_multitasker(pc::Multitasker::DOS_E4);
    EXPECT_EQ(pc::int15_probe_1022(), 0);
    EXPECT_EQ(pc::dos_e4_probe(), 1);
    pc::set_multitasker(pc::Multitasker::NONE);
    EXPECT_EQ(pc::int15_probe_1022(), 0);
    EXPECT_EQ(pc::dos_e4_probe(), 0);
}

TEST_F(Idle, WaitingUsesNoCpu)
{
    int fds[2];
    ASSERT_EQ(pipe(fds), 0);
    // The write end stays open and unused, so poll has neither data nor a hang-up to report.
    pc::add_idle_fd(fds[0], POLLIN);  // a quiet line
    double cpu_start = cpu_seconds();
    auto start = Clock::now();
    int calls = 0;
    while (Clock::now() - start < std::chrono::seconds(1)) {
        pc::int15_idle();
        ++calls;
    }
    EXPECT_LT(cpu_seconds() - cpu_start, 0.05);
    // The 2 covers the remainder dropped by the division and the call that straddles the end of
    // the second.
    EXPECT_LE(calls, 1000 / pc::IDLE_TIMEOUT_MS + 2);  // each call slept
    close(fds[0]);
    close(fds[1]);
}

TEST_F(Idle, InputWakesTheIdleCallAtOnce)
{
    int fds[2];
    ASSERT_EQ(pipe(fds), 0);
    pc::add_idle_fd(fds[0], POLLIN);
    pc::int15_idle();
    EXPECT_EQ(pc::idle_revents(fds[0]), 0);

    // The writer sends the moment it wrote; the idle call must return right after it.
    pid_t writer = fork();
    if (writer == 0) {
        // The delay lets the parent get into its idle call before the byte arrives.
        usleep(5000);
        std::int64_t sent =
            std::chrono::duration_cast<std::chrono::microseconds>(Clock::now().time_since_epoch()).count();
        ssize_t ignored = write(fds[1], &sent, sizeof sent);
        (void)ignored;
        // _exit keeps the forked child from running the exit handlers and flushing the stdio
        // buffers it inherited from the test runner.
        _exit(0);
    }
    auto start = Clock::now();
    while (!(pc::idle_revents(fds[0]) & POLLIN) && Clock::now() - start < std::chrono::seconds(2)) pc::int15_idle();
    std::int64_t woke = std::chrono::duration_cast<std::chrono::microseconds>(Clock::now().time_since_epoch()).count();
    // Must hold before the read below, which would block on an empty pipe.
    ASSERT_TRUE(pc::idle_revents(fds[0]) & POLLIN);
    std::int64_t sent = 0;
    ASSERT_EQ(read(fds[0], &sent, sizeof sent), static_cast<ssize_t>(sizeof sent));
    // Both stamps are in microseconds, hence the factor 1000. They compare across the two
    // processes because the steady clock is system-wide on Linux.
    EXPECT_LT(woke - sent, pc::IDLE_TIMEOUT_MS * 1000 / 2);
    waitpid(writer, nullptr, 0);
    // The read drained the pipe; this byte is left unread so that the descriptor stays ready
    // throughout the loop.
    ssize_t ignored = write(fds[1], "x", 1);
    (void)ignored;

    // While input waits, idle calls do not sleep.
    start = Clock::now();
    for (int i = 0; i < 50; ++i) pc::int_fe_idle();
    EXPECT_LT(Clock::now() - start, std::chrono::milliseconds(50));

    pc::remove_idle_fd(fds[0]);
    // The byte is still in the pipe, so the 0 comes from the removal and not from a lack of input.
    EXPECT_EQ(pc::idle_revents(fds[0]), 0);
    close(fds[0]);
    close(fds[1]);
}

int hook_runs = 0;
void counting_hook() { ++hook_runs; }
void waking_hook() { pc::wake(); }

TEST_F(Idle, HooksRunOnceEachCallAndCanCutTheSleepShort)
{
    hook_runs = 0;
    pc::add_idle_hook(counting_hook);
    // Adding the same hook twice registers it once: two idle calls give 2 runs, not 4.
    pc::add_idle_hook(counting_hook);
    pc::int15_idle();
    pc::int15_idle();
    EXPECT_EQ(hook_runs, 2);

    pc::add_idle_hook(waking_hook);
    auto start = Clock::now();
    for (int i = 0; i < 50; ++i) pc::int15_idle();
    EXPECT_LT(Clock::now() - start, std::chrono::milliseconds(50));
    pc::remove_idle_hook(counting_hook);
    pc::int15_idle();
    // 2 earlier runs plus 50 from the loop; the call after the removal adds none.
    EXPECT_EQ(hook_runs, 52);
}

// Nothing the program looks at changes before the clock's next second, unless it times
// something finer: it read the hundredths, the ticks or the milliseconds since the last call.
TEST_F(Idle, SleepsUntilTheNextSecondUnlessTheProgramTimesFiner)
{
    // Starting on a whole second means second stays 0 only while the sleeps together last under a
    // second. Each idle call needs its own fine read before it.
    pc::set_clock("2026-01-01 12:00:00");
    pc::ms_since_midnight();
    pc::int15_idle();
    EXPECT_EQ(pc::get_time().second, 0) << "a short sleep for a program timing milliseconds";
    pc::bios_ticks();
    pc::int15_idle();
    EXPECT_EQ(pc::get_time().second, 0);
    pc::get_time().hundredths();
    pc::int15_idle();
    EXPECT_EQ(pc::get_time().second, 0);

    auto start = Clock::now();
    pc::get_time();  // seconds only
    pc::int15_idle();
    EXPECT_GE(pc::get_time().second, 1) << "slept until the second had passed";
    EXPECT_LT(Clock::now() - start, std::chrono::seconds(3));

    // The host's seconds are shorter with a clock that runs faster.
    pc::set_clock_rate(20);
    // At rate 20 a clock second lasts about 50 ms of host time, so the 900 ms limit fails if the
    // sleep is measured in host seconds.
    pc::set_clock("2026-01-01 12:00:00");
    start = Clock::now();
    pc::int15_idle();
    EXPECT_GE(pc::get_time().second, 1);
    EXPECT_LT(Clock::now() - start, std::chrono::milliseconds(900));
}

void short_wait_hook() { pc::wake_within(5); }

TEST_F(Idle, AHookCanCapTheSleep)
{
    pc::set_clock("2026-01-01 12:00:00");
    pc::add_idle_hook(short_wait_hook);
    pc::int15_idle();
    // Nothing finer than seconds is read here, so without the hook's cap the first call could
    // sleep until second 1.
    pc::int15_idle();
    EXPECT_EQ(pc::get_time().second, 0) << "two sleeps of a few milliseconds";
}

TEST_F(Idle, ClockStepModeAdvancesInsteadOfSleeping)
{
    pc::set_clock("2026-01-01 12:00:00");
    pc::set_clock_step(250);
    auto start = Clock::now();
    for (int i = 0; i < 40; ++i) pc::int15_idle();
    EXPECT_LT(Clock::now() - start, std::chrono::milliseconds(40));
    EXPECT_EQ(pc::get_time().minute, 0);
    // 40 calls of 250 ms each advance the clock 10000 ms, from 12:00:00 to 12:00:10.
    EXPECT_EQ(pc::get_time().second, 10);
}

}  // namespace
