// quizzel-answers over an answers file of 100,000 records (about 60 MB, the sample script's
// seven questions each), against `wc -l` of the same file in the same run: `list`,
// `export --csv` and `export --json`, each with the default number of threads and with
// --threads 1 (one reading on one thread), output to /dev/null, the commands taking turns.
// Prints the median of RUNS runs of each (default 11) and its ratio to wc's, and the threads
// the default gives here.
//
// The program is QUIZZEL_ANSWERS_BIN from the environment when set, else the build's own.
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "answers/chunked_reader.h"
#include "door_line.h"
#include "fixtures/host_files.h"

#ifndef QUIZZEL_ANSWERS_BIN
#define QUIZZEL_ANSWERS_BIN "quizzel-answers"
#endif

extern char** environ;

namespace {

constexpr int RECORDS = 100000;

const char* const QUESTIONS[] = {
    "Do you have a modem faster than 2400 baud (Y/N)?",  "Which year did you first call a BBS (four digits)?",
    "Do you run a board of your own (yes/no)?",          "Your voice phone number, area code first (###-###-####)?",
    "Your handle on other boards (3 to 20 characters)?", "Type YES if you agree to the rules.",
    "What would you like to see on @BOARDNAME@?",
};

// Records as the door writes them, with answers that vary from caller to caller.
std::string answers_file()
{
    std::string file;
    file.reserve(static_cast<std::size_t>(RECORDS) * 620);
    const std::string sep = std::string(62, '*') + "\r\n";
    char line[160];
    for (int i = 0; i < RECORDS; ++i) {
        file += sep;
        std::snprintf(line, sizeof line, "From: CALLER NUMBER %d, %02d-%02d-%02d (%02d:%02d)\r\n", i, i % 12 + 1,
                      i % 28 + 1, i % 100, i % 24, i % 60);
        file += line;
        std::string answers[] = {i % 3 ? "Y" : "N",
                                 std::to_string(1980 + i % 20),
                                 i % 2 ? "yes" : "no",
                                 "555-" + std::to_string(100 + i % 900) + "-" + std::to_string(1000 + i % 9000),
                                 "handle" + std::to_string(i % 9999),
                                 "YES",
                                 "More doors and games, a bigger file area, and fewer rules about " +
                                     std::to_string(i) + " things"};
        for (int q = 0; q < 7; ++q) file += std::string("Q: ") + QUESTIONS[q] + "\r\nA: " + answers[q] + "\r\n";
    }
    return file;
}

// Wall time of one run with its output to /dev/null; negative when it failed.
double time_run(const std::vector<std::string>& args)
{
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    std::vector<char*> argv;
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    auto start = bench::Clock::now();
    pid_t pid = 0;
    int status = 0;
    bool ok = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ) == 0 &&
              waitpid(pid, &status, 0) == pid && WIFEXITED(status) && WEXITSTATUS(status) == 0;
    auto end = bench::Clock::now();
    posix_spawn_file_actions_destroy(&actions);
    return ok ? bench::ms_between(start, end) : -1;
}

}  // namespace

int main()
{
    std::string program = bench::binary_setting("QUIZZEL_ANSWERS_BIN", QUIZZEL_ANSWERS_BIN);
    std::printf("answers_tool: %s; benchmark built %s\n", program.c_str(), QUIZZEL_BENCH_BUILD);
    fixtures::TempDrive dir("quizzel-answers-bench");
    std::string path = dir.host_path("ANSWERS.TXT");
    std::string file = answers_file();
    fixtures::write_host_file(path, file);

    const std::vector<std::vector<std::string>> commands = {
        {"wc", "-l", path},
        {program, "list", path},
        {program, "export", "--csv", path},
        {program, "export", "--json", path},
        {program, "list", "--threads", "1", path},
        {program, "export", "--csv", "--threads", "1", path},
        {program, "export", "--json", "--threads", "1", path},
    };
    const char* const names[] = {"wc -l",
                                 "list",
                                 "export --csv",
                                 "export --json",
                                 "list (1 thread)",
                                 "export --csv (1 thread)",
                                 "export --json (1 thread)"};
    std::vector<std::vector<double>> times(commands.size());
    int n = bench::setting("RUNS", 11);
    for (int i = 0; i < n; ++i) {
        for (std::size_t c = 0; c < commands.size(); ++c) {
            double ms = time_run(commands[c]);
            if (ms < 0) {
                std::fprintf(stderr, "answers_tool: %s failed\n", names[c]);
                return 1;
            }
            times[c].push_back(ms);
        }
    }
    double wc = bench::percentile(times[0], 50);
    std::printf("answers_tool: %d records, %.1f MB, %u threads; wc -l %.2f ms", RECORDS,
                static_cast<double>(file.size()) / 1e6, std::min(answers::available_cores(), answers::MAX_THREADS), wc);
    for (std::size_t c = 1; c < commands.size(); ++c) {
        double ms = bench::percentile(times[c], 50);
        std::printf("; %s %.2f ms (x%.2f)", names[c], ms, ms / wc);
    }
    std::printf(" (medians of %d runs each)\n", n);
    return 0;
}
