// idle: the multitasker the door runs under. The kit's give_up_slice probes for a
// multitasker once and then releases its time slice in every waiting loop; this machine
// answers as one that supports the interrupt 15h idle call, so the kit picks that kind,
// and the idle call is where the door sleeps: in poll() on the host descriptors of the
// devices (line, keyboard), waking at once on input. How long it sleeps follows what the
// program can see change: IDLE_TIMEOUT_MS while it times something finer than a second
// (it read the hundredths, the tick count or the milliseconds since the last idle call),
// otherwise until the clock's next whole second (a wait for a key, whose time checks and
// status line count seconds), and never past a device's or hook's wake_within. A door
// that waits therefore uses no measurable CPU and wakes only when something is due.
//
//   probes ........... int15_probe_1022, dos_e4_probe, set_multitasker
//   idle calls ....... int15_idle, int_fe_idle
//   what idle serves . add_idle_fd, remove_idle_fd, idle_revents, add_idle_hook, wake
//   nobody waiting ... set_wait_check
//
// One idle call: the services run (cpu.h: a UART hands its gathered output to the line),
// then the idle hooks (the keyboard types the next PC_KEYS key, the screen dumps
// PC_SCREEN), then poll() on the registered descriptors (no sleep when a hook or service
// called wake(), or in the clock-step mode of clock.h, which advances the virtual clock
// by its step instead of sleeping), then the services once more so that input that woke
// the poll is in the devices before the call returns.
#pragma once

#include <cstdint>

namespace pc {

constexpr int IDLE_TIMEOUT_MS = 20;
// The longest one idle call sleeps (a clock running slower than real time): a second, and
// room for the lag of the coarsely read clock (clock.h) that a sleep to the next second adds.
constexpr int IDLE_SLEEP_MAX_MS = 1100;

// Interrupt 15h, AX = 1022h, BX = 0: the answer in BX. Non-zero: the idle call is there.
std::uint16_t int15_probe_1022();
// DOS function E4h (AX = E400h): the answer in AL (1 or 2: that multitasker is there).
std::uint8_t dos_e4_probe();
// Interrupt 15h, AX = 1000h: the idle call.
void int15_idle();
// Interrupt FEh, AX = 0001h: the other multitasker's idle call; the same sleep.
void int_fe_idle();

// Which multitasker the probes report, so tests of give_up_slice can reach every kind.
// The machine starts as INT15.
enum class Multitasker { INT15, DOS_E4, NONE };
void set_multitasker(Multitasker kind);

// Host descriptors the idle call waits on. `events` as for poll() (POLLIN is 1,
// POLLOUT 4). Adding a descriptor again replaces its events.
void add_idle_fd(int fd, short events);
void remove_idle_fd(int fd);
// What poll() reported for fd in the latest idle call (0 when nothing or not registered).
short idle_revents(int fd);
// True in the services an idle call runs before its poll(): a device need not look at a
// descriptor then, as the poll() that follows waits for it and wakes at once if it is ready.
bool idle_poll_follows();

// Hooks run once per idle call, in the order added; adding one twice has no effect.
using IdleHook = void (*)();
void add_idle_hook(IdleHook hook);
void remove_idle_hook(IdleHook hook);

// Called by a hook or a service that made something ready: the current (or next) idle
// call returns without sleeping.
void wake();
// Called by a hook or a service that needs to look again within ms (a held Esc key's
// time-out, modem lines that change without a host event): the current (or next) idle
// call sleeps no longer. 0 is wake().
void wake_within(int ms);

// Asked at every idle call whether anybody can tell how long the door waits. While it
// answers false (the caller's line is gone and had no modem to hang up: uart.h), the idle
// call does not sleep but moves the clock on by IDLE_TIMEOUT_MS, so the door's own waits
// (the pauses of a hang-up, a modem's reply that will never come) pass at once and
// every time it reads stays as it would have been. nullptr: always somebody.
using WaitCheck = bool (*)();
void set_wait_check(WaitCheck check);

// Test support: no descriptors, no hooks, multitasker INT15.
void reset_idle();

}  // namespace pc
