// Key-to-echo latency over a pty, the door against the floor and cat in the same run. A remote
// caller at the questionnaire's free-text question types a letter, then a backspace, KEYS
// times (default 200, half of each), each only after the echo of the one before has arrived;
// the time from the write on the pty master to the whole echo there is the latency of that
// key. Then BURSTS times (default 50) the caller types 16 letters in one write, as a paste
// does, and the time to the last echo is taken, and the same for 16 backspaces. The floor
// echoes as the door does; cat echoes every byte as it came.
#include <cstdio>
#include <string>
#include <vector>

#include "door_line.h"

namespace {

constexpr const char* LETTERS = "abcdefghijklmnop";

enum class Program { DOOR, FLOOR, CAT };

struct Echoes {
    std::vector<double> single, burst;
};

// Sends the keys and answers the time until the echo has arrived, or a negative figure.
double echo_time(bench::DoorCall& call, std::string_view keys, std::string_view echo)
{
    std::size_t from = call.saw().size();
    auto sent = bench::Clock::now();
    call.send(keys);
    if (!call.wait_for(echo, from, 5000)) return -1;
    return bench::ms_between(sent, bench::Clock::now());
}

// The echo of a backspace: the door and the floor rub the character out.
std::string rub_out(Program p, int n)
{
    std::string one = p == Program::CAT ? "\b" : "\b \b";
    std::string all;
    for (int i = 0; i < n; ++i) all += one;
    return all;
}

bool run(Program p, int keys, int bursts, Echoes& e)
{
    e2e::Board board;
    bench::remote_board(board);
    bench::DoorCall call;
    bool started = p == Program::DOOR    ? call.start(board)
                   : p == Program::FLOOR ? call.start_floor(board)
                                         : call.start_cat("", board.work_dir());
    if (!started) return false;
    if (p != Program::CAT) {
        if (!call.answer_sample("key_echo")) return false;
        // Let the prompt's last bytes arrive before the first key is timed.
        call.wait_for("\x01", call.saw().size(), 100);
    }
    std::string letters(LETTERS);
    for (int i = 0; i < keys; ++i) {
        double t = (i % 2 == 0) ? echo_time(call, "a", "a") : echo_time(call, "\b", rub_out(p, 1));
        if (t < 0) {
            std::fprintf(stderr, "key_echo: key %d was never echoed\n", i + 1);
            return false;
        }
        e.single.push_back(t);
    }
    for (int i = 0; i < bursts; ++i) {
        double t = echo_time(call, letters, letters);
        double u = echo_time(call, std::string(letters.size(), '\b'), rub_out(p, static_cast<int>(letters.size())));
        if (t < 0 || u < 0) {
            std::fprintf(stderr, "key_echo: burst %d was never echoed\n", i + 1);
            return false;
        }
        e.burst.push_back(t);
        e.burst.push_back(u);
    }
    if (p == Program::CAT) return true;  // ended by the destructor
    call.send("\r");
    return call.wait_exit() == 0;
}

}  // namespace

int main()
{
    bench::print_build("key_echo");
    int keys = bench::setting("KEYS", 200);
    int bursts = bench::setting("BURSTS", 50);
    Echoes door, floor, cat;
    if (!run(Program::DOOR, keys, bursts, door) || !run(Program::FLOOR, keys, bursts, floor) ||
        !run(Program::CAT, keys, bursts, cat))
        return 1;
    double c50 = bench::percentile(cat.single, 50);
    std::printf("key_echo: one key, median: door %.3f ms, floor %.3f ms, cat %.3f ms; above cat: door %+.3f ms, "
                "floor %+.3f ms; p99 door %.3f ms, cat %.3f ms (%d keys)\n",
                bench::percentile(door.single, 50), bench::percentile(floor.single, 50), c50,
                bench::percentile(door.single, 50) - c50, bench::percentile(floor.single, 50) - c50,
                bench::percentile(door.single, 99), bench::percentile(cat.single, 99), keys);
    std::printf("key_echo: 16 keys in one write, to the last echo, median: door %.3f ms, floor %.3f ms, cat %.3f ms; "
                "door/cat %.2f (%d bursts)\n",
                bench::percentile(door.burst, 50), bench::percentile(floor.burst, 50), bench::percentile(cat.burst, 50),
                bench::percentile(door.burst, 50) / bench::percentile(cat.burst, 50), 2 * bursts);
    return 0;
}
