// process: exit chain, run-time errors, signals and the command interpreter.
//
//   exit chain ....... add_exit_proc, run_exit_chain, terminate
//   run-time errors .. fault_handler (signals), terminate_handler (exceptions)
//   signals .......... termination_handler and break_handler note host signals,
//                      check_termination acts (hang-up or the end of the process)
//   shell ............ run_command_interpreter, EXIT for a POSIX shell
#include "pc/process.h"

#include <dlfcn.h>
#include <errno.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <ucontext.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <new>
#include <stdexcept>
#include <string>
#include <vector>

#include "pc/disk.h"
#include "pc/env.h"

namespace pc {

namespace {

std::vector<ExitProc> exit_chain;
int current_exit_code = 0;
bool chain_from_atexit = false;      // std::exit must not be called again from there
volatile sig_atomic_t in_fault = 0;  // a fault or an escaped exception is being reported
volatile sig_atomic_t noted_signal = 0;
bool terminating = false;
bool hung_up = false;  // a host signal hung the caller's line up
HangUpHandler hang_up_handler = nullptr;
RuntimeErrorHandler runtime_handler = nullptr;
bool fault_handlers_installed = false;
bool signal_handlers_installed = false;
ExitReport exit_report = nullptr;

struct ShellHooks {
    ShellHook before;
    ShellHook after;
};
std::vector<ShellHooks> shell_hooks;

void run_exit_chain()
{
    while (!exit_chain.empty()) {
        ExitProc proc = exit_chain.back();
        exit_chain.pop_back();
        proc();
    }
}

void run_chain_at_exit()
{
    chain_from_atexit = true;
    run_exit_chain();
}

// ---- Error addresses ---------------------------------------------------------------

// The faulting instruction, from the signal's machine context.
std::uintptr_t fault_pc(const siginfo_t* info, void* context)
{
    const ucontext_t* uc = static_cast<const ucontext_t*>(context);
#if defined(__x86_64__)
    if (uc) return static_cast<std::uintptr_t>(uc->uc_mcontext.gregs[REG_RIP]);
#elif defined(__aarch64__)
    if (uc) return static_cast<std::uintptr_t>(uc->uc_mcontext.pc);
#elif defined(__i386__)
    if (uc) return static_cast<std::uintptr_t>(uc->uc_mcontext.gregs[REG_EIP]);
#else
    (void)uc;
#endif
    return reinterpret_cast<std::uintptr_t>(info ? info->si_addr : nullptr);
}

// Offset of an address inside the file that holds it, so the address is the same on
// every run whatever the load address.
std::uintptr_t file_offset(std::uintptr_t address)
{
    Dl_info where{};
    if (address && dladdr(reinterpret_cast<void*>(address), &where) && where.dli_fbase)
        return address - reinterpret_cast<std::uintptr_t>(where.dli_fbase);
    return address;
}

int fault_code(int signo, int si_code)
{
    if (signo == SIGFPE) {
        switch (si_code) {
        case FPE_INTDIV:
        case FPE_FLTDIV: return RUNTIME_DIVISION_BY_ZERO;
        case FPE_INTOVF: return RUNTIME_ARITHMETIC_OVERFLOW;
        case FPE_FLTOVF: return RUNTIME_FLOAT_OVERFLOW;
        case FPE_FLTUND: return RUNTIME_FLOAT_UNDERFLOW;
        default: return RUNTIME_INVALID_FLOAT;
        }
    }
    if (signo == SIGABRT) return RUNTIME_INVALID_POINTER;
    return RUNTIME_GENERAL_PROTECTION;
}

void fault_handler(int signo, siginfo_t* info, void* context)
{
    if (in_fault) _exit(EXIT_FATAL);
    in_fault = 1;
    std::uintptr_t offset = file_offset(fault_pc(info, context));
    if (runtime_handler)
        runtime_handler(fault_code(signo, info ? info->si_code : 0), static_cast<std::uint16_t>(offset >> 16),
                        static_cast<std::uint16_t>(offset & 0xFFFF));
    _exit(EXIT_FATAL);
}

int exception_code()
{
    std::exception_ptr escaped = std::current_exception();
    if (!escaped) return RUNTIME_INVALID_POINTER;
    try {
        std::rethrow_exception(escaped);
    } catch (const std::bad_alloc&) {
        return RUNTIME_HEAP_OVERFLOW;
    } catch (const std::out_of_range&) {
        return RUNTIME_RANGE_CHECK;
    } catch (const std::length_error&) {
        return RUNTIME_RANGE_CHECK;
    } catch (...) {
        return RUNTIME_INVALID_POINTER;
    }
}

[[noreturn]] void terminate_handler()
{
    if (in_fault) _exit(EXIT_FATAL);
    int code = exception_code();
    in_fault = 1;
    if (runtime_handler) runtime_handler(code, 0, 0);
    _exit(EXIT_FATAL);
}

void install_fault_handlers()
{
    if (fault_handlers_installed) return;
    fault_handlers_installed = true;
    // Big enough for the kit's fatal path, which formats, logs and talks to the line.
    constexpr std::size_t ALT_STACK_SIZE = 256 * 1024;
    stack_t alt{};
    // Kept in a static so that leak checkers see the stack as in use for the whole run.
    static void* alt_stack = std::malloc(ALT_STACK_SIZE);
    alt.ss_sp = alt_stack;
    alt.ss_size = ALT_STACK_SIZE;
    if (alt.ss_sp) sigaltstack(&alt, nullptr);

    struct sigaction action {};
    action.sa_sigaction = fault_handler;
    action.sa_flags = SA_SIGINFO | SA_ONSTACK | SA_NODEFER;
    sigemptyset(&action.sa_mask);
    for (int signo : {SIGSEGV, SIGBUS, SIGILL, SIGFPE, SIGABRT}) sigaction(signo, &action, nullptr);
    std::set_terminate(terminate_handler);
}

// ---- Termination signals --------------------------------------------------------------

void termination_handler(int signo) { noted_signal = signo; }

// SIGINT: a Ctrl-C from the terminal is a key and does nothing; one sent by a process
// (kill, as a BBS hangs up) is noted like the others.
void break_handler(int signo, siginfo_t* info, void*)
{
    if (info && info->si_code == SI_KERNEL) return;
    noted_signal = signo;
}

// Takes the noted signal (0 when none) with the signals held off, so that one arriving
// meanwhile is never lost.
int take_noted_signal()
{
    sigset_t block, old;
    sigemptyset(&block);
    for (int signo : {SIGTERM, SIGHUP, SIGINT}) sigaddset(&block, signo);
    sigprocmask(SIG_BLOCK, &block, &old);
    int signo = noted_signal;
    noted_signal = 0;
    sigprocmask(SIG_SETMASK, &old, nullptr);
    return signo;
}

// ---- The command interpreter ------------------------------------------------------

std::string find_interpreter(std::string_view comspec)
{
    if (comspec.empty()) return "/bin/sh";
    ResolvedPath where;
    if (resolve_path(comspec, where) == 0 && where.exists && !where.directory) return where.host;
    std::string host(comspec);
    if (host.front() == '/' && access(host.c_str(), X_OK) == 0) return host;
    return {};
}

// The door tells the sysop to type EXIT to come back, as COMMAND.COM takes it; a POSIX
// shell knows only exit. Such a shell gets a start-up file of ours that makes EXIT and
// Exit names for exit and then runs the sysop's own start-up file: through ENV for sh,
// dash and ksh, through --rcfile for bash (whose own file is ~/.bashrc).
enum class ShellKind { OTHER, POSIX, BASH };

ShellKind shell_kind(const std::string& program)
{
    std::string name = program.substr(program.find_last_of('/') + 1);
    if (name == "bash") return ShellKind::BASH;
    for (const char* posix : {"sh", "dash", "ash", "ksh", "mksh", "lksh", "posh", "yash"})
        if (name == posix) return ShellKind::POSIX;
    return ShellKind::OTHER;
}

std::string single_quoted(const std::string& text)
{
    std::string out = "'";
    for (char c : text) {
        if (c == '\'') out += "'\\''";
        else out += c;
    }
    return out + "'";
}

// Writes the start-up file; "" when none can be written (the shell then starts as it is).
std::string write_shell_start_file(ShellKind kind, const std::string& own_file)
{
    std::string text;
    if (kind == ShellKind::BASH) text += "[ -r ~/.bashrc ] && . ~/.bashrc\n";
    text += "alias EXIT=exit Exit=exit\n";
    if (!own_file.empty()) text += "[ -r " + single_quoted(own_file) + " ] && . " + single_quoted(own_file) + "\n";
    const char* tmp = std::getenv("TMPDIR");
    std::string path = std::string(tmp && *tmp ? tmp : "/tmp") + "/quizzel-shell-XXXXXX";
    int fd = mkstemp(path.data());
    if (fd < 0) return {};
    bool written = write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size());
    close(fd);
    if (written) return path;
    unlink(path.c_str());
    return {};
}

}  // namespace

void add_exit_proc(ExitProc proc)
{
    if (proc) exit_chain.push_back(proc);
}

void terminate(int code)
{
    current_exit_code = code;
    run_exit_chain();
    std::fflush(nullptr);
    if (exit_report) {
        ExitReport report = exit_report;
        exit_report = nullptr;  // once, even if the report itself ends the process
        report(code);
    }
    if (in_fault || chain_from_atexit) _exit(code);
    std::exit(code);
}

int exit_code() { return current_exit_code; }

void set_exit_report(ExitReport report) { exit_report = report; }

void set_runtime_error_handler(RuntimeErrorHandler handler)
{
    runtime_handler = handler;
    install_fault_handlers();
}

void ignore_break()
{
    struct sigaction action {};
    action.sa_sigaction = break_handler;
    action.sa_flags = SA_SIGINFO;  // no SA_RESTART: a blocking wait returns and reaches a delivery point
    sigemptyset(&action.sa_mask);
    sigaction(SIGINT, &action, nullptr);
}

void set_hang_up_handler(HangUpHandler handler) { hang_up_handler = handler; }

void add_shell_hooks(ShellHook before, ShellHook after) { shell_hooks.push_back({before, after}); }

namespace {

// The shell's command line and environment, with the start file that gives it EXIT.
struct ShellLaunch {
    std::vector<std::string> env;
    std::vector<std::string> args;
    std::string start_file;  // removed once the shell has ended
};

ShellLaunch prepare_shell(const std::string& program)
{
    ShellLaunch launch{environment(), {program}, {}};
    ShellKind kind = shell_kind(program);
    if (kind != ShellKind::OTHER) {
        std::string own_file = kind == ShellKind::POSIX ? getenv("ENV") : std::string();
        launch.start_file = write_shell_start_file(kind, own_file);
    }
    if (!launch.start_file.empty() && kind == ShellKind::POSIX) {
        std::erase_if(launch.env, [](const std::string& e) { return e.starts_with("ENV="); });
        launch.env.push_back("ENV=" + launch.start_file);
    }
    if (!launch.start_file.empty() && kind == ShellKind::BASH)
        launch.args.insert(launch.args.end(), {"--rcfile", launch.start_file});
    return launch;
}

std::vector<char*> c_strings(std::vector<std::string>& strings)
{
    std::vector<char*> pointers;
    for (std::string& s : strings) pointers.push_back(s.data());
    pointers.push_back(nullptr);
    return pointers;
}

// Runs the shell in `directory` and waits for it. 0, or the DOS error of a shell that could
// not be started. The child reports a failed exec through a close-on-exec pipe.
int run_shell(const std::string& program, ShellLaunch& launch, const std::string& directory)
{
    // Everything the child needs is built before fork: it may only exec or _exit.
    std::vector<char*> envp = c_strings(launch.env);
    std::vector<char*> argv = c_strings(launch.args);
    int report[2];
    if (pipe2(report, O_CLOEXEC) != 0) return DOS_INSUFFICIENT_MEMORY;

    pid_t child = fork();
    if (child == 0) {
        for (int signo : {SIGINT, SIGQUIT, SIGPIPE, SIGTERM, SIGHUP}) signal(signo, SIG_DFL);
        sigset_t none;
        sigemptyset(&none);
        sigprocmask(SIG_SETMASK, &none, nullptr);
        if (chdir(directory.c_str()) != 0) {
            // Stay where the door is; the shell still runs.
        }
        execve(program.c_str(), argv.data(), envp.data());
        int error = errno;
        ssize_t ignored = write(report[1], &error, sizeof error);
        (void)ignored;
        _exit(EXIT_NOT_STARTED);
    }
    close(report[1]);
    int result = 0;
    if (child < 0) {
        result = DOS_INSUFFICIENT_MEMORY;
    } else {
        int error = 0;
        ssize_t got;
        do got = read(report[0], &error, sizeof error);
        while (got < 0 && errno == EINTR);
        if (got == static_cast<ssize_t>(sizeof error)) result = DOS_FILE_NOT_FOUND;
        int status = 0;
        while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
        }
    }
    close(report[0]);
    return result;
}

}  // namespace

int run_command_interpreter(std::string_view comspec)
{
    std::string program = find_interpreter(comspec);
    if (program.empty()) return DOS_FILE_NOT_FOUND;
    ResolvedPath here;
    std::string directory = resolve_path(current_dir(), here) == 0 ? here.host : std::string("/");
    ShellLaunch launch = prepare_shell(program);

    for (const ShellHooks& h : shell_hooks)
        if (h.before) h.before();
    int result = run_shell(program, launch, directory);
    if (!launch.start_file.empty()) unlink(launch.start_file.c_str());
    for (auto it = shell_hooks.rbegin(); it != shell_hooks.rend(); ++it)
        if (it->after) it->after();
    return result;
}

void install_signal_handlers()
{
    if (signal_handlers_installed) return;
    signal_handlers_installed = true;
    struct sigaction action {};
    action.sa_handler = termination_handler;
    action.sa_flags = 0;  // no SA_RESTART: a blocking wait returns and reaches a delivery point
    sigemptyset(&action.sa_mask);
    sigaction(SIGTERM, &action, nullptr);
    sigaction(SIGHUP, &action, nullptr);
    signal(SIGPIPE, SIG_IGN);
    // A file-size limit (ulimit -f) then fails the write with EFBIG, a short write the DOS layer reports.
    signal(SIGXFSZ, SIG_IGN);
    std::atexit(run_chain_at_exit);
}

void check_termination()
{
    if (!noted_signal || terminating || in_fault) return;
    int signo = take_noted_signal();
    if (signo == 0 || hung_up) return;  // the call is ending already; the signal changes nothing
    if (hang_up_handler && hang_up_handler()) {
        hung_up = true;
        return;
    }
    if (signo == SIGINT) return;  // Ctrl-Break with no caller to hang up: ignored, as ever
    terminating = true;
    current_exit_code = EXIT_SIGNAL_BASE + signo;
    run_exit_chain();
    std::fflush(nullptr);
    signal(signo, SIG_DFL);
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, signo);
    sigprocmask(SIG_UNBLOCK, &set, nullptr);
    raise(signo);
    _exit(EXIT_SIGNAL_BASE + signo);
}

}  // namespace pc
