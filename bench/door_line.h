// A remote call for the whole-process benchmarks: the real door on a fresh copy of the sample
// board, the caller's line a raw pty on COM1, the caller at the master end. Unlike the test
// harness, which polls every 20 ms, this one blocks in poll() on the master, so the moment a
// byte arrives is the moment it is seen, and the benchmark can time what the door does.
//
// The references are measured by the same means in the same run: the floor (floor_door.c, a
// plain read/write program doing the same questionnaire on the same kind of line) and cat of
// the same bytes into the same kind of pty. Every figure is printed beside its reference and
// as a ratio or a difference, since absolute figures move with the machine's load.
//
// The door is QUIZZEL_BIN from the environment when set, else this build's own quizzel; the
// floor is FLOOR_BIN, else this build's floor_door. Each benchmark first names the build it
// measured (the door carries its build type and compiler in a marker string).
#pragma once

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "fixtures/e2e_run.h"
#include "fixtures/host_files.h"
#include "fixtures/pty.h"

namespace bench {

using Clock = std::chrono::steady_clock;

inline double ms_between(Clock::time_point a, Clock::time_point b)
{
    return std::chrono::duration<double, std::milli>(b - a).count();
}

inline int setting(const char* name, int fallback)
{
    const char* env = getenv(name);
    int n = env ? std::atoi(env) : fallback;
    return n > 0 ? n : fallback;
}

inline std::string binary_setting(const char* name, const char* built)
{
    const char* env = getenv(name);
    return env && *env ? std::string(env) : std::string(built);
}

inline std::string door_binary() { return binary_setting("QUIZZEL_BIN", QUIZZEL_BIN); }
inline std::string floor_binary() { return binary_setting("FLOOR_BIN", FLOOR_BIN); }

// The build marker the door carries ("quizzel build: <type>, <compiler>"), or a note that
// the binary has none.
inline std::string door_build(const std::string& binary)
{
    std::string bytes = fixtures::read_host_file(binary);
    const std::string marker = "quizzel build: ";
    std::size_t at = bytes.find(marker);
    if (at == std::string::npos) return "no build marker";
    std::size_t end = bytes.find('\0', at);
    return bytes.substr(at + marker.size(), end - at - marker.size());
}

// The first line of every benchmark: what was measured.
inline void print_build(const char* name)
{
    std::string door = door_binary();
    std::printf("%s: door %s (%s); benchmark built %s\n", name, door.c_str(), door_build(door).c_str(),
                QUIZZEL_BENCH_BUILD);
}

// The first line of a benchmark that runs the kit's code in its own process.
inline void print_in_process_build(const char* name)
{
    std::printf("%s: the kit's code in this program, built %s\n", name, QUIZZEL_BENCH_BUILD);
}

// How many runs a whole-process benchmark takes: RUNS from the environment, default 20.
inline int runs() { return setting("RUNS", 20); }

// The p-th percentile (0..100) of the values, nearest rank.
inline double percentile(std::vector<double> v, double p)
{
    if (v.empty()) return 0;
    std::sort(v.begin(), v.end());
    std::size_t rank = static_cast<std::size_t>(p / 100.0 * static_cast<double>(v.size()) + 0.5);
    rank = std::clamp<std::size_t>(rank, 1, v.size());
    return v[rank - 1];
}

// The sample board, set up for JOHN SMITH calling on COM1 without graphics.
inline void remote_board(e2e::Board& board)
{
    board.copy_example();
    e2e::hand_over_remote_caller(board, "38400", 'N');
}

// The caller's consent and answers to the sample questionnaire, each typed once its prompt
// has appeared; the last question waits for a benchmark's own keys.
struct Answer {
    const char* prompt;
    const char* keys;
};
constexpr Answer SAMPLE_ANSWERS[] = {{"Complete the script questionnaire", "Y\r"},
                                     {"faster than 2400", "y\r"},
                                     {"four digits", "1985\r"},
                                     {"board of your own", "no\r"},
                                     {"voice phone", "555-555-0123\r"},
                                     {"handle", "Johnny\r"},
                                     {"agree to the rules", "yes\r"}};
constexpr const char* LAST_QUESTION = "like to see";

// One program on the line: the door, the floor, or cat.
class DoorCall {
public:
    // Starts the door on the board: a remote call unless local, then a LOCAL run with the
    // sysop's keys in a file. `wrapper` is a program (its full path first) that runs the door,
    // none when empty. False when the pty or the process cannot be had.
    bool start(const e2e::Board& board, bool local = false, const std::string& keys = "",
               const std::vector<std::string>& wrapper = {})
    {
        if (!local && !open_line()) return false;
        std::vector<std::string> env = board_environment(board, keys);
        if (!local) env.push_back("PC_COM1=" + pty_.slave_name);
        std::vector<std::string> args = wrapper;
        args.insert(args.end(), {door_binary(), "C:\\QUIZZEL.CNF", "C:\\PCB"});
        if (local) args.push_back("LOCAL");
        return start_command(board, args, env, board.drive_c());
    }

    // The caller's line alone: a raw pty whose slave the program is to open (line_name).
    bool open_line() { return pty_.open(false); }
    const std::string& line_name() const { return pty_.slave_name; }

    // The environment of a run on the board (PATH is added at the start): drive C:, no
    // console, the sysop's keys in a file, the clock of the sample calls.
    static std::vector<std::string> board_environment(const e2e::Board& board, const std::string& keys = "")
    {
        std::string key_file = board.work_dir() + "/keys";
        fixtures::write_host_file(key_file, keys);
        return {"PC_DRIVE_C=" + board.drive_c(), "PC_CONSOLE=none", "PC_KEYS=" + key_file,
                "PC_CLOCK=1991-04-01 14:05:00"};
    }

    // Starts a program (args[0]) with that environment in `dir`, its standard error in the
    // board's work directory; the clock of started() runs from the fork.
    bool start_command(const e2e::Board& board, const std::vector<std::string>& args,
                       const std::vector<std::string>& env, const std::string& dir)
    {
        return launch(args, env, dir, board.work_dir() + "/stderr");
    }

    // Starts the floor on the board's sample script, with the caller on the pty.
    bool start_floor(const e2e::Board& board)
    {
        if (!open_line()) return false;
        return launch(
            {floor_binary(), pty_.slave_name, board.host_path("QUIZ\\SAMPLE.QUZ"), board.host_path("QUIZ\\FLOOR.TXT")},
            {}, board.drive_c(), board.work_dir() + "/floor-stderr");
    }

    // Starts cat of a host file with its output on the pty; without a file, cat echoes what
    // arrives on the pty.
    bool start_cat(const std::string& file, const std::string& scratch_dir)
    {
        if (!pty_.open(false)) return false;
        if (file.empty()) return launch({"/bin/cat"}, {}, scratch_dir, "/dev/null", Wiring::BOTH_ON_LINE);
        return launch({"/bin/cat", file}, {}, scratch_dir, "/dev/null", Wiring::OUTPUT_ON_LINE);
    }

    ~DoorCall()
    {
        if (pid_ > 0) {
            kill(pid_, SIGKILL);
            waitpid(pid_, nullptr, 0);
        }
    }

    // Waits until the text has arrived past `from` (an offset in what the caller saw) and
    // answers when it came, or nothing when the door ended or the time ran out first.
    // Each look searches only what is new since the last one (and the text's length before
    // it, for a text that arrived in two reads): the reader keeps up with a fast door, where
    // searching the whole stream again at every read would make it the bottleneck.
    bool wait_for(std::string_view text, std::size_t from = 0, int timeout_ms = 10000)
    {
        auto deadline = Clock::now() + std::chrono::milliseconds(timeout_ms);
        for (;;) {
            if (saw_.find(text, from) != std::string::npos) return true;
            if (saw_.size() >= from + text.size()) from = saw_.size() - text.size() + 1;
            if (!read_some(deadline)) return false;
        }
    }
    // Waits until the caller has seen at least `total` bytes in all.
    bool wait_bytes(std::size_t total, int timeout_ms = 10000)
    {
        auto deadline = Clock::now() + std::chrono::milliseconds(timeout_ms);
        while (saw_.size() < total)
            if (!read_some(deadline)) return false;
        return true;
    }

    // Answers the sample questionnaire up to its last question, which has then been asked.
    // False (said on standard error) when a prompt does not come.
    bool answer_sample(const char* who)
    {
        std::size_t from = 0;
        for (const Answer& a : SAMPLE_ANSWERS) {
            if (!wait_for(a.prompt, from)) {
                std::fprintf(stderr, "%s: no \"%s\"; it sent:\n%s\n", who, a.prompt, saw_.c_str());
                return false;
            }
            from = saw_.size();
            send(a.keys);
        }
        if (wait_for(LAST_QUESTION, from)) return true;
        std::fprintf(stderr, "%s: no \"%s\"; it sent:\n%s\n", who, LAST_QUESTION, saw_.c_str());
        return false;
    }

    void send(std::string_view bytes)
    {
        while (!bytes.empty()) {
            ssize_t n = ::write(pty_.master, bytes.data(), bytes.size());
            if (n < 0) {
                if (errno == EINTR) continue;
                if (errno != EAGAIN) return;
                pollfd p{pty_.master, POLLOUT, 0};
                poll(&p, 1, 50);
                continue;
            }
            bytes.remove_prefix(static_cast<std::size_t>(n));
        }
    }

    // Waits for the program's end (reading the line meanwhile) and gives its exit code, -1
    // when it died or took longer than the time-out (then it is killed).
    int wait_exit(int timeout_ms = 20000)
    {
        auto deadline = Clock::now() + std::chrono::milliseconds(timeout_ms);
        for (;;) {
            int status = 0;
            rusage usage{};
            pid_t done = wait4(pid_, &status, WNOHANG, &usage);
            if (done == pid_) {
                ended_ = Clock::now();
                pid_ = -1;
                max_rss_kb_ = usage.ru_maxrss;
                drain();
                return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
            }
            if (Clock::now() >= deadline) {
                kill(pid_, SIGKILL);
                waitpid(pid_, nullptr, 0);
                pid_ = -1;
                return -1;
            }
            if (pty_.master < 0) {
                usleep(200);
                continue;
            }
            // The line is quiet at the end: poll in short steps so the exit is seen soon.
            pollfd p{pty_.master, POLLIN, 0};
            if (poll(&p, 1, 1) > 0) drain();
        }
    }

    pid_t pid() const { return pid_; }
    const std::string& saw() const { return saw_; }
    Clock::time_point started() const { return started_; }
    Clock::time_point ended() const { return ended_; }
    // When the first byte reached the caller, and when the latest did.
    Clock::time_point first_byte() const { return first_byte_; }
    Clock::time_point last_byte() const { return last_byte_; }
    // The program's peak resident memory (VmHWM) in kilobytes, once it has ended.
    long max_rss_kb() const { return max_rss_kb_; }

private:
    // Where a program's standard input and output go: /dev/null and the error file, or the pty.
    enum class Wiring { OFF_LINE, OUTPUT_ON_LINE, BOTH_ON_LINE };

    // Forks and executes args with exactly env (plus PATH), in dir, standard error to err.
    bool launch(const std::vector<std::string>& args, std::vector<std::string> env, const std::string& dir,
                const std::string& err, Wiring wiring = Wiring::OFF_LINE)
    {
        if (const char* path = getenv("PATH")) env.push_back(std::string("PATH=") + path);
        std::vector<std::string> a = args;
        std::vector<char*> argv, envp;
        for (auto& s : a) argv.push_back(s.data());
        argv.push_back(nullptr);
        for (auto& e : env) envp.push_back(e.data());
        envp.push_back(nullptr);
        int line = pty_.slave;

        started_ = Clock::now();
        pid_ = fork();
        if (pid_ < 0) return false;
        if (pid_ == 0) {
            setsid();
            int in = wiring == Wiring::BOTH_ON_LINE ? line : ::open("/dev/null", O_RDONLY);
            int out = ::open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
            if (in < 0 || out < 0 || dup2(in, 0) < 0 || dup2(wiring == Wiring::OFF_LINE ? out : line, 1) < 0 ||
                dup2(out, 2) < 0)
                _exit(126);
            if (chdir(dir.c_str()) != 0) _exit(126);
            execve(argv[0], argv.data(), envp.data());
            _exit(127);
        }
        return true;
    }

    // One poll and one read; false when the deadline passed or the line is gone. One read, not
    // all there is: a door that writes as fast as the reader reads would otherwise keep it
    // reading to the end of the text, and a wait_for would see its first and last lines at the
    // same moment.
    bool read_some(Clock::time_point deadline)
    {
        int left = static_cast<int>(
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count());
        if (left <= 0 || pty_.master < 0) return false;
        pollfd p{pty_.master, POLLIN, 0};
        int r = poll(&p, 1, left);
        if (r < 0 && errno == EINTR) return true;
        if (r <= 0) return false;
        return read_once() || (p.revents & POLLIN);
    }
    void drain()
    {
        while (read_once()) {
        }
    }
    // One read of what has come, its time noted; false when nothing came.
    bool read_once()
    {
        char buffer[65536];
        for (;;) {
            ssize_t n = ::read(pty_.master, buffer, sizeof buffer);
            if (n > 0) {
                auto now = Clock::now();
                if (saw_.empty()) first_byte_ = now;
                last_byte_ = now;
                saw_.append(buffer, static_cast<std::size_t>(n));
                return true;
            }
            if (n < 0 && errno == EINTR) continue;
            return false;
        }
    }

    fixtures::Pty pty_;  // raw, as the caller's line or cat's output
    pid_t pid_ = -1;
    std::string saw_;
    long max_rss_kb_ = 0;
    Clock::time_point started_, ended_, first_byte_, last_byte_;
};

// cat of a host file into a raw pty: seconds from its start to the arrival of the file's
// last byte at the master, or a negative figure when not all of it came.
inline double cat_seconds(const std::string& file, std::size_t size, const std::string& scratch_dir)
{
    DoorCall cat;
    if (!cat.start_cat(file, scratch_dir)) return -1;
    bool all = cat.wait_bytes(size, 10000);
    auto end = cat.last_byte();
    cat.wait_exit();
    return all ? std::chrono::duration<double>(end - cat.started()).count() : -1;
}

}  // namespace bench
