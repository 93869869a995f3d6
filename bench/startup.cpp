// Start-up of the real door against the floor in the same run: from fork to the first byte on
// the caller's line and to the consent question, for a remote call whose caller answers No at
// once; then the door's exit after No, a LOCAL run's exit, and a whole call (every question
// answered as soon as it is asked, to the exit: the answers record, the caller log and, for the
// door, USERS and PCBOARD.SYS written). Door and floor take turns, RUNS times each (default
// 20), each on a fresh copy of the sample board; medians.
#include <cstdio>
#include <vector>

#include "door_line.h"

namespace {

constexpr const char* CONSENT = "Complete the script questionnaire";

struct Times {
    std::vector<double> first, prompt, exit;
};

bool remote_run(bool floor, Times& t)
{
    e2e::Board board;
    bench::remote_board(board);
    bench::DoorCall call;
    if (!(floor ? call.start_floor(board) : call.start(board))) {
        std::fprintf(stderr, "startup: cannot start %s\n", floor ? "the floor" : bench::door_binary().c_str());
        return false;
    }
    if (!call.wait_for(CONSENT)) {
        std::fprintf(stderr, "startup: no consent question; it sent:\n%s\n", call.saw().c_str());
        return false;
    }
    auto asked = bench::Clock::now();
    call.send("N\r");
    int rc = call.wait_exit();
    if (rc != 0) {
        std::fprintf(stderr, "startup: %s ended with %d\n", floor ? "the floor" : "the door", rc);
        return false;
    }
    t.first.push_back(bench::ms_between(call.started(), call.first_byte()));
    t.prompt.push_back(bench::ms_between(call.started(), asked));
    t.exit.push_back(bench::ms_between(call.started(), call.ended()));
    return true;
}

// From fork to exit for a caller who answers every question at once.
bool whole_call(bool floor, std::vector<double>& exit)
{
    e2e::Board board;
    bench::remote_board(board);
    bench::DoorCall call;
    if (!(floor ? call.start_floor(board) : call.start(board))) return false;
    if (!call.answer_sample("startup")) return false;
    call.send("More doors\r");
    int rc = call.wait_exit();
    if (rc != 0) {
        std::fprintf(stderr, "startup: a whole call on %s ended with %d\n", floor ? "the floor" : "the door", rc);
        return false;
    }
    exit.push_back(bench::ms_between(call.started(), call.ended()));
    return true;
}

}  // namespace

int main()
{
    bench::print_build("startup");
    int n = bench::runs();
    Times door, floor;
    std::vector<double> local_exit;
    for (int i = 0; i < n; ++i)
        if (!remote_run(false, door) || !remote_run(true, floor)) return 1;
    for (int i = 0; i < n; ++i) {
        e2e::Board board;
        board.copy_example();
        bench::DoorCall call;
        if (!call.start(board, true, "N\r")) return 1;
        int rc = call.wait_exit();
        if (rc != 0) {
            std::fprintf(stderr, "startup: LOCAL run ended with %d\n", rc);
            return 1;
        }
        local_exit.push_back(bench::ms_between(call.started(), call.ended()));
    }
    std::vector<double> door_call, floor_call;
    for (int i = 0; i < n; ++i)
        if (!whole_call(false, door_call) || !whole_call(true, floor_call)) return 1;
    double door_first = bench::percentile(door.first, 50), floor_first = bench::percentile(floor.first, 50);
    std::printf("startup: first byte at the caller: door %.2f ms, floor %.2f ms; door - floor %+.2f ms "
                "(target within 1 ms; medians of %d runs each)\n",
                door_first, floor_first, door_first - floor_first, n);
    std::printf("startup: consent question: door %.2f ms, floor %.2f ms; exit after No: door %.2f ms, floor %.2f ms; "
                "LOCAL run with keys N Enter: exit %.2f ms\n",
                bench::percentile(door.prompt, 50), bench::percentile(floor.prompt, 50),
                bench::percentile(door.exit, 50), bench::percentile(floor.exit, 50), bench::percentile(local_exit, 50));
    double door_whole = bench::percentile(door_call, 50), floor_whole = bench::percentile(floor_call, 50);
    std::printf("startup: whole call, every question answered at once: door %.2f ms, floor %.2f ms; "
                "door - floor %+.2f ms\n",
                door_whole, floor_whole, door_whole - floor_whole);
    return 0;
}
