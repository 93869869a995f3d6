// Caller output on the sysop's screen: 1 MB of text with colour changes, cursor moves and
// clears, through the ANSI interpreter into the console window; and the same with the host
// terminal drawn after every 4 KB, as the door refreshes it while it writes (only the cells
// that changed are sent). The reference, in the same run: the same bytes copied into a
// screen's cells, the least any screen writer does with them. At the end each figure is
// printed beside it, with the build that was measured (the kit's code in this program).
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "kit/console/ansi.h"
#include "kit/console/local_screen.h"
#include "kit/door_state.h"
#include "pc/boot.h"
#include "pc/terminal.h"
#include "pc/video.h"

namespace {

constexpr std::size_t MEGABYTE = 1 << 20;
constexpr std::size_t REFRESH_EVERY = 4096;

// A display file's worth of text: coloured lines, a box drawn with cursor positioning,
// now and then a clear, every 128 bytes or so a sequence.
std::string mixed_text()
{
    static const char* colours[] = {"\x1b[0;1;31m", "\x1b[0;1;32m", "\x1b[0;1;33m", "\x1b[0;1;34m",
                                    "\x1b[0;1;36m", "\x1b[0;1;37m", "\x1b[0m",      "\x1b[1;33;44m"};
    std::string out;
    unsigned n = 0;
    while (out.size() < MEGABYTE) {
        out += colours[n % 8];
        out += "Question ";
        out += std::to_string(n);
        out += ": What is the name of the board you called before this one?";
        if (n % 5 == 0) out += "\x1b[" + std::to_string(n % 23 + 1) + ";" + std::to_string(n % 60 + 1) + "H";
        if (n % 7 == 0) out += "\xc9\xcd\xcd\xcd\xcd\xbb\x1b[K";
        if (n % 97 == 0) out += "\x1b[2J";
        out += "\r\n";
        ++n;
    }
    out.resize(MEGABYTE);
    return out;
}

void start()
{
    pc::boot_for_test({}, {{"PC_CONSOLE", "none"}});
    pc::reset_video();
    reset_door_state();
    local_init();
    ansi_install(std_output);
    text_window(door.console.text_rows);
}

// The reference: each 128-byte piece copied into the cells of an 80 x 25 screen, a cell's
// character byte at a time, at the place the last piece ended.
void BM_CopyIntoCells(benchmark::State& state)
{
    std::string text = mixed_text();
    std::vector<std::uint8_t> cells(2 * pc::SCREEN_COLUMNS * 25, 0);
    for (auto _ : state) {
        std::size_t cell = 0;
        for (std::size_t at = 0; at < text.size(); at += 128) {
            for (std::size_t i = at; i < at + 128 && i < text.size(); ++i) {
                cells[2 * cell] = static_cast<std::uint8_t>(text[i]);
                cell = cell + 1 == cells.size() / 2 ? 0 : cell + 1;
            }
        }
        benchmark::DoNotOptimize(cells.data());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
}
BENCHMARK(BM_CopyIntoCells)->Unit(benchmark::kMillisecond);

void BM_AnsiToScreen(benchmark::State& state)
{
    start();
    std::string text = mixed_text();
    for (auto _ : state) {
        // Standard output hands the interpreter at most its 128-byte buffer at a time.
        for (std::size_t at = 0; at < text.size(); at += 128) ansi_write(std::string_view(text).substr(at, 128));
        benchmark::DoNotOptimize(pc::video_memory());
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
}
BENCHMARK(BM_AnsiToScreen)->Unit(benchmark::kMillisecond);

void BM_AnsiToScreenAndTerminal(benchmark::State& state)
{
    start();
    std::string text = mixed_text();
    pc::ScreenPainter painter;
    std::size_t sent = 0;
    for (auto _ : state) {
        for (std::size_t at = 0; at < text.size(); at += 128) {
            ansi_write(std::string_view(text).substr(at, 128));
            if ((at + 128) % REFRESH_EVERY == 0) {
                int row = 0, column = 0;
                pc::video_get_cursor(row, column);
                sent += painter.paint(pc::video_memory(), pc::video_rows(), false, row, column).size();
            }
        }
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
    state.counters["terminal_bytes_per_MB"] = static_cast<double>(sent) / static_cast<double>(state.iterations());
}
BENCHMARK(BM_AnsiToScreenAndTerminal)->Unit(benchmark::kMillisecond);

// The console's table as usual, and the CPU time of each benchmark kept for the summary.
class Keeper : public benchmark::ConsoleReporter {
public:
    Keeper() : ConsoleReporter(isatty(STDOUT_FILENO) ? OO_Defaults : OO_Tabular) {}
    void ReportRuns(const std::vector<Run>& runs) override
    {
        for (const Run& r : runs)
            if (!r.error_occurred && r.iterations > 0) ms_[r.benchmark_name()] = r.GetAdjustedCPUTime();
        ConsoleReporter::ReportRuns(runs);
    }
    double ms(const std::string& name) const
    {
        auto it = ms_.find(name);
        return it == ms_.end() ? 0 : it->second;
    }

private:
    std::map<std::string, double> ms_;
};

}  // namespace

int main(int argc, char** argv)
{
    std::printf("ansi_screen: the kit's interpreter in this program, built %s\n", QUIZZEL_BENCH_BUILD);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    Keeper keeper;
    benchmark::RunSpecifiedBenchmarks(&keeper);
    benchmark::Shutdown();
    double copy = keeper.ms("BM_CopyIntoCells");
    double ansi = keeper.ms("BM_AnsiToScreen");
    double with_terminal = keeper.ms("BM_AnsiToScreenAndTerminal");
    if (copy <= 0 || ansi <= 0 || with_terminal <= 0) {
        std::fprintf(stderr, "ansi_screen: a benchmark did not run\n");
        return 1;
    }
    auto rate = [](double ms) { return static_cast<double>(MEGABYTE) / (ms / 1e3) / 1e6; };
    std::printf("ansi_screen: 1 MB of caller output: into the screen %.1f MB/s, with the terminal drawn %.1f MB/s, "
                "copied into the cells %.1f MB/s (reference); screen/copy %.2f, with terminal/copy %.2f\n",
                rate(ansi), rate(with_terminal), rate(copy), copy / ansi, copy / with_terminal);
    return 0;
}
