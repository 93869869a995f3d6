// Display-file throughput through the UART path into a pty, against cat of the same file into
// the same kind of pty. The door's exit display (PCBOARD.DAT line 47) is a text file of about
// SIZE_KB kilobytes (default 1024), shown without More prompts to a remote caller who answers
// No at the consent question; its rate is taken from the arrival of its first line to that of
// its last. cat's is taken from its start to the arrival of its last byte. Best of ROUNDS
// (default 3) each, so a busy moment of the machine does not count.
#include <fcntl.h>
#include <poll.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "door_line.h"

namespace {

constexpr const char* FIRST_LINE = "Display begins here.";
constexpr const char* LAST_LINE = "Display ends here.";

int setting(const char* name, int fallback)
{
    const char* env = getenv(name);
    int n = env ? std::atoi(env) : fallback;
    return n > 0 ? n : fallback;
}

// Plain text without macro or colour codes: 78 characters and CR LF a line.
std::string display_text(std::size_t size)
{
    std::string text = std::string(FIRST_LINE) + "\r\n";
    unsigned n = 0;
    while (text.size() < size) {
        std::string line = "Line " + std::to_string(++n) + " of the bulletin: the quick brown fox jumps over the lazy dog";
        line.resize(78, '.');
        text += line + "\r\n";
    }
    return text + LAST_LINE + "\r\n";
}

// cat of the file into a raw pty; seconds from its start to the last byte at the master, or
// a negative figure.
double cat_seconds(const std::string& file, std::size_t size)
{
    int master = posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (master < 0 || grantpt(master) != 0 || unlockpt(master) != 0) return -1;
    int slave = ::open(ptsname(master), O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (slave < 0) return -1;
    termios t{};
    tcgetattr(slave, &t);
    cfmakeraw(&t);
    tcsetattr(slave, TCSANOW, &t);
    auto start = bench::Clock::now();
    pid_t pid = fork();
    if (pid == 0) {
        dup2(slave, 1);
        execlp("cat", "cat", file.c_str(), static_cast<char*>(nullptr));
        _exit(127);
    }
    std::size_t got = 0;
    char buffer[65536];
    while (got < size) {
        pollfd p{master, POLLIN, 0};
        if (poll(&p, 1, 5000) <= 0) break;
        ssize_t n = ::read(master, buffer, sizeof buffer);
        if (n <= 0) break;
        got += static_cast<std::size_t>(n);
    }
    auto end = bench::Clock::now();
    waitpid(pid, nullptr, 0);
    ::close(slave);
    ::close(master);
    return got == size ? std::chrono::duration<double>(end - start).count() : -1;
}

}  // namespace

int main()
{
    std::size_t size = static_cast<std::size_t>(setting("SIZE_KB", 1024)) * 1024;
    int rounds = setting("ROUNDS", 3);
    std::string text = display_text(size);
    double door_best = 0, cat_best = 0;

    for (int i = 0; i < rounds; ++i) {
        e2e::Board board;
        bench::remote_board(board);
        board.set_line("PCB\\PCBOARD.DAT", 47, "C:\\PCB\\BULLETIN");
        board.write("PCB\\BULLETIN", text);
        bench::DoorCall call;
        // F8, an extended key: 0, then its scan code. It is taken at the first wait for a key.
        if (!call.start(board, false, std::string("\0\x42", 2))) return 1;
        std::size_t begin = 0;
        if (!call.wait_for(FIRST_LINE, begin, 10000)) {
            std::fprintf(stderr, "display_rate: the exit display never began; the door sent:\n%s\n", call.saw().c_str());
            return 1;
        }
        auto first = bench::Clock::now();
        if (!call.wait_for(LAST_LINE, begin, 20000)) {
            std::fprintf(stderr, "display_rate: the exit display never ended (%zu bytes came)\n", call.saw().size());
            return 1;
        }
        auto last = bench::Clock::now();
        int rc = call.wait_exit();
        if (rc != 0) {
            std::fprintf(stderr, "display_rate: the door ended with %d\n", rc);
            return 1;
        }
        double s = std::chrono::duration<double>(last - first).count();
        if (door_best == 0 || s < door_best) door_best = s;

        double c = cat_seconds(board.path("PCB\\BULLETIN"), text.size());
        if (c < 0) {
            std::fprintf(stderr, "display_rate: cat into the pty failed\n");
            return 1;
        }
        if (cat_best == 0 || c < cat_best) cat_best = c;
    }
    double door_rate = static_cast<double>(text.size()) / door_best;
    double cat_rate = static_cast<double>(text.size()) / cat_best;
    std::printf("display_rate: %zu-byte display file to a remote caller: door %.2f MB/s (%.1f ms), cat %.2f MB/s "
                "(%.1f ms); door/cat %.2f (best of %d)\n",
                text.size(), door_rate / 1e6, door_best * 1e3, cat_rate / 1e6, cat_best * 1e3, door_rate / cat_rate,
                rounds);
    return 0;
}
