// What a door costs while it waits at a prompt, against the floor in the same run. Both wait
// WAIT_SECONDS (default 5) at the consent question of a remote call with nothing arriving;
// over that time the process's CPU time, its wake-ups (voluntary context switches:
// each sleep that ended) and its read calls (each one after a wake-up with nothing to read
// fails) are taken from /proc. The floor sleeps in read() and wakes for nothing. Then the same
// for a LOCAL run whose sysop's keyboard is a FIFO that stays silent.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <string>
#include <thread>

#include "door_line.h"

namespace {

struct Usage {
    double cpu_ms = 0;
    long wakeups = 0;
    long reads = 0;
};

// One number after `key` in a /proc file of "key: value" lines.
long proc_field(pid_t pid, const char* file, const std::string& key)
{
    std::string text = fixtures::read_host_file("/proc/" + std::to_string(pid) + "/" + file);
    std::size_t at = text.find("\n" + key);
    if (at == std::string::npos) at = text.rfind(key, 0) == 0 ? 0 : std::string::npos;
    else ++at;
    if (at == std::string::npos) return -1;
    return std::atol(text.c_str() + at + key.size());
}

Usage usage_of(pid_t pid)
{
    Usage u;
    // The first field of /proc/PID/schedstat: nanoseconds on the CPU (user and system), far
    // finer than the clock ticks of /proc/PID/stat.
    std::string sched = fixtures::read_host_file("/proc/" + std::to_string(pid) + "/schedstat");
    u.cpu_ms = static_cast<double>(std::atoll(sched.c_str())) / 1e6;
    u.wakeups = proc_field(pid, "status", "voluntary_ctxt_switches:");
    u.reads = proc_field(pid, "io", "syscr:");
    return u;
}

Usage wait_at_prompt(bench::DoorCall& call, int seconds)
{
    // The prompt has been sent; let the program settle into its wait.
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    Usage before = usage_of(call.pid());
    std::this_thread::sleep_for(std::chrono::seconds(seconds));
    Usage after = usage_of(call.pid());
    return {after.cpu_ms - before.cpu_ms, after.wakeups - before.wakeups, after.reads - before.reads};
}

bool remote_wait(bool floor, int seconds, Usage& u)
{
    e2e::Board board;
    bench::remote_board(board);
    bench::DoorCall call;
    if (!(floor ? call.start_floor(board) : call.start(board))) return false;
    if (!call.wait_for("Complete the script questionnaire")) {
        std::fprintf(stderr, "wait_cpu: no consent question; it sent:\n%s\n", call.saw().c_str());
        return false;
    }
    u = wait_at_prompt(call, seconds);
    call.send("N\r");
    return call.wait_exit() == 0;
}

bool local_wait(int seconds, Usage& u)
{
    e2e::Board board;
    board.copy_example();
    std::string fifo = board.work_dir() + "/keys";
    std::string screen = board.work_dir() + "/screen";
    if (mkfifo(fifo.c_str(), 0600) != 0) return false;
    pid_t pid = fork();
    if (pid == 0) {
        int out = ::open("/dev/null", O_WRONLY);
        dup2(out, 1);
        dup2(out, 2);
        if (chdir(board.drive_c().c_str()) != 0) _exit(126);
        std::string c = "PC_DRIVE_C=" + board.drive_c(), k = "PC_KEYS=" + fifo, s = "PC_SCREEN=" + screen;
        char* env[] = {c.data(), k.data(), s.data(), const_cast<char*>("PC_CONSOLE=none"), nullptr};
        std::string bin = bench::door_binary();
        char* argv[] = {bin.data(), const_cast<char*>("C:\\QUIZZEL.CNF"), const_cast<char*>("C:\\PCB"),
                        const_cast<char*>("LOCAL"), nullptr};
        execve(argv[0], argv, env);
        _exit(127);
    }
    // Held open read-write (which never blocks on a FIFO), so the door never sees its end.
    int keys = ::open(fifo.c_str(), O_RDWR);
    bool asked = false;
    for (int i = 0; i < 200 && !asked; ++i) {
        asked = fixtures::read_host_file(screen).find("Complete the script questionnaire") != std::string::npos;
        if (!asked) std::this_thread::sleep_for(std::chrono::milliseconds(25));
    }
    if (asked) {
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        Usage before = usage_of(pid);
        std::this_thread::sleep_for(std::chrono::seconds(seconds));
        Usage after = usage_of(pid);
        u = {after.cpu_ms - before.cpu_ms, after.wakeups - before.wakeups, after.reads - before.reads};
        if (write(keys, "\r", 1) != 1) asked = false;
    }
    int status = 0;
    if (!asked) kill(pid, SIGKILL);
    waitpid(pid, &status, 0);
    ::close(keys);
    return asked && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

void print_usage(const char* who, const Usage& u)
{
    std::printf("%s %.1f ms CPU, %ld wake-ups, %ld reads", who, u.cpu_ms, u.wakeups, u.reads);
}

}  // namespace

int main()
{
    bench::print_build("wait_cpu");
    int seconds = bench::setting("WAIT_SECONDS", 5);
    Usage door, floor, local;
    if (!remote_wait(false, seconds, door) || !remote_wait(true, seconds, floor)) {
        std::fprintf(stderr, "wait_cpu: a remote run failed\n");
        return 1;
    }
    if (!local_wait(seconds, local)) {
        std::fprintf(stderr, "wait_cpu: the LOCAL run failed\n");
        return 1;
    }
    std::printf("wait_cpu: %d s at the consent question of a remote call: ", seconds);
    print_usage("door", door);
    std::printf("; ");
    print_usage("floor", floor);
    std::printf("; door - floor %+.1f ms CPU (target at most +5 ms per 5 s), %.2f reads per wake-up\n",
                door.cpu_ms - floor.cpu_ms,
                door.wakeups > 0 ? static_cast<double>(door.reads) / static_cast<double>(door.wakeups) : 0.0);
    std::printf("wait_cpu: %d s at the consent question of a LOCAL run, keyboard a silent FIFO: ", seconds);
    print_usage("door", local);
    std::printf("; door - floor %+.1f ms CPU\n", local.cpu_ms - floor.cpu_ms);
    return 0;
}
