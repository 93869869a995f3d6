// Many nodes appending at once: NODES processes (default 32), each a node of its own, log
// LINES lines each (default 1000) to one caller log through the kit's own path (log_line: the
// text-file driver opens, appends over the end and closes for every line, as on a network
// drive shared by every node). The reference, in the same run: the same processes appending
// the same lines with a plain open(O_APPEND), write and close each, the least a program that
// keeps no file open can do. Lines per second over all nodes for both, their ratio, and a
// check that every line is there exactly once, whole, and no other bytes.
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <set>
#include <string>

#include "door_line.h"
#include "fixtures/door_machine.h"
#include "fixtures/host_files.h"
#include "kit/bbs/caller_log.h"
#include "kit/door_state.h"
#include "kit/util/heap_string.h"

namespace {

constexpr std::size_t LOG_RECORD = 64;  // the caller log's line: 62 characters and CR LF

std::string line_text(int node, int n)
{
    char text[64];
    std::snprintf(text, sizeof text, "Node %02d line %05d", node, n);
    return text;
}

std::string record(int node, int n) { return fixtures::caller_log_line(line_text(node, n)); }

[[noreturn]] void kit_node(const std::string& dir, int number, int lines)
{
    fixtures::boot_door(dir);
    savestr(door.config.caller_log_path, "C:\\CALLER");
    for (int i = 1; i <= lines; ++i) log_line(BoundedString<255>(line_text(number, i)));
    _exit(0);
}

[[noreturn]] void floor_node(const std::string& dir, int number, int lines)
{
    std::string path = dir + "/CALLER";
    for (int i = 1; i <= lines; ++i) {
        std::string r = record(number, i);
        int fd = ::open(path.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0644);
        if (fd < 0 || ::write(fd, r.data(), r.size()) != static_cast<ssize_t>(r.size())) _exit(1);
        ::close(fd);
    }
    _exit(0);
}

struct Outcome {
    double seconds = 0;
    int failed = 0;
    std::size_t whole = 0, torn = 0, size = 0;
};

// Every node's lines once, whole, and nothing else.
void check_log(const std::string& path, int nodes, int lines, Outcome& o)
{
    std::string log = fixtures::read_host_file(path);
    std::set<std::string> expected;
    for (int n = 1; n <= nodes; ++n)
        for (int i = 1; i <= lines; ++i) expected.insert(record(n, i));
    for (std::size_t at = 0; at + LOG_RECORD <= log.size(); at += LOG_RECORD) {
        auto it = expected.find(log.substr(at, LOG_RECORD));
        if (it == expected.end()) {
            // Not one of the lines, or one already seen.
            ++o.torn;
            continue;
        }
        expected.erase(it);
        ++o.whole;
    }
    if (log.size() % LOG_RECORD != 0) ++o.torn;
    o.size = log.size();
}

Outcome run_nodes(bool floor, int nodes, int lines)
{
    Outcome o;
    fixtures::TempDrive drive("append_nodes");
    const std::string& dir = drive.dir();
    auto start = bench::Clock::now();
    for (int n = 1; n <= nodes; ++n) {
        pid_t pid = fork();
        if (pid < 0) {
            ++o.failed;
            continue;
        }
        if (pid == 0) {
            if (floor) floor_node(dir, n, lines);
            kit_node(dir, n, lines);
        }
    }
    for (int n = 0; n < nodes - o.failed; ++n) {
        int status = 0;
        if (wait(&status) < 0 || !WIFEXITED(status) || WEXITSTATUS(status) != 0) ++o.failed;
    }
    o.seconds = std::chrono::duration<double>(bench::Clock::now() - start).count();
    check_log(drive.host_path("CALLER"), nodes, lines, o);
    return o;
}

bool report(const char* who, const Outcome& o, std::size_t total)
{
    std::printf("append_nodes: %s: %.0f lines/s (%.2f s); %zu of %zu lines whole, %zu lost, %zu torn or extra, "
                "%d nodes failed\n",
                who, static_cast<double>(total) / o.seconds, o.seconds, o.whole, total, total - o.whole, o.torn,
                o.failed);
    return o.failed == 0 && o.whole == total && o.torn == 0 && o.size == total * LOG_RECORD;
}

}  // namespace

int main()
{
    bench::print_in_process_build("append_nodes");
    int nodes = bench::setting("NODES", 32);
    int lines = bench::setting("LINES", 1000);
    std::size_t total = static_cast<std::size_t>(nodes) * static_cast<std::size_t>(lines);
    Outcome kit = run_nodes(false, nodes, lines);
    Outcome floor = run_nodes(true, nodes, lines);
    bool good = report("the kit's log_line", kit, total);
    good = report("plain open, write, close (reference)", floor, total) && good;
    std::printf("append_nodes: %d nodes x %d lines to one caller log: rate kit/reference %.2f\n", nodes, lines,
                floor.seconds / kit.seconds);
    return good ? 0 : 1;
}
