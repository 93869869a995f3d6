// A remote call for the whole-process benchmarks: the real door on a fresh copy of the sample
// board, the caller's line a raw pty on COM1, the caller at the master end. Unlike the test
// harness, which polls every 20 ms, this one blocks in poll() on the master, so the moment a
// byte arrives is the moment it is seen, and the benchmark can time what the door does.
//
// The door is QUIZZEL_BIN from the environment when set, else the build's own build/quizzel.
#pragma once

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "fixtures/e2e_run.h"
#include "fixtures/pty.h"
#include "board_files/small_board.h"

namespace bench {

using Clock = std::chrono::steady_clock;

inline double ms_between(Clock::time_point a, Clock::time_point b)
{
    return std::chrono::duration<double, std::milli>(b - a).count();
}

inline std::string door_binary()
{
    const char* env = getenv("QUIZZEL_BIN");
    return env && *env ? std::string(env) : std::string(QUIZZEL_BIN);
}

// How many runs a whole-process benchmark takes: RUNS from the environment, default 20.
inline int runs()
{
    const char* env = getenv("RUNS");
    int n = env ? std::atoi(env) : 20;
    return n > 0 ? n : 20;
}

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
    board_files::PcboardSysImage image = board_files::SmallBoard{}.caller(2);
    image.connect_speed = "38400";
    image.graphics_mode = 'N';
    image.logon_minute = 14 * 60;
    image.logon_time = "14:00";
    board.write("PCB\\PCBOARD.SYS", image.bytes());
}

class DoorCall {
public:
    // Starts the door on the board: a remote call unless local, then a LOCAL run with the
    // sysop's keys in a file. False when the pty or the process cannot be had.
    bool start(const e2e::Board& board, bool local = false, const std::string& keys = "")
    {
        if (!local && !open_line()) return false;
        std::vector<std::string> env = board_environment(board, keys);
        if (!local) env.push_back("PC_COM1=" + slave_name_);
        std::vector<std::string> args{door_binary(), "C:\\QUIZZEL.CNF", "C:\\PCB"};
        if (local) args.push_back("LOCAL");
        return start_command(board, args, env, board.drive_c());
    }

    // The caller's line alone: a raw pty whose slave the program is to open (line_name).
    bool open_line()
    {
        // Held open, as a BBS holds its line, so the master never reads EIO between the
        // door's closing and reopening the line.
        if (!pty_.open(false)) return false;
        master_ = pty_.master;
        slave_name_ = pty_.slave_name;
        return true;
    }
    const std::string& line_name() const { return slave_name_; }

    // The environment of a run on the board: PATH, drive C:, no console, the sysop's keys in
    // a file, the clock of the sample calls.
    static std::vector<std::string> board_environment(const e2e::Board& board, const std::string& keys = "")
    {
        std::string key_file = board.work_dir() + "/keys";
        if (FILE* f = std::fopen(key_file.c_str(), "wb")) {
            std::fwrite(keys.data(), 1, keys.size(), f);
            std::fclose(f);
        }
        std::vector<std::string> env;
        if (const char* path = getenv("PATH")) env.push_back(std::string("PATH=") + path);
        env.push_back("PC_DRIVE_C=" + board.drive_c());
        env.push_back("PC_CONSOLE=none");
        env.push_back("PC_KEYS=" + key_file);
        env.push_back("PC_CLOCK=1991-04-01 14:05:00");
        return env;
    }

    // Starts a program (args[0]) with that environment in `dir`; the clock of started() runs
    // from the fork.
    bool start_command(const e2e::Board& board, std::vector<std::string> args, std::vector<std::string> env,
                       const std::string& dir)
    {
        std::vector<char*> argv, envp;
        for (auto& a : args) argv.push_back(a.data());
        argv.push_back(nullptr);
        for (auto& e : env) envp.push_back(e.data());
        envp.push_back(nullptr);
        std::string err = board.work_dir() + "/stderr";

        started_ = Clock::now();
        pid_ = fork();
        if (pid_ < 0) return false;
        if (pid_ == 0) {
            setsid();
            int in = ::open("/dev/null", O_RDONLY);
            int out = ::open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
            if (in < 0 || out < 0 || dup2(in, 0) < 0 || dup2(out, 1) < 0 || dup2(out, 2) < 0) _exit(126);
            if (chdir(dir.c_str()) != 0) _exit(126);
            execve(argv[0], argv.data(), envp.data());
            _exit(127);
        }
        return true;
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
    bool wait_for(std::string_view text, std::size_t from = 0, int timeout_ms = 10000)
    {
        auto deadline = Clock::now() + std::chrono::milliseconds(timeout_ms);
        for (;;) {
            if (saw_.find(text, from) != std::string::npos) return true;
            if (!read_some(deadline)) return false;
        }
    }
    // Waits for at least n more bytes than the caller has seen so far.
    bool wait_bytes(std::size_t total, int timeout_ms = 10000)
    {
        auto deadline = Clock::now() + std::chrono::milliseconds(timeout_ms);
        while (saw_.size() < total)
            if (!read_some(deadline)) return false;
        return true;
    }

    void send(std::string_view bytes)
    {
        while (!bytes.empty()) {
            ssize_t n = ::write(master_, bytes.data(), bytes.size());
            if (n < 0) {
                if (errno == EINTR) continue;
                if (errno != EAGAIN) return;
                pollfd p{master_, POLLOUT, 0};
                poll(&p, 1, 50);
                continue;
            }
            bytes.remove_prefix(static_cast<std::size_t>(n));
        }
    }

    // Waits for the door's end (reading the line meanwhile) and gives its exit code, -1 when
    // it died or took longer than the time-out (then it is killed).
    int wait_exit(int timeout_ms = 20000)
    {
        auto deadline = Clock::now() + std::chrono::milliseconds(timeout_ms);
        for (;;) {
            int status = 0;
            pid_t done = waitpid(pid_, &status, WNOHANG);
            if (done == pid_) {
                ended_ = Clock::now();
                pid_ = -1;
                drain();
                return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
            }
            if (Clock::now() >= deadline) {
                kill(pid_, SIGKILL);
                waitpid(pid_, nullptr, 0);
                pid_ = -1;
                return -1;
            }
            if (master_ < 0) {
                usleep(200);
                continue;
            }
            // The line is quiet at the end: poll in short steps so the exit is seen soon.
            pollfd p{master_, POLLIN, 0};
            if (poll(&p, 1, 1) > 0) drain();
        }
    }

    const std::string& saw() const { return saw_; }
    Clock::time_point started() const { return started_; }
    Clock::time_point ended() const { return ended_; }
    // When the first byte reached the caller, and when the latest did.
    Clock::time_point first_byte() const { return first_byte_; }
    Clock::time_point last_byte() const { return last_byte_; }

private:
    // One poll and read; false when the deadline passed or the line is gone.
    bool read_some(Clock::time_point deadline)
    {
        int left = static_cast<int>(std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count());
        if (left <= 0 || master_ < 0) return false;
        pollfd p{master_, POLLIN, 0};
        int r = poll(&p, 1, left);
        if (r < 0 && errno == EINTR) return true;
        if (r <= 0) return false;
        return drain() || (p.revents & POLLIN);
    }
    bool drain()
    {
        char buffer[65536];
        bool any = false;
        for (;;) {
            ssize_t n = ::read(master_, buffer, sizeof buffer);
            if (n > 0) {
                auto now = Clock::now();
                if (saw_.empty()) first_byte_ = now;
                last_byte_ = now;
                saw_.append(buffer, static_cast<std::size_t>(n));
                any = true;
                continue;
            }
            if (n < 0 && errno == EINTR) continue;
            return any;
        }
    }

    fixtures::Pty pty_;
    int master_ = -1;  // pty_'s
    std::string slave_name_;
    pid_t pid_ = -1;
    std::string saw_;
    Clock::time_point started_, ended_, first_byte_, last_byte_;
};

}  // namespace bench
