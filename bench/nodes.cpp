// Many nodes at once: NODES remote calls (default 250) let go together, each a door on a board of
// its own with a caller on a pty who completes the sample questionnaire; then the same with the
// floor, in the same run. For each: the calls lost (a prompt that never came, an exit other than
// 0) and the peak memory of the nodes together, the sum of every one's VmHWM. Each call is
// driven by a process of its own, which makes its board, waits for the start and reports its
// program's peak memory (or -1) on a pipe.
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <vector>

#include "door_line.h"

namespace {

struct Nodes {
    int lost = 0;
    long peak_kb = 0;  // the sum over the nodes
};

// One node's call, in the driving process: its program's peak memory, or -1. It says on
// `ready` when its board is made and starts at the byte on `go`.
long node_call(bool floor, int ready, int go)
{
    e2e::Board board;
    bench::remote_board(board);
    char start = 'r';
    bool said = write(ready, &start, 1) == 1;
    close(ready);  // the start waits for every driver's word or end
    if (!said || read(go, &start, 1) != 1) return -1;
    bench::DoorCall call;
    if (!(floor ? call.start_floor(board) : call.start(board))) return -1;
    if (!call.answer_sample("nodes")) return -1;
    call.send("More doors\r");
    return call.wait_exit(60000) == 0 ? call.max_rss_kb() : -1;
}

Nodes run_nodes(bool floor, int count)
{
    int ready[2], go[2], results[2];
    if (pipe(ready) != 0 || pipe(go) != 0 || pipe(results) != 0) return {count, 0};
    std::vector<pid_t> drivers;
    for (int i = 0; i < count; ++i) {
        pid_t pid = fork();
        if (pid == 0) {
            close(ready[0]);
            close(go[1]);
            close(results[0]);
            long kb = node_call(floor, ready[1], go[0]);
            ssize_t written = write(results[1], &kb, sizeof kb);
            _exit(written == sizeof kb ? 0 : 1);
        }
        if (pid > 0) drivers.push_back(pid);
    }
    close(ready[1]);
    close(go[0]);
    close(results[1]);
    // Once every driver has its board made (or has ended), they start together.
    char byte = 0;
    while (read(ready[0], &byte, 1) == 1) {
    }
    close(ready[0]);
    std::vector<char> starts(drivers.size(), 'g');
    if (!starts.empty() && write(go[1], starts.data(), starts.size()) < 0) std::perror("nodes: start");
    close(go[1]);
    Nodes n;
    n.lost = count - static_cast<int>(drivers.size());
    long kb = 0;
    int reported = 0;
    while (read(results[0], &kb, sizeof kb) == sizeof kb) {
        ++reported;
        if (kb < 0) ++n.lost;
        else n.peak_kb += kb;
    }
    n.lost += static_cast<int>(drivers.size()) - reported;
    close(results[0]);
    for (pid_t pid : drivers) waitpid(pid, nullptr, 0);
    return n;
}

}  // namespace

int main()
{
    bench::print_build("nodes");
    int count = bench::setting("NODES", 250);
    Nodes door = run_nodes(false, count);
    Nodes floor = run_nodes(true, count);
    std::printf("nodes: %d remote calls at once: door %d lost, %.1f MB peak in all; floor %d lost, %.1f MB; "
                "door/floor %.2f\n",
                count, door.lost, static_cast<double>(door.peak_kb) / 1024, floor.lost,
                static_cast<double>(floor.peak_kb) / 1024,
                floor.peak_kb ? static_cast<double>(door.peak_kb) / static_cast<double>(floor.peak_kb) : 0.0);
    return door.lost == 0 && floor.lost == 0 ? 0 : 1;
}
