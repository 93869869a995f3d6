// door_process: fork, exec and wait, with the BBS's hang-up passed on to the door.
#include "door_process.h"

#include <errno.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>

extern char** environ;

namespace launcher {

namespace {

volatile sig_atomic_t door_pid = 0;
volatile sig_atomic_t noted = 0;

constexpr int HANG_UPS[] = {SIGHUP, SIGTERM, SIGINT};
// Signals a caller can type at a cooked terminal: they must not stop or end the launcher.
constexpr int TYPED[] = {SIGQUIT, SIGTSTP, SIGTTIN, SIGTTOU};

void pass_on(int signo, siginfo_t* info, void*)
{
    if (signo == SIGINT && info && info->si_code == SI_KERNEL) return;  // typed, not sent
    noted = signo;
    if (door_pid > 0) kill(door_pid, signo);
}

std::vector<std::string> door_environment(const DoorCommand& command)
{
    std::vector<std::string> env;
    for (char** e = environ; e && *e; ++e) {
        std::string entry(*e);
        std::string name = entry.substr(0, entry.find('='));
        bool replaced = false;
        for (const auto& [n, v] : command.env) replaced = replaced || n == name;
        if (!replaced) env.push_back(entry);
    }
    for (const auto& [n, v] : command.env)
        if (!v.empty()) env.push_back(n + "=" + v);
    return env;
}

// In the child, between fork and exec: only async-signal-safe calls.
[[noreturn]] void become_door(const DoorCommand& command, char* const* argv, char* const* envp, int report, pid_t parent)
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
    int error = 0;
    if (!command.cwd.empty() && chdir(command.cwd.c_str()) != 0) {
        error = errno;
    } else {
        execvpe(argv[0], argv, envp);
        error = errno;
    }
    ssize_t ignored = write(report, &error, sizeof error);
    (void)ignored;
    _exit(127);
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

int run_door(const DoorCommand& command, std::string& error)
{
    // Everything the child needs is made before fork.
    std::vector<std::string> args{command.program};
    args.insert(args.end(), command.args.begin(), command.args.end());
    std::vector<std::string> env = door_environment(command);
    std::vector<char*> argv, envp;
    for (std::string& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    for (std::string& e : env) envp.push_back(e.data());
    envp.push_back(nullptr);

    int report[2];
    if (pipe2(report, O_CLOEXEC) != 0) {
        error = std::strerror(errno);
        return -1;
    }
    pid_t parent = getpid();
    pid_t pid = fork();
    if (pid == 0) become_door(command, argv.data(), envp.data(), report[1], parent);
    close(report[1]);
    if (pid < 0) {
        error = std::strerror(errno);
        close(report[0]);
        return -1;
    }
    door_pid = pid;
    if (noted) kill(pid, noted);  // a hang-up between the fork and now

    int exec_error = 0;
    ssize_t got;
    do got = read(report[0], &exec_error, sizeof exec_error);
    while (got < 0 && errno == EINTR);
    close(report[0]);

    int status = 0;
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    door_pid = 0;
    if (got == static_cast<ssize_t>(sizeof exec_error)) {
        error = "cannot start " + command.program + ": " + std::strerror(exec_error);
        return -1;
    }
    if (WIFSIGNALED(status)) return 128 + WTERMSIG(status);
    return WEXITSTATUS(status);
}

}  // namespace launcher
