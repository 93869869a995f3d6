// The set-up check quizzel-door runs before each call, against what the launcher already did
// for every call before it: reading its configuration and planning the call. In process, on
// the sample board, median of RUNS rounds (default 2000) each; the three take turns, so load
// falls on them alike. Prints the check's time, the references and the ratios.
#include "launcher/setup_check.h"

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "board_files/drop_files.h"
#include "board_files/pcboard_sys_image.h"
#include "door_line.h"
#include "fixtures/host_files.h"
#include "launcher/launch.h"

namespace {

using bench::Clock;
constexpr double US_PER_MS = 1000.0;

double us_of(Clock::time_point a, Clock::time_point b) { return bench::ms_between(a, b) * US_PER_MS; }

}  // namespace

int main()
{
    bench::print_build("setup_check");
    int n = bench::setting("RUNS", 2000);
    e2e::Board board;
    board.copy_example();
    std::string node_dir = board.work_dir() + "/node1";
    std::filesystem::create_directories(node_dir);
    board_files::PcboardSysImage image;
    image.node = 1;
    fixtures::write_host_file(node_dir + "/PCBOARD.SYS", image.bytes());
    fixtures::write_host_file(node_dir + "/USERS.SYS", board_files::UsersSysImage{}.bytes());
    launcher::LaunchOptions options;
    options.config_file = board.work_dir() + "/quizzel-door.conf";
    options.drop = node_dir;
    fixtures::write_host_file(options.config_file, "board = " + board.drive_c() + "\nnodes = " + board.work_dir() +
                                                       "/nodes\nline = local\ndoor = /bin/true\n");

    std::vector<double> reading, checking, planning;
    for (int i = 0; i < n; ++i) {
        launcher::Setup setup;
        launcher::LaunchError error;
        auto t0 = Clock::now();
        bool read = launcher::read_setup(options, setup, error);
        auto t1 = Clock::now();
        std::vector<std::string> faults = launcher::check_setup(setup, 1, launcher::CheckScope::CALL);
        auto t2 = Clock::now();
        launcher::LaunchPlan plan;
        bool planned = launcher::plan_launch(options, plan, error);
        auto t3 = Clock::now();
        if (!read || !faults.empty() || !planned) {
            std::fprintf(stderr, "setup_check: the sample board does not plan a call: %s%s\n", error.message.c_str(),
                         faults.empty() ? "" : faults.front().c_str());
            return 1;
        }
        reading.push_back(us_of(t0, t1));
        checking.push_back(us_of(t1, t2));
        planning.push_back(us_of(t2, t3));
    }
    double check = bench::percentile(checking, 50), read = bench::percentile(reading, 50);
    double plan = bench::percentile(planning, 50);
    std::printf("setup_check: the checks before a call %.1f us; reading the configuration %.1f us (x%.2f); the whole "
                "plan of a call, the checks included, %.1f us (the checks %.0f%% of it); target: the checks under "
                "1000 us (medians of %d rounds)\n",
                check, read, check / read, plan, 100.0 * check / plan, n);
    return 0;
}
