// door_process: fork, exec and wait, with the BBS's hang-up passed on to the door.
#include "door_process.h"

#include <errno.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <ctime>
#include <string_view>

extern char** environ;

namespace launcher {

namespace {

volatile sig_atomic_t door_pid = 0;
volatile sig_atomic_t noted = 0;

constexpr int HANG_UPS[] = {SIGHUP, SIGTERM, SIGINT};
constexpr const char* REPORT_SETTING = "PC_REPORT";
// The door's end closes its report channel at once; this is only how long a look at the
// door waits when something else still holds the channel open.
constexpr int REPORT_POLL_MS = 1000;
constexpr std::size_t REPORT_READ = 4096;
// Signals a caller can type at a cooked terminal: they must not stop or end the launcher.
constexpr int TYPED[] = {SIGQUIT, SIGTSTP, SIGTTIN, SIGTTOU};

void pass_on(int signo, siginfo_t* info, void*)
{
    if (signo == SIGINT && info && info->si_code == SI_KERNEL) return;  // typed, not sent
    noted = signo;
    if (door_pid > 0) kill(door_pid, signo);
}

// The door's environment: the BBS's, each entry as it is, but for the variables the command
// sets, then the command's settings and the report channel's (none: the door's report goes
// nowhere, whatever the BBS's environment says); "" unsets. `texts` holds the settings'
// entries, which the answer points into beside the BBS's own.
std::vector<char*> door_environment(const DoorCommand& command, int report_fd, std::vector<std::string>& texts)
{
    std::vector<std::pair<std::string, std::string>> settings = command.env;
    settings.emplace_back(REPORT_SETTING, report_fd >= 0 ? "fd:" + std::to_string(report_fd) : "");
    std::vector<char*> env;
    for (char** e = environ; e && *e; ++e) {
        std::string_view entry(*e);
        std::string_view name = entry.substr(0, entry.find('='));
        bool replaced = false;
        for (const auto& [n, v] : settings) replaced = replaced || n == name;
        if (!replaced) env.push_back(*e);
    }
    texts.clear();
    texts.reserve(settings.size());
    for (const auto& [n, v] : settings)
        if (!v.empty()) texts.push_back(n + "=" + v);
    for (std::string& text : texts) env.push_back(text.data());
    env.push_back(nullptr);
    return env;
}

// Takes what the door sends on its channel until it closes it (it ends), then waits for
// the door. Answers its wait status.
int wait_for_door(pid_t pid, int channel, DoorReport* report)
{
    int status = 0;
    bool reading = channel >= 0;
    for (;;) {
        if (reading) {
            pollfd p{channel, POLLIN, 0};
            if (poll(&p, 1, REPORT_POLL_MS) > 0) {
                char buffer[REPORT_READ];
                ssize_t n = read(channel, buffer, sizeof buffer);
                if (n > 0)
                    take_report_bytes(*report, std::string_view(buffer, static_cast<std::size_t>(n)),
                                      std::time(nullptr));
                if (n == 0 || (n < 0 && errno != EINTR && errno != EAGAIN)) reading = false;
            }
        }
        pid_t done = waitpid(pid, &status, reading ? WNOHANG : 0);
        if (done == pid || (done < 0 && errno != EINTR)) break;
    }
    if (channel < 0) return status;
    // What the door wrote just before its end, should a process it left hold the channel.
    fcntl(channel, F_SETFL, O_NONBLOCK);
    char buffer[REPORT_READ];
    ssize_t n;
    while ((n = read(channel, buffer, sizeof buffer)) > 0)
        take_report_bytes(*report, std::string_view(buffer, static_cast<std::size_t>(n)), std::time(nullptr));
    close(channel);
    return status;
}

// In the child, between vfork and exec: it shares the launcher's memory and stack, so only
// async-signal-safe calls, nothing allocated, and no return. Every signal is blocked as it
// starts (start_door blocks them before the vfork): the launcher's handlers must never run here.
// An exec that fails leaves its errno in `exec_error` for the launcher, which resumes once
// this child has executed the door or ended.
[[noreturn]] void become_door(const DoorCommand& command, char* const* argv, char* const* envp, int channel,
                              pid_t parent, volatile int* exec_error)
{
    struct sigaction dfl {};
    dfl.sa_handler = SIG_DFL;
    sigemptyset(&dfl.sa_mask);
    for (int signo : HANG_UPS) sigaction(signo, &dfl, nullptr);
    for (int signo : TYPED) sigaction(signo, &dfl, nullptr);
    sigaction(SIGPIPE, &dfl, nullptr);
    sigset_t none;
    sigemptyset(&none);
    sigprocmask(SIG_SETMASK, &none, nullptr);
    // A launcher killed outright still hangs its door up.
    prctl(PR_SET_PDEATHSIG, SIGHUP);
    if (getppid() != parent) _exit(128 + SIGHUP);
    if (command.keep_fd >= 0) fcntl(command.keep_fd, F_SETFD, 0);
    if (command.hold_fd >= 0) fcntl(command.hold_fd, F_SETFD, 0);
    if (channel >= 0) fcntl(channel, F_SETFD, 0);
    if (!command.cwd.empty() && chdir(command.cwd.c_str()) != 0) {
        *exec_error = errno;
    } else {
        execvpe(argv[0], argv, envp);
        *exec_error = errno;
    }
    _exit(127);
}

// Starts the door in a child that shares the launcher's memory until it executes the door
// (vfork: no copy of the launcher's pages, and the launcher resumes as soon as the door's
// program is loaded). Answers the child's pid, or -1 with the reason in `error`.
pid_t start_door(const DoorCommand& command, char* const* argv, char* const* envp, int channel, std::string& error)
{
    // Held from before the child exists until the door's pid is known: a hang-up that comes
    // meanwhile waits, and then goes to the door.
    sigset_t all, before;
    sigfillset(&all);
    sigprocmask(SIG_SETMASK, &all, &before);
    volatile int exec_error = 0;
    pid_t parent = getpid();
    pid_t pid = vfork();
    if (pid == 0) become_door(command, argv, envp, channel, parent, &exec_error);
    int vfork_error = errno;
    if (pid > 0) {
        door_pid = pid;
        if (noted) kill(pid, noted);  // a hang-up before the signals were held
    }
    sigprocmask(SIG_SETMASK, &before, nullptr);
    if (pid < 0) {
        error = std::strerror(vfork_error);
        return -1;
    }
    if (exec_error != 0) {
        waitpid(pid, nullptr, 0);
        door_pid = 0;
        error = "cannot start " + command.program + ": " + std::strerror(exec_error);
        return -1;
    }
    return pid;
}

}  // namespace

void forward_hang_ups()
{
    struct sigaction action {};
    action.sa_sigaction = pass_on;
    action.sa_flags = SA_SIGINFO;  // no SA_RESTART: the wait returns and looks again
    sigemptyset(&action.sa_mask);
    for (int signo : HANG_UPS) sigaction(signo, &action, nullptr);
    struct sigaction ignore {};
    ignore.sa_handler = SIG_IGN;
    sigemptyset(&ignore.sa_mask);
    for (int signo : TYPED) sigaction(signo, &ignore, nullptr);
    // A closed standard error (the BBS gone) must not end the launcher before its hand-back.
    sigaction(SIGPIPE, &ignore, nullptr);
}

int hang_up_signal() { return noted; }

int run_door(const DoorCommand& command, std::string& error, DoorReport* report, const std::function<void()>& started)
{
    // The report channel: its reading end stays here, its writing end goes to the door. A
    // channel that cannot be had costs the log its door lines, not the call.
    int channel[2] = {-1, -1};
    if (report && pipe2(channel, O_CLOEXEC) != 0) channel[0] = channel[1] = -1;

    // Everything the child needs is made before it exists.
    std::vector<std::string> args{command.program};
    args.insert(args.end(), command.args.begin(), command.args.end());
    std::vector<std::string> settings;
    std::vector<char*> envp = door_environment(command, channel[1], settings);
    std::vector<char*> argv;
    for (std::string& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);

    pid_t pid = start_door(command, argv.data(), envp.data(), channel[1], error);
    if (channel[1] >= 0) close(channel[1]);
    if (pid < 0) {
        if (channel[0] >= 0) close(channel[0]);
        return -1;
    }
    if (started) started();
    int status = wait_for_door(pid, channel[0], report);
    door_pid = 0;
    if (WIFSIGNALED(status)) return 128 + WTERMSIG(status);
    return WEXITSTATUS(status);
}

}  // namespace launcher
