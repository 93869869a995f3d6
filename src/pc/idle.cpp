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
WaitCheck wait_check = nullptr;

void idle_once()
{
    delivery_point();
    std::vector<IdleHook> current = hooks;  // a hook may remove itself (key file at its end)
    for (IdleHook hook : current) hook();

    std::int64_t step = clock_step();
    if (step == 0 && wait_check && !wait_check()) step = IDLE_TIMEOUT_MS;
    int timeout = (woken || step > 0) ? 0 : IDLE_TIMEOUT_MS;
    woken = false;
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

void wake() { woken = true; }

void set_wait_check(WaitCheck check) { wait_check = check; }

void reset_idle()
{
    fds.clear();
    hooks.clear();
    woken = false;
    wait_check = nullptr;
    multitasker = Multitasker::INT15;
}

}  // namespace pc
