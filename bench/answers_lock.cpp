// Nodes that finish the questionnaire at the same moment, each appending its record to the one
// answers file (the kit's own path: write_answers reads the script for the question lines and
// appends under the file's lock). The script is long, SCRIPT_KB kilobytes (default 1536) of
// information lines around three questions, so reading it takes a while; a node that held the
// answers file's lock while it read would keep all the others waiting that long each. NODES
// nodes (default 16) start together; the slowest one's time is set against one node's alone,
// measured in the same run: about 1 when only the appending is one at a time, about NODES when
// the reading is too. Every record must be in the file once and whole.
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

#include "app/answers.h"
#include "app/quiz_state.h"
#include "door_line.h"
#include "fixtures/door_machine.h"
#include "fixtures/host_files.h"
#include "kit/door_state.h"
#include "kit/lifecycle/startup.h"
#include "pc/boot.h"

namespace {

std::string script_text(std::size_t size)
{
    std::string s = "Header 1\r\nHeader 2\r\nHeader 3\r\nHeader 4\r\nHeader 5\r\nFirst question?\r\n";
    while (s.size() < size) {
        std::string line = ";Information: the quick brown fox jumps over the lazy dog, again and again";
        line.resize(78, '.');
        s += line + "\r\n";
        if (s.size() > size / 2 && s.find("Second question?") == std::string::npos) s += "Second question?\r\n";
    }
    return s + "Third question?\r\n";
}

// One node: waits for the start, appends its record, and reports its milliseconds on `out`.
[[noreturn]] void node(const std::string& dir, int number, int start_fd, int out_fd)
{
    fixtures::boot_door(dir, {"CFG", "C:\\", "LOCAL"});
    kit_startup();
    door.sys.user_name = BoundedString<30>("NODE " + std::to_string(number));
    quiz.script_file = "C:\\SCRIPT.QUZ";
    quiz.answers_file = "C:\\ANSWERS.TXT";
    quiz.answer_count = 3;
    for (int i = 1; i <= 3; ++i) savestr(quiz.answer_store[i], BoundedString<128>("answer " + std::to_string(i)));
    char go = 0;
    if (read(start_fd, &go, 1) != 0) _exit(2);
    auto begin = bench::Clock::now();
    write_answers();
    double ms = bench::ms_between(begin, bench::Clock::now());
    if (write(out_fd, &ms, sizeof ms) != sizeof ms) _exit(3);
    _exit(0);
}

// Starts `nodes` nodes together; the slowest one's milliseconds, or a negative figure.
double run_together(const std::string& dir, int first_number, int nodes)
{
    int start[2], results[2];
    if (pipe(start) != 0 || pipe(results) != 0) return -1;
    for (int n = 0; n < nodes; ++n) {
        pid_t pid = fork();
        if (pid < 0) return -1;
        if (pid == 0) {
            close(start[1]);
            close(results[0]);
            node(dir, first_number + n, start[0], results[1]);
        }
    }
    close(start[0]);
    close(results[1]);
    close(start[1]);  // everyone goes
    double slowest = 0;
    int reported = 0;
    double ms = 0;
    while (read(results[0], &ms, sizeof ms) == sizeof ms) {
        slowest = std::max(slowest, ms);
        ++reported;
    }
    close(results[0]);
    int failed = 0;
    for (int n = 0; n < nodes; ++n) {
        int status = 0;
        if (wait(&status) < 0 || !WIFEXITED(status) || WEXITSTATUS(status) != 0) ++failed;
    }
    return failed == 0 && reported == nodes ? slowest : -1;
}

// Every node's record once, whole: its From line followed by the three questions and answers.
bool records_whole(const std::string& text, int first_number, int nodes)
{
    for (int n = first_number; n < first_number + nodes; ++n) {
        std::string from = "From: NODE " + std::to_string(n) + ",";
        std::size_t at = text.find(from);
        if (at == std::string::npos || text.find(from, at + 1) != std::string::npos) return false;
        std::size_t body = text.find("\r\n", at) + 2;
        std::string expected = "Q: First question?\r\nA: answer 1\r\nQ: Second question?\r\nA: answer 2\r\n"
                               "Q: Third question?\r\nA: answer 3\r\n";
        if (text.compare(body, expected.size(), expected) != 0) return false;
    }
    return true;
}

}  // namespace

int main()
{
    bench::print_in_process_build("answers_lock");
    int nodes = bench::setting("NODES", 16);
    std::size_t size = static_cast<std::size_t>(bench::setting("SCRIPT_KB", 1536)) * 1024;
    fixtures::TempDrive drive("answers-lock");
    const std::string& dir = drive.dir();
    drive.write_host_file("SCRIPT.QUZ", script_text(size));

    double alone = run_together(dir, 1, 1);
    double together = run_together(dir, 2, nodes);
    bool whole = records_whole(drive.read_host_file("ANSWERS.TXT"), 1, nodes + 1);
    if (alone < 0 || together < 0) {
        std::fprintf(stderr, "answers_lock: a node failed\n");
        return 1;
    }
    std::printf("answers_lock: %d nodes appending at once with a %zu-byte script: slowest node %.1f ms, one node alone "
                "%.1f ms; slowest/alone %.2f (about %d if the lock were held while the script is read); records %s\n",
                nodes, size, together, alone, together / alone, nodes, whole ? "all whole" : "LOST OR TORN");
    return whole ? 0 : 1;
}
