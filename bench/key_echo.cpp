// Key-to-echo latency over a pty: a remote caller at the questionnaire's free-text question
// types a letter, then a backspace, KEYS times (default 200, half of each), each only after the
// echo of the one before has arrived; the time from the write on the pty master to the whole
// echo there is the latency of that key. Then PAIRS times (default 50) the caller types two
// letters in one write, as a fast typist or a paste does, and the time to the second echo is
// taken: a door that handles every key it has at once echoes both in about one key's time.
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "door_line.h"

namespace {

int setting(const char* name, int fallback)
{
    const char* env = getenv(name);
    int n = env ? std::atoi(env) : fallback;
    return n > 0 ? n : fallback;
}

// Sends the keys and answers the time until the echo has arrived, or a negative figure.
double echo_time(bench::DoorCall& call, std::string_view keys, std::string_view echo)
{
    std::size_t from = call.saw().size();
    auto sent = bench::Clock::now();
    call.send(keys);
    if (!call.wait_for(echo, from, 5000)) return -1;
    return bench::ms_between(sent, bench::Clock::now());
}

}  // namespace

int main()
{
    int keys = setting("KEYS", 200);
    int pairs = setting("PAIRS", 50);
    e2e::Board board;
    bench::remote_board(board);
    bench::DoorCall call;
    if (!call.start(board)) return 1;
    struct Step {
        const char* prompt;
        const char* answer;
    } steps[] = {{"Complete the script questionnaire", "Y\r"},
                 {"faster than 2400", "y\r"},
                 {"four digits", "1985\r"},
                 {"board of your own", "n\r"},
                 {"voice phone", "555-555-0123\r"},
                 {"handle", "Johnny\r"},
                 {"agree to the rules", "yes\r"},
                 {"like to see", ""}};
    std::size_t from = 0;
    for (const Step& s : steps) {
        if (!call.wait_for(s.prompt, from)) {
            std::fprintf(stderr, "key_echo: no \"%s\" from the door; it sent:\n%s\n", s.prompt, call.saw().c_str());
            return 1;
        }
        from = call.saw().size();
        call.send(s.answer);
    }
    // Let the prompt's last bytes arrive before the first key is timed.
    call.wait_for("\x01", call.saw().size(), 100);

    std::vector<double> single, paired;
    for (int i = 0; i < keys; ++i) {
        double t = (i % 2 == 0) ? echo_time(call, "a", "a") : echo_time(call, "\b", "\b \b");
        if (t < 0) {
            std::fprintf(stderr, "key_echo: key %d was never echoed\n", i + 1);
            return 1;
        }
        single.push_back(t);
    }
    for (int i = 0; i < pairs; ++i) {
        double t = echo_time(call, "ab", "ab");
        double u = echo_time(call, "\b\b", "\b \b\b \b");
        if (t < 0 || u < 0) {
            std::fprintf(stderr, "key_echo: pair %d was never echoed\n", i + 1);
            return 1;
        }
        paired.push_back(t);
        paired.push_back(u);
    }
    call.send("\r");
    int rc = call.wait_exit();
    std::printf("key_echo: one key: median %.3f ms, p99 %.3f ms, max %.3f ms (%d keys); "
                "two keys in one write, to the second echo: median %.3f ms, p99 %.3f ms (%d pairs); door exit code %d\n",
                bench::percentile(single, 50), bench::percentile(single, 99), bench::percentile(single, 100), keys,
                bench::percentile(paired, 50), bench::percentile(paired, 99), 2 * pairs, rc);
    return rc == 0 ? 0 : 1;
}
