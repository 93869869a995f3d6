// build/dial, as `make call` runs it: a person at a terminal (here a pty the test types into)
// is the remote caller of the door on a board from make_board, sees the door's PC characters
// in UTF-8, and hangs up with Ctrl-].
#include <gtest/gtest.h>

#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <string>
#include <vector>

#include "fixtures/e2e_run.h"
#include "fixtures/pty.h"

namespace {

// A program started on the pty's slave as its terminal; the test reads the screen and types.
class AtTerminal {
public:
    explicit AtTerminal(const std::vector<std::string>& args, const std::vector<std::string>& env,
                        const std::string& cwd)
    {
        if (!pty_.open(true)) return;
        pid_ = fork();
        if (pid_ != 0) return;
        setsid();
        for (int fd = 0; fd <= 2; ++fd) dup2(pty_.slave, fd);
        if (chdir(cwd.c_str()) != 0) _exit(126);
        std::vector<std::string> a = args, e = env;
        std::vector<char*> argv, envp;
        for (auto& s : a) argv.push_back(s.data());
        argv.push_back(nullptr);
        for (auto& s : e) envp.push_back(s.data());
        envp.push_back(nullptr);
        execve(argv[0], argv.data(), envp.data());
        _exit(127);
    }
    ~AtTerminal()
    {
        if (pid_ > 0 && !ended_) {
            kill(pid_, SIGKILL);
            waitpid(pid_, nullptr, 0);
        }
    }
    // Reads until `text` has appeared after `from`, or the program ended, or 20 seconds passed.
    bool wait_for(const std::string& text, std::size_t from = 0)
    {
        auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (screen_.find(text, from) == std::string::npos) {
            if (std::chrono::steady_clock::now() > deadline || !pump()) return false;
        }
        return true;
    }
    void type(const std::string& keys) { (void)!::write(pty_.master, keys.data(), keys.size()); }
    // Waits for the program's end; its exit code, or -1.
    int exit_code()
    {
        auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        while (!ended_ && std::chrono::steady_clock::now() < deadline) pump();
        return ended_ && WIFEXITED(status_) ? WEXITSTATUS(status_) : -1;
    }
    const std::string& screen() const { return screen_; }

private:
    bool pump()
    {
        pollfd p{pty_.master, POLLIN, 20};
        poll(&p, 1, 20);
        char buffer[4096];
        ssize_t n;
        while ((n = ::read(pty_.master, buffer, sizeof buffer)) > 0)
            screen_.append(buffer, static_cast<std::size_t>(n));
        if (!ended_ && waitpid(pid_, &status_, WNOHANG) == pid_) ended_ = true;
        return !ended_;
    }
    fixtures::Pty pty_;
    pid_t pid_ = -1;
    int status_ = 0;
    bool ended_ = false;
    std::string screen_;
};

TEST(Dial, APersonAtATerminalCallsTheDoorAndHangsUp)
{
    e2e::Board board;
    board.copy_example();
    std::string make_board = std::string(QUIZZEL_BUILD_DIR) + "/make_board --dir '" + board.drive_c() +
                             "' --sys-only --caller 2 --connect 38400 --graphics Y";
    ASSERT_EQ(std::system(make_board.c_str()), 0);
    const std::string path = getenv("PATH") ? getenv("PATH") : "/usr/bin:/bin";
    AtTerminal person({std::string(QUIZZEL_BUILD_DIR) + "/dial", "--", QUIZZEL_BIN, "C:\\QUIZZEL.CNF", "C:\\PCB"},
                      {"PATH=" + path, "PC_DRIVE_C=" + board.drive_c(), "PC_CONSOLE=none"}, board.drive_c());

    ASSERT_TRUE(person.wait_for("Complete the script questionnaire")) << person.screen();
    EXPECT_NE(person.screen().find("Welcome to the "), std::string::npos);
    person.type("y\r");
    // The line-drawing characters of the script arrive as this terminal's UTF-8.
    ASSERT_TRUE(person.wait_for("\u2500\u2500 About your system \u2500\u2500")) << person.screen();
    ASSERT_TRUE(person.wait_for("faster than 2400")) << person.screen();
    person.type("\x1d");  // Ctrl-]
    EXPECT_TRUE(person.wait_for("[dial: hung up]")) << person.screen();
    EXPECT_EQ(person.exit_code(), 0) << person.screen();  // the door logged the caller off
    EXPECT_NE(board.read_host_file("PCB\\CALLER").find("      Carrier Lost ..."), std::string::npos)
        << board.read_host_file("PCB\\CALLER");
    EXPECT_FALSE(board.host_file_exists("QUIZ\\ANSWERS.TXT"));
}

}  // namespace
