// Many nodes appending at once: NODES processes (default 32), each a node of its own, log
// LINES lines each (default 1000) to one caller log through the kit's own path (log_line: the
// text-file driver opens, appends over the end and closes for every line, as on a network
// drive shared by every node). Lines per second over all nodes, and a check that every line
// is there exactly once, whole, and no other bytes.
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <set>
#include <string>

#include "fixtures/door_machine.h"
#include "fixtures/host_files.h"
#include "kit/bbs/caller_log.h"
#include "kit/door_state.h"
#include "kit/util/heap_string.h"
#include "pc/boot.h"

namespace {

int setting(const char* name, int fallback)
{
    const char* env = getenv(name);
    int n = env ? std::atoi(env) : fallback;
    return n > 0 ? n : fallback;
}

std::string line_text(int node, int n)
{
    char text[64];
    std::snprintf(text, sizeof text, "Node %02d line %05d", node, n);
    return text;
}

[[noreturn]] void node(const std::string& dir, int number, int lines)
{
    fixtures::boot_door(dir);
    savestr(door.config.caller_log_path, "C:\\CALLER");
    for (int i = 1; i <= lines; ++i) log_line(BoundedString<255>(line_text(number, i)));
    _exit(0);
}

}  // namespace

int main()
{
    int nodes = setting("NODES", 32);
    int lines = setting("LINES", 1000);
    fixtures::TempDrive drive("append_nodes");
    const std::string& dir = drive.dir();

    auto start = std::chrono::steady_clock::now();
    for (int n = 1; n <= nodes; ++n) {
        pid_t pid = fork();
        if (pid < 0) return 1;
        if (pid == 0) node(dir, n, lines);
    }
    int failed = 0;
    for (int n = 0; n < nodes; ++n) {
        int status = 0;
        if (wait(&status) < 0 || !WIFEXITED(status) || WEXITSTATUS(status) != 0) ++failed;
    }
    double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();

    std::string log = drive.read_host_file("CALLER");
    std::set<std::string> expected;
    for (int n = 1; n <= nodes; ++n)
        for (int i = 1; i <= lines; ++i) {
            std::string t = line_text(n, i);
            expected.insert(fixtures::caller_log_line(t));
        }
    std::size_t whole = 0, torn = 0;
    for (std::size_t at = 0; at + 64 <= log.size(); at += 64) {
        auto it = expected.find(log.substr(at, 64));
        if (it == expected.end()) {
            // Not one of the lines, or one already seen.
            ++torn;
            continue;
        }
        expected.erase(it);
        ++whole;
    }
    std::size_t total = static_cast<std::size_t>(nodes) * static_cast<std::size_t>(lines);
    if (log.size() % 64 != 0) ++torn;

    bool good = failed == 0 && whole == total && torn == 0 && log.size() == total * 64;
    std::printf("append_nodes: %d nodes x %d lines to one caller log: %.0f lines/s (%.2f s); %zu of %zu lines whole, "
                "%zu lost, %zu torn or extra, %d nodes failed\n",
                nodes, lines, static_cast<double>(total) / seconds, seconds, whole, total, total - whole, torn, failed);
    return good ? 0 : 1;
}
