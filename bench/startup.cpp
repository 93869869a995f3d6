// Start-up of the real door: from fork to the first byte on the caller's line and to the
// consent question, and from fork to the exit of a call whose caller answers No at once; and
// the same exit for a LOCAL run whose sysop answers from a key file. Medians over RUNS runs
// (default 20), each on a fresh copy of the sample board.
#include <cstdlib>
#include <cstdio>
#include <vector>

#include "door_line.h"

namespace {

constexpr const char* CONSENT = "Complete the script questionnaire";

}  // namespace

int main()
{
    int n = bench::runs();
    std::vector<double> first, prompt, remote_exit, last_byte, local_exit;
    for (int i = 0; i < n; ++i) {
        e2e::Board board;
        bench::remote_board(board);
        bench::DoorCall call;
        if (!call.start(board)) {
            std::fprintf(stderr, "startup: cannot start %s\n", bench::door_binary().c_str());
            return 1;
        }
        if (!call.wait_for(CONSENT)) {
            std::fprintf(stderr, "startup: the door never asked for consent; it sent:\n%s\n", call.saw().c_str());
            return 1;
        }
        auto asked = bench::Clock::now();
        call.send("N\r");
        int rc = call.wait_exit();
        if (rc != 0) {
            std::fprintf(stderr, "startup: remote run ended with %d\n", rc);
            return 1;
        }
        first.push_back(bench::ms_between(call.started(), call.first_byte()));
        prompt.push_back(bench::ms_between(call.started(), asked));
        remote_exit.push_back(bench::ms_between(call.started(), call.ended()));
        last_byte.push_back(bench::ms_between(call.started(), call.last_byte()));
    }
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
    std::printf("startup: remote: first byte %.2f ms, consent question %.2f ms, last byte %.2f ms, exit after No %.2f ms; "
                "LOCAL with keys N Enter: exit %.2f ms (medians of %d runs)\n",
                bench::percentile(first, 50), bench::percentile(prompt, 50),
                bench::percentile(last_byte, 50), bench::percentile(remote_exit, 50),
                bench::percentile(local_exit, 50), n);
    return 0;
}
