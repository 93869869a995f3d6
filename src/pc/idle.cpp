// idle: the multitasker's idle call, where a waiting door sleeps in poll().
#include "pc/idle.h"

#include <poll.h>

#include <algorithm>
#include <vector>

#include "pc/clock.h"
#include "pc/cpu.h"

namespace pc {

namespace {

Multitasker multitasker = Multitasker::INT15;
std::vector<pollfd> fds;
std::vector<IdleHook> hooks;
bool woken = false;
int wake_limit_ms = -1;  // a device or hook's wake_within for this call; -1 for none
WaitCheck wait_check = nullptr;

// How long this idle call may sleep: not at all when something is ready or the clock is
// stepped instead; IDLE_TIMEOUT_MS when the program times something finer than a second;
// otherwise until the clock's next second, before which nothing the program looks at can
// change but what poll() waits for.
int sleep_ms(bool stepping)
{
    bool fine = clock_read_finely();
    if (woken || stepping) return 0;
    std::int64_t ms = fine ? IDLE_TIMEOUT_MS : std::min<std::int64_t>(host_ms_to_next_second(), IDLE_SLEEP_MAX_MS);
    if (wake_limit_ms >= 0 && wake_limit_ms < ms) ms = wake_limit_ms;
    return static_cast<int>(ms);
}

bool before_poll = false;

void idle_once()
{
    before_poll = true;
    delivery_point();
    before_poll = false;
    // By index: a hook may remove itself (the key file at its end).
    for (std::size_t i = 0; i < hooks.size(); ++i) hooks[i]();

    std::int64_t step = clock_step();
    if (step == 0 && wait_check && !wait_check()) step = IDLE_TIMEOUT_MS;
    int timeout = sleep_ms(step > 0);
    woken = false;
    wake_limit_ms = -1;
    for (pollfd& p : fds) p.revents = 0;
    // EINTR (a termination signal) simply ends the sleep; the delivery point acts on it.
    poll(fds.empty() ? nullptr : fds.data(), static_cast<nfds_t>(fds.size()), timeout);
    if (step > 0) advance_clock(step);
    delivery_point();
}

}  // namespace

std::uint16_t int15_probe_1022() { return multitasker == Multitasker::INT15 ? 0x0001 : 0; }

std::uint8_t dos_e4_probe() { return multitasker == Multitasker::DOS_E4 ? 1 : 0; }

void int15_idle() { idle_once(); }

void int_fe_idle() { idle_once(); }

void set_multitasker(Multitasker kind) { multitasker = kind; }

void add_idle_fd(int fd, short events)
{
    if (fd < 0) return;
    for (pollfd& p : fds) {
        if (p.fd == fd) {
            p.events = events;
            return;
        }
    }
    fds.push_back(pollfd{fd, events, 0});
}

void remove_idle_fd(int fd)
{
    std::erase_if(fds, [fd](const pollfd& p) { return p.fd == fd; });
}

short idle_revents(int fd)
{
    for (const pollfd& p : fds)
        if (p.fd == fd) return p.revents;
    return 0;
}

void add_idle_hook(IdleHook hook)
{
    if (hook && std::find(hooks.begin(), hooks.end(), hook) == hooks.end()) hooks.push_back(hook);
}

void remove_idle_hook(IdleHook hook) { std::erase(hooks, hook); }

bool idle_poll_follows() { return before_poll; }

void wake() { woken = true; }

void wake_within(int ms)
{
    if (ms <= 0) {
        wake();
        return;
    }
    if (wake_limit_ms < 0 || ms < wake_limit_ms) wake_limit_ms = ms;
}

void set_wait_check(WaitCheck check) { wait_check = check; }

void reset_idle()
{
    fds.clear();
    hooks.clear();
    woken = false;
    wake_limit_ms = -1;
    wait_check = nullptr;
    multitasker = Multitasker::INT15;
}

}  // namespace pc
