// Exit chain, run-time errors from exceptions and faults, signals, the command interpreter.
// Whatever ends a process runs in a forked child; the parent checks how it ended and
// what it wrote to standard error.
#include <gtest/gtest.h>

#include <dlfcn.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <functional>
#include <new>
#include <sstream>
#include <stdexcept>
#include <string>

#include "fixtures/child_run.h"
#include "fixtures/host_files.h"
#include "fixtures/pty.h"
#include "pc/boot.h"
#include "pc/cpu.h"
#include "pc/env.h"
#include "pc/files.h"
#include "pc/idle.h"
#include "pc/line.h"
#include "pc/process.h"
#include "pc/uart.h"

namespace {

using Ended = fixtures::ChildEnd;

// Whatever ends a process runs in a child booted for the test.
Ended run_child(const std::function<void()>& body)
{
    return fixtures::run_in_child([&body] {
        pc::boot_for_test({});
        body();
    });
}

void say(const char* text) { std::fputs(text, stderr); }

void proc_a() { say("A"); }
void proc_b() { say("B"); }
void proc_c() { say("C"); }
// Ends the process again from inside the chain, with 99 to tell this code from the 0 or 3 it was
// ending with.
void proc_b_fatal()
{
    say("B");
    pc::terminate(99);  // the kit's fatal path from inside the chain
}
void proc_code() { std::fprintf(stderr, "[%d]", pc::exit_code()); }

TEST(ExitChain, RunsInReverseOrder)
{
    // Added as A, B, C, code and run from last to first. proc_code comes first and prints 7, so
    // the exit code is already set when the chain starts.
    Ended ended = run_child([] {
        pc::add_exit_proc(proc_a);
        pc::add_exit_proc(proc_b);
        pc::add_exit_proc(proc_c);
        pc::add_exit_proc(proc_code);
        pc::terminate(7);
    });
    EXPECT_TRUE(ended.exited(7));
    EXPECT_EQ(ended.output, "[7]CBA");
}

TEST(ExitChain, AProcThatEndsTheProcessLetsTheRestRunOnce)
{
    // C runs, then B calls terminate(99) in the middle of the chain. The walk goes on with A and
    // does not return to C or B, so each letter shows once, and 99 replaces 0.
    Ended ended = run_child([] {
        pc::add_exit_proc(proc_a);
        pc::add_exit_proc(proc_b_fatal);
        pc::add_exit_proc(proc_c);
        pc::terminate(0);
    });
    EXPECT_TRUE(ended.exited(99));
    EXPECT_EQ(ended.output, "CBA");
}

TEST(ExitChain, RunsWhenTheProgramEndsWithoutTerminate)
{
    // std::exit goes round pc::terminate, yet the chain must still run: B, then A. The 99 from B
    // wins over the 3.
    Ended ended = run_child([] {
        pc::add_exit_proc(proc_a);
        pc::add_exit_proc(proc_b_fatal);  // even exiting again from there is safe
        std::exit(3);
    });
    EXPECT_TRUE(ended.exited(99));
    EXPECT_EQ(ended.output, "BA");
}

// ---- Run-time errors --------------------------------------------------------------

// Reports as the kit's handler does and ends through the exit chain.
void report(int code, std::uint16_t segment, std::uint16_t offset)
{
    std::fprintf(stderr, "Runtime error: %d PC=%04X:%04X\n", code, segment, offset);
    pc::terminate(99);
}
void chain_ran() { say("chain\n"); }

// Puts chain_ran on the exit chain before the body fails. report prints its line and then calls
// terminate, so "chain" after the error line shows the order: handler first, chain second.
void with_handler(const std::function<void()>& body)
{
    pc::add_exit_proc(chain_ran);
    pc::set_runtime_error_handler(report);
    body();
}

// Real faults on purpose: the undefined-behaviour checker must let them happen.
__attribute__((noinline, no_sanitize("undefined"))) void write_through_null()
{
    // Both volatiles matter: the pointer is read at run time, so the compiler cannot assume it is
    // null, and the store through it cannot be dropped.
    volatile int* volatile p = nullptr;
    *p = 1;
}

__attribute__((noinline, no_sanitize("undefined"))) int divide(int a, int b)
{
    volatile int n = a, d = b;  // kept from the optimiser, which turns 1 / b into a test
    return n / d;
}

__attribute__((noinline)) int recurse(int depth)
{
    // The array makes each level take at least 512 bytes of stack, and reading frame[0] after the
    // call keeps the recursion from becoming a loop. depth starts at 1 and grows, so the stack
    // runs out before depth could be negative.
    volatile char frame[512];
    frame[0] = static_cast<char>(depth);
    if (depth < 0) return 0;
    return recurse(depth + 1) + frame[0];
}

TEST(RuntimeError, EscapedExceptionsBecomeRuntimeErrors)
{
    struct Case {
        std::function<void()> body;
        const char* expected;
    } cases[] = {
        {[] { throw std::runtime_error("boom"); }, "Runtime error: 204 PC=0000:0000\nchain\n"},
        {[] { throw std::bad_alloc(); }, "Runtime error: 203 PC=0000:0000\nchain\n"},
        {[] { throw std::out_of_range("index"); }, "Runtime error: 201 PC=0000:0000\nchain\n"},
        {[] { throw 42; }, "Runtime error: 204 PC=0000:0000\nchain\n"},
    };
    for (const Case& c : cases) {
        Ended ended = run_child([&c] { with_handler(c.body); });
        EXPECT_TRUE(ended.exited(99));
        EXPECT_EQ(ended.output, c.expected);
    }
}

TEST(RuntimeError, FaultsBecomeRuntimeErrorsWithAStableAddress)
{
    // Both children are forked from this process and share its load address, so equal output shows
    // a repeatable report. That the number is free of the load address is shown by the comparison
    // with the file offset below.
    Ended first = run_child([] { with_handler(write_through_null); });
    Ended second = run_child([] { with_handler(write_through_null); });
    EXPECT_TRUE(first.exited(99));
    ASSERT_EQ(first.output.rfind("Runtime error: 216 PC=", 0), 0u) << first.output;
    EXPECT_EQ(first.output, second.output);  // the same on every run

    // The address is the faulting instruction's offset in the program file.
    unsigned segment = 0, offset = 0;
    ASSERT_EQ(std::sscanf(first.output.c_str(), "Runtime error: 216 PC=%4X:%4X", &segment, &offset), 2);
    Dl_info where{};
    ASSERT_NE(dladdr(reinterpret_cast<void*>(&write_through_null), &where), 0);
    std::uintptr_t function = reinterpret_cast<std::uintptr_t>(&write_through_null) -
                              reinterpret_cast<std::uintptr_t>(where.dli_fbase);
    // The halves are the high and low 16 bits of one offset, not a real-mode segment times 16:
    // 0001:2345 stands for 12345h.
    std::uintptr_t reported = static_cast<std::uintptr_t>(segment) << 16 | offset;
    EXPECT_GE(reported, function);
    EXPECT_LT(reported, function + 512);  // inside that short function
}

TEST(RuntimeError, FaultCodesFollowTheSignal)
{
    // Prefixes are compared because the address varies with the place of the fault. The division
    // arrives as SIGFPE and gives 200, the recursion as SIGSEGV and the raised SIGBUS both give
    // 216, and abort gives 204, as an escaped runtime_error does.
    struct Case {
        std::function<void()> body;
        const char* prefix;
    } cases[] = {
        {[] { std::fprintf(stderr, "%d", divide(1, 0)); }, "Runtime error: 200 PC="},
        {[] { recurse(1); }, "Runtime error: 216 PC="},  // a stack overflow: the handler has a stack of its own
        {[] { raise(SIGBUS); }, "Runtime error: 216 PC="},
        {[] { std::abort(); }, "Runtime error: 204 PC="},
    };
    for (const Case& c : cases) {
        Ended ended = run_child([&c] { with_handler(c.body); });
        EXPECT_TRUE(ended.exited(99)) << c.prefix;
        EXPECT_EQ(ended.output.rfind(c.prefix, 0), 0u) << ended.output;
        EXPECT_NE(ended.output.find("chain\n"), std::string::npos) << ended.output;
    }
}

void return_from_handler(int, std::uint16_t, std::uint16_t) { say("handled\n"); }

TEST(RuntimeError, AHandlerThatReturnsStillEndsWith99)
{
    // The handler returns instead of calling terminate. Going back to the faulting store would
    // only fault again, so the process must end there, with 99.
    Ended ended = run_child([] {
        pc::set_runtime_error_handler(return_from_handler);
        write_through_null();
    });
    EXPECT_TRUE(ended.exited(99));
    EXPECT_EQ(ended.output, "handled\n");
}

void faulting_handler(int, std::uint16_t, std::uint16_t)
{
    say("once\n");
    write_through_null();
}

TEST(RuntimeError, AFaultInsideTheHandlerEndsAtOnce)
{
    // The second fault comes while the first is being reported. A single "once" shows that the
    // handler is not entered again.
    Ended ended = run_child([] {
        pc::set_runtime_error_handler(faulting_handler);
        write_through_null();
    });
    EXPECT_TRUE(ended.exited(99));
    EXPECT_EQ(ended.output, "once\n");
}

// ---- Signals ----------------------------------------------------------------------

void restored() { say("restored\n"); }

TEST(Signals, TerminationRunsTheExitChainThenEndsByTheSignal)
{
    // raise leaves the signal pending for int15_idle to act on, so the loop needs no end of its
    // own. The child then dies by the signal itself, which lets its parent see what ended it.
    for (int signo : {SIGTERM, SIGHUP}) {
        Ended ended = run_child([signo] {
            pc::add_exit_proc(restored);
            raise(signo);
            for (;;) pc::int15_idle();  // the door waits; the next delivery point acts
        });
        EXPECT_TRUE(ended.killed(signo)) << signo;
        EXPECT_EQ(ended.output, "restored\n");
    }
}

TEST(Signals, CtrlCIsIgnored)
{
    Ended ended = run_child([] {
        pc::ignore_break();
        raise(SIGINT);
        pc::int15_idle();
        say("still here");
    });
    EXPECT_TRUE(ended.exited(0));
    EXPECT_EQ(ended.output, "still here");
}

// A caller on COM1: the driver has reached the UART (a LOCAL run never does).
pc::ScriptedLine& caller_on_com1()
{
    // The read of the modem status register at COM1's base 3F8h has to come before the signal, or
    // there is no caller yet for it to hang up.
    pc::ScriptedLine& line = pc::attach_test_line(1);
    pc::inb(0x3F8 + pc::UART_MSR);
    return line;
}

bool carrier(pc::ScriptedLine& line) { return (line.modem_status() & pc::LINE_DCD) != 0; }

TEST(Signals, WithACallerOnAHostSignalHangsTheLineUpAndTheProcessGoesOn)
{
    for (int signo : {SIGHUP, SIGTERM, SIGINT}) {
        Ended ended = run_child([signo] {
            pc::add_exit_proc(restored);
            pc::ignore_break();
            pc::ScriptedLine& line = caller_on_com1();
            if (!carrier(line)) say("no carrier before\n");
            kill(getpid(), signo);  // as the BBS sends it
            pc::int15_idle();
            if (line.hung_up_by_host() && !carrier(line)) say("hung up\n");
            // The BBS repeats itself (SIGHUP, then SIGTERM): the orderly end goes on.
            kill(getpid(), SIGTERM);
            // The further signals must change nothing: the child gets past the next delivery
            // point, and terminate(0) runs the chain, so "restored" comes last and once.
            kill(getpid(), SIGHUP);
            pc::int15_idle();
            say("still here\n");
            pc::terminate(0);
        });
        EXPECT_TRUE(ended.exited(0)) << signo;
        EXPECT_EQ(ended.output, "hung up\nstill here\nrestored\n") << signo;
    }
}

TEST(Signals, ALineWithAModemOnlyLosesItsCarrierOneWithoutIsGone)
{
    // With a modem the hang-up drops DCD and leaves both directions open. Without one the line
    // itself is gone, so receive and transmit report it too.
    for (bool modem : {true, false}) {
        Ended ended = run_child([modem] {
            pc::ScriptedLine& line = caller_on_com1();
            line.set_has_modem(modem);
            raise(SIGHUP);
            pc::int15_idle();
            std::fprintf(stderr, "dcd %d receive %d transmit %d", carrier(line), line.receive_gone(),
                         line.transmit_gone());
        });
        EXPECT_TRUE(ended.exited(0));
        EXPECT_EQ(ended.output, modem ? "dcd 0 receive 0 transmit 0" : "dcd 0 receive 1 transmit 1");
    }
}

// A Ctrl-C at a terminal in cooked mode is a key, even with a caller on: the terminal driver
// sends that SIGINT, not a process.
TEST(Signals, CtrlCFromTheTerminalIsNeverAHangUp)
{
    Ended ended = run_child([] {
        fixtures::Pty terminal;
        if (!terminal.open(true)) _exit(2);
        // Must come before the open: a session leader without a controlling terminal gets the
        // first one it opens, and Ctrl-C sends SIGINT to the foreground group of that terminal.
        setsid();
        int tty = ::open(terminal.slave_name.c_str(), O_RDWR);  // our controlling terminal, ISIG on
        if (tty < 0) _exit(3);
        pc::ignore_break();
        pc::ScriptedLine& line = caller_on_com1();
        if (write(terminal.master, "\x03", 1) != 1) _exit(4);
        // The terminal driver sends the signal at a moment the child cannot know, so several idle
        // calls give it time to arrive.
        for (int i = 0; i < 10; ++i) pc::int15_idle();
        say(line.hung_up_by_host() ? "hung up" : "a key");
    });
    EXPECT_TRUE(ended.exited(0));
    EXPECT_EQ(ended.output, "a key");
}

TEST(Signals, ALineThatWentAwayIsAFailedWrite)
{
    Ended ended = run_child([] {
        int fds[2];
        if (pipe(fds) != 0) _exit(2);
        // With the read end closed a write raises SIGPIPE, whose default action kills the process.
        // Here the write has to return -1 instead.
        close(fds[0]);
        if (write(fds[1], "x", 1) < 0) say("EPIPE");
    });
    EXPECT_TRUE(ended.exited(0));
    EXPECT_EQ(ended.output, "EPIPE");
}

// ---- The command interpreter ---------------------------------------------------------

std::string shell_trace;
void before_shell() { shell_trace += "before "; }
void after_shell() { shell_trace += "after"; }

// Each test gets a host directory of its own as drive C:. The machine is booted in the test
// process itself, not in a child, so TearDown has to reset the files and SetUp the global trace.
class Shell : public ::testing::Test {
protected:
    void SetUp() override
    {
        mkdir((root + "/WORK").c_str(), 0755);
        drive.write_host_file("shell.sh", "#!/bin/sh\n"
                                          "pwd > ran.txt\n"
                                          "echo \"$DOORVAR\" >> ran.txt\n"
                                          "ls -l /proc/$$/fd >> ran.txt\n");
        chmod((root + "/shell.sh").c_str(), 0755);
        drive.write_host_file("DOOR.DAT", "x");
        pc::boot_for_test({}, {{"PC_DRIVE_C", root}, {"DOORVAR", "from the door"}});
        shell_trace.clear();
    }
    void TearDown() override { pc::reset_files(); }
    // root is initialised from drive, so drive has to be declared first.
    fixtures::TempDrive drive{"pc-shell"};
    std::string root{drive.dir()};
};

TEST_F(Shell, RunsInTheCurrentDirectoryWithTheDosEnvironment)
{
    pc::add_shell_hooks(before_shell, after_shell);
    ASSERT_EQ(pc::change_dir("\\work"), 0);
    // Held open across the shell run: if the descriptor were inherited, DOOR.DAT would appear in
    // the script's listing of /proc/$$/fd.
    int handle = -1;
    ASSERT_EQ(pc::open_file("C:\\DOOR.DAT", pc::OPEN_READ, handle), 0);
    EXPECT_EQ(pc::run_command_interpreter("C:\\SHELL.SH"), 0);
    EXPECT_EQ(shell_trace, "before after");
    pc::close_file(handle);

    std::istringstream in(drive.read_host_file("WORK/ran.txt"));
    std::string line;
    std::getline(in, line);
    EXPECT_EQ(line, root + "/WORK");
    std::getline(in, line);
    EXPECT_EQ(line, "from the door");
    std::stringstream rest;
    rest << in.rdbuf();
    EXPECT_EQ(rest.str().find("DOOR.DAT"), std::string::npos) << rest.str();  // the door's files stay shut
}

TEST_F(Shell, MissingInterpreterIsFileNotFound)
{
    // With nothing to start, neither hook may run, so the file has to be looked for before
    // before_shell is called.
    pc::add_shell_hooks(before_shell, after_shell);
    EXPECT_EQ(pc::run_command_interpreter("C:\\COMMAND.COM"), pc::DOS_FILE_NOT_FOUND);
    EXPECT_EQ(shell_trace, "");
}

// A shell on a terminal, as the sysop's console is: the keys are typed at the pty's master.
// What is typed after the line that should end the shell runs only when that line did not.
struct TypedShell {
    int status = -1;
    std::string screen;
};

TypedShell type_at_shell(const std::string& comspec, const std::string& typed)
{
    fixtures::Pty pty;
    TypedShell result;
    if (!pty.open(true)) return result;
    pid_t child = fork();
    if (child == 0) {
        setsid();
        for (int fd = 0; fd <= 2; ++fd) dup2(pty.slave, fd);
        _exit(pc::run_command_interpreter(comspec));
    }
    ::write(pty.master, typed.data(), typed.size());
    for (int waited = 0; waited < 1000; ++waited) {  // ten seconds at most
        char buffer[512];
        ssize_t n;
        // A shell whose output nobody takes would block once the terminal's buffer is full, so the
        // master is emptied on every turn.
        while ((n = ::read(pty.master, buffer, sizeof buffer)) > 0)
            result.screen.append(buffer, static_cast<std::size_t>(n));
        if (waitpid(child, &result.status, WNOHANG) == child) return result;
        usleep(10000);
    }
    // A shell that outlives the limit ends by SIGKILL, so WIFEXITED is false for the caller.
    kill(child, SIGKILL);
    waitpid(child, &result.status, 0);
    return result;
}

TEST_F(Shell, TakesExitInCapitalsAsTheDoorAsksAndStillReadsTheSysopsOwnStartUpFile)
{
    drive.write_host_file("own.rc", "echo from the sysop > own.txt\n");
    // ENV names the file an interactive POSIX shell reads at start-up. Taking the capitals must
    // not cost the sysop this file; own.txt proves it was read.
    pc::setenv("ENV", root + "/own.rc");
    // After "EXIT" come two more lines. If the shell did not know the word, the first would create
    // after.txt and the second would end it normally, so the exit status alone proves nothing and
    // the missing file decides.
    for (const std::string typed : {"EXIT\n", "Exit\n", "exit\n"}) {
        ::unlink((root + "/after.txt").c_str());
        TypedShell shell = type_at_shell("", typed + "echo still here > after.txt\nexit\n");
        EXPECT_TRUE(WIFEXITED(shell.status) && WEXITSTATUS(shell.status) == 0) << typed << shell.screen;
        EXPECT_FALSE(fixtures::host_file_exists(root + "/after.txt")) << typed << shell.screen;
    }
    EXPECT_EQ(fixtures::read_host_file(root + "/own.txt"), "from the sysop\n");
    if (access("/bin/bash", X_OK) == 0) {
        TypedShell shell = type_at_shell("/bin/bash", "EXIT\necho still here > after.txt\nexit\n");
        EXPECT_FALSE(fixtures::host_file_exists(root + "/after.txt")) << shell.screen;
    }
}

TEST_F(Shell, EmptyComspecRunsTheHostShell)
{
    Ended ended = run_child([] {
        // Standard input is /dev/null: the shell ends at once.
        std::fprintf(stderr, "%d", pc::run_command_interpreter(""));
    });
    EXPECT_TRUE(ended.exited(0));
    EXPECT_EQ(ended.output, "0");
}

}  // namespace
