// The log of calls: one line a call with everything known of it, texts from outside kept to
// one line, and appends from many nodes at once that stay whole lines.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>

#include "fixtures/host_files.h"
#include "launcher/call_log.h"

namespace {

using launcher::CallFacts;
using launcher::CallOutcome;

// A fixed moment: the line's date and time are local time, so the test takes them as made.
const std::time_t WHEN = 1'800'000'000;

TEST(CallLog, TheCallsLineSaysWhatIsKnown)
{
    const std::string at = launcher::log_time(WHEN) + " ";
    ASSERT_EQ(at.size(), 20u);
    struct Case {
        CallFacts facts;
        CallOutcome outcome;
        std::string line;
    };
    const Case cases[] = {
        {{3, 42, "JOHN SMITH", "DOOR.SYS", "stdio"},
         {"completed", 10, 20, "handed back to /bbs/node3/DOOR.SYS", "on_raise done", 73, 0},
         "node 3: call of user 42 \"JOHN SMITH\", DOOR.SYS, line stdio: completed; level 10 -> 20, handed back to "
         "/bbs/node3/DOOR.SYS; on_raise done; 73 s, exit 0\n"},
        {{1, 7, "ANN", "DOOR32.SYS", "fd:5,telnet"},
         {"carrier lost", 10, 10, "", "", 12, 0},
         "node 1: call of user 7 \"ANN\", DOOR32.SYS, line fd:5,telnet: carrier lost; level 10; 12 s, exit 0\n"},
        {{},
         {"refused: /etc/quizzel-door.conf: no such file", -1, -1, "", "", 0, 78},
         "node ?: call: refused: /etc/quizzel-door.conf: no such file; 0 s, exit 78\n"},
        // A name or a message that tries to begin a line of its own stays in this one.
        {{2, 5, "EVE\n2030-01-01 00:00:00 node 2: call", "", ""},
         {"fatal: a\rb", -1, -1, "", "", 1, 99},
         "node 2: call of user 5 \"EVE 2030-01-01 00:00:00 node 2: call\": fatal: a b; 1 s, exit 99\n"},
    };
    for (const Case& c : cases) EXPECT_EQ(launcher::call_line(WHEN, c.facts, c.outcome), at + c.line);
    EXPECT_EQ(launcher::detail_line(WHEN, 4, " DOS error [x]\x1b"), at + "node 4:  DOS error [x] \n");
}

class LogFile : public ::testing::Test {
protected:
    fixtures::TempDrive temp{"call-log"};
    std::string path{temp.dir() + "/nodes/quizzel-door.log"};
};

TEST_F(LogFile, AppendsAfterATornLineAndKeepsToWhatIsSafe)
{
    EXPECT_EQ(launcher::append_to_log(path, "one\n"), "") << "the nodes directory made for it";
    fixtures::write_host_file(path, fixtures::read_host_file(path) + "torn");
    EXPECT_EQ(launcher::append_to_log(path, "two\nthree\n"), "");
    EXPECT_EQ(fixtures::read_host_file(path), "one\ntorn\ntwo\nthree\n");

    std::string fifo = temp.dir() + "/fifo.log";
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    EXPECT_EQ(launcher::append_to_log(fifo, std::string(200000, 'x')), fifo + ": not a regular file");

    std::string link = temp.dir() + "/link.log";
    ASSERT_EQ(symlink(path.c_str(), link.c_str()), 0);
    EXPECT_EQ(launcher::append_to_log(link, "x\n"),
              link + ": a symbolic link, which the log of calls is never written through");

    std::string deeper = temp.dir() + "/no/such/quizzel-door.log";
    EXPECT_EQ(launcher::append_to_log(deeper, "x\n"), deeper + ": No such file or directory");
    EXPECT_FALSE(fixtures::host_file_exists(temp.dir() + "/no"));
}

TEST_F(LogFile, ManyNodesAtOnceKeepWholeLines)
{
    constexpr int NODES = 8;
    constexpr int CALLS = 40;
    for (int node = 0; node < NODES; ++node) {
        if (fork() == 0) {
            // Lines longer than a pipe's atomic write, so that only the lock keeps them apart.
            std::string line = "node " + std::to_string(node) + " " + std::string(6000, static_cast<char>('a' + node)) +
                               "\n";
            for (int i = 0; i < CALLS; ++i)
                if (!launcher::append_to_log(path, line + line).empty()) _exit(1);
            _exit(0);
        }
    }
    for (int node = 0; node < NODES; ++node) {
        int status = 0;
        wait(&status);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    }
    std::string log = fixtures::read_host_file(path);
    int lines = 0;
    for (std::size_t at = 0; at < log.size(); ++lines) {
        std::size_t end = log.find('\n', at);
        ASSERT_NE(end, std::string::npos);
        std::string line = log.substr(at, end - at);
        char mark = static_cast<char>('a' + (line[5] - '0'));
        EXPECT_EQ(line, "node " + std::string(1, line[5]) + " " + std::string(6000, mark)) << "a line mixed at " << at;
        at = end + 1;
    }
    EXPECT_EQ(lines, NODES * CALLS * 2);
}

}  // namespace
