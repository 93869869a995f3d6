// Text to the caller through the UART path, against cat of the same bytes into the same kind
// of pty, in the same run: the two text calls of text_call.h, about SIZE_KB kilobytes (default
// 1536) each. The door's rate is taken from the arrival of the first line to that of the last;
// cat's from its start to the arrival of its last byte, with the very bytes the caller
// received. Each of ROUNDS rounds (default 7) times the door and then cat, and gives their
// ratio; the median ratio is the figure, so a busy moment of the machine counts for one round
// only.
#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "text_call.h"

namespace {

struct Rates {
    std::vector<double> door, cat, ratio;  // seconds, seconds, cat/door, a round each
    std::size_t bytes = 0;
    bool failed = false;
};

Rates measure(bench::TextKind kind, std::size_t size, int rounds)
{
    Rates r;
    for (int i = 0; i < rounds; ++i) {
        bench::TextCall call;
        if (!bench::run_text_call(kind, size, call)) {
            r.failed = true;
            return r;
        }
        double door = std::chrono::duration<double>(call.last - call.first).count();
        r.bytes = call.text.size();

        e2e::Board scratch;
        scratch.write_host_file("TEXT", call.text);
        double cat = bench::cat_seconds(scratch.host_path("TEXT"), call.text.size(), scratch.work_dir());
        if (cat < 0) {
            std::fprintf(stderr, "text_rate: cat into the pty failed\n");
            r.failed = true;
            return r;
        }
        r.door.push_back(door);
        r.cat.push_back(cat);
        r.ratio.push_back(cat / door);
    }
    return r;
}

void report(bench::TextKind kind, const Rates& r)
{
    double door = bench::percentile(r.door, 50), cat = bench::percentile(r.cat, 50);
    std::printf("text_rate: %s, %zu bytes to a remote caller: door %.1f MB/s (%.1f ms), cat %.1f MB/s (%.1f ms); "
                "door/cat %.2f (median of %zu rounds, range %.2f-%.2f; target at least 0.7)\n",
                bench::text_kind_name(kind), r.bytes, static_cast<double>(r.bytes) / door / 1e6, door * 1e3,
                static_cast<double>(r.bytes) / cat / 1e6, cat * 1e3, bench::percentile(r.ratio, 50), r.ratio.size(),
                *std::min_element(r.ratio.begin(), r.ratio.end()), *std::max_element(r.ratio.begin(), r.ratio.end()));
}

}  // namespace

int main()
{
    bench::print_build("text_rate");
    std::size_t size = static_cast<std::size_t>(bench::setting("SIZE_KB", 1536)) * 1024;
    int rounds = bench::setting("ROUNDS", 7);
    for (bench::TextKind kind : {bench::TextKind::display_file, bench::TextKind::information_lines}) {
        Rates r = measure(kind, size, rounds);
        if (r.failed) return 1;
        report(kind, r);
    }
    return 0;
}
