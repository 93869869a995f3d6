// Peak resident memory (VmHWM) of a whole remote call against the floor's and cat's in the
// same run: the caller completes the sample questionnaire (consent and every answer), the
// record is written and the program ends. cat copies the sample script into the same kind of
// pty, the least a program on such a line can use. Largest of RUNS runs each (default 5).
#include <cstdio>

#include "door_line.h"

namespace {

long whole_call(bool floor)
{
    e2e::Board board;
    bench::remote_board(board);
    bench::DoorCall call;
    if (!(floor ? call.start_floor(board) : call.start(board))) return -1;
    if (!call.answer_sample("memory")) return -1;
    call.send("More doors\r");
    int rc = call.wait_exit();
    if (rc != 0) {
        std::fprintf(stderr, "memory: %s ended with %d\n", floor ? "the floor" : "the door", rc);
        return -1;
    }
    return call.max_rss_kb();
}

long cat_call()
{
    e2e::Board board;
    board.copy_example();
    std::string script = board.host_path("QUIZ\\SAMPLE.QUZ");
    bench::DoorCall cat;
    if (!cat.start_cat(script, board.work_dir())) return -1;
    cat.wait_bytes(board.read_host_file("QUIZ\\SAMPLE.QUZ").size());
    return cat.wait_exit() == 0 ? cat.max_rss_kb() : -1;
}

}  // namespace

int main()
{
    bench::print_build("memory");
    int n = bench::setting("RUNS", 5);
    long door = 0, floor = 0, cat = 0;
    for (int i = 0; i < n; ++i) {
        long d = whole_call(false), f = whole_call(true), c = cat_call();
        if (d < 0 || f < 0 || c < 0) return 1;
        door = std::max(door, d);
        floor = std::max(floor, f);
        cat = std::max(cat, c);
    }
    std::printf("memory: peak resident memory of a whole call: door %ld kB, floor %ld kB, cat %ld kB; "
                "door/floor %.2f, door - floor %+ld kB (target: door at most 2048 kB; largest of %d runs)\n",
                door, floor, cat, static_cast<double>(door) / static_cast<double>(floor), door - floor, n);
    return 0;
}
