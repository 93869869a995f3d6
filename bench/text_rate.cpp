// Text to the caller through the UART path, against cat of the same bytes into the same kind
// of pty, in the same run. Two ways text reaches a remote caller in quantity:
//   display file ....... the door's exit display (PCBOARD.DAT line 47), a text file of about
//                        SIZE_KB kilobytes (default 1536), shown without More prompts to a
//                        caller who answers No at the consent question;
//   information lines .. a script whose questionnaire begins with as many information lines
//                        (';'), shown to a caller who answers Yes.
// The door's rate is taken from the arrival of the first line to that of the last; cat's from
// its start to the arrival of its last byte, with the very bytes the caller received. Best of
// ROUNDS (default 3) each, so a busy moment of the machine does not count.
#include <cstdio>
#include <cstdlib>
#include <string>

#include "door_line.h"

namespace {

constexpr const char* FIRST_LINE = "Text begins here.";
constexpr const char* LAST_LINE = "Text ends here.";

// Plain text without macro or colour codes: `prefix` and 77 characters and CR LF a line.
std::string text_lines(std::size_t size, const std::string& prefix)
{
    std::string text = prefix + FIRST_LINE + "\r\n";
    unsigned n = 0;
    while (text.size() < size) {
        std::string line = "Line " + std::to_string(++n) + " of the bulletin: the quick brown fox jumps over the lazy dog";
        line.resize(77, '.');
        text += prefix + line + "\r\n";
    }
    return text + prefix + LAST_LINE + "\r\n";
}

struct Rate {
    double door = 0;  // best seconds
    double cat = 0;
    std::size_t bytes = 0;
    bool failed = false;
};

// One round: the door's seconds from the first to the last line, and the bytes in between
// as the caller received them.
bool door_round(bool information, std::size_t size, double& seconds, std::string& received)
{
    e2e::Board board;
    bench::remote_board(board);
    bench::DoorCall call;
    std::string keys;
    if (information) {
        std::string script = board.read_host_file("QUIZ\\SAMPLE.QUZ");
        std::size_t header_end = 0;
        for (int i = 0; i < 5; ++i) header_end = script.find('\n', header_end) + 1;
        board.write_host_file("QUIZ\\SAMPLE.QUZ",
                              script.substr(0, header_end) + text_lines(size, ";") + "Anything else?\r\n");
    } else {
        board.set_line("PCB\\PCBOARD.DAT", 47, "C:\\PCB\\BULLETIN");
        board.write_host_file("PCB\\BULLETIN", text_lines(size, ""));
        // F8, an extended key: 0, then its scan code. It is taken at the first wait for a key.
        keys = std::string("\0\x42", 2);
    }
    if (!call.start(board, false, keys)) return false;
    if (information) {
        if (!call.wait_for("Complete the script questionnaire")) return false;
        call.send("Y\r");
    }
    if (!call.wait_for(FIRST_LINE, 0, 10000)) {
        std::fprintf(stderr, "text_rate: the text never began; the door sent:\n%s\n", call.saw().c_str());
        return false;
    }
    auto first = bench::Clock::now();
    std::size_t begin = call.saw().find(FIRST_LINE);
    if (!call.wait_for(LAST_LINE, begin, 30000)) {
        std::fprintf(stderr, "text_rate: the text never ended (%zu bytes came)\n", call.saw().size());
        return false;
    }
    auto last = bench::Clock::now();
    std::size_t end = call.saw().find(LAST_LINE, begin) + std::string(LAST_LINE).size();
    received = call.saw().substr(begin, end - begin);
    if (information) {
        if (!call.wait_for("Anything else?", begin)) return false;
        call.send("\r");
    }
    int rc = call.wait_exit(30000);
    if (rc != 0) {
        std::fprintf(stderr, "text_rate: the door ended with %d\n", rc);
        return false;
    }
    seconds = std::chrono::duration<double>(last - first).count();
    return true;
}

Rate measure(bool information, std::size_t size, int rounds)
{
    Rate r;
    for (int i = 0; i < rounds; ++i) {
        double s = 0;
        std::string received;
        if (!door_round(information, size, s, received)) {
            r.failed = true;
            return r;
        }
        if (r.door == 0 || s < r.door) r.door = s;
        r.bytes = received.size();

        e2e::Board scratch;
        scratch.write_host_file("TEXT", received);
        double c = bench::cat_seconds(scratch.host_path("TEXT"), received.size(), scratch.work_dir());
        if (c < 0) {
            std::fprintf(stderr, "text_rate: cat into the pty failed\n");
            r.failed = true;
            return r;
        }
        if (r.cat == 0 || c < r.cat) r.cat = c;
    }
    return r;
}

void report(const char* what, const Rate& r, int rounds)
{
    double door_rate = static_cast<double>(r.bytes) / r.door;
    double cat_rate = static_cast<double>(r.bytes) / r.cat;
    std::printf("text_rate: %s, %zu bytes to a remote caller: door %.1f MB/s (%.1f ms), cat %.1f MB/s (%.1f ms); "
                "door/cat %.2f (target at least 0.5; best of %d)\n",
                what, r.bytes, door_rate / 1e6, r.door * 1e3, cat_rate / 1e6, r.cat * 1e3, door_rate / cat_rate, rounds);
}

}  // namespace

int main()
{
    bench::print_build("text_rate");
    std::size_t size = static_cast<std::size_t>(bench::setting("SIZE_KB", 1536)) * 1024;
    int rounds = bench::setting("ROUNDS", 3);
    Rate display = measure(false, size, rounds);
    if (display.failed) return 1;
    report("display file", display, rounds);
    Rate information = measure(true, size, rounds);
    if (information.failed) return 1;
    report("script information lines", information, rounds);
    return 0;
}
