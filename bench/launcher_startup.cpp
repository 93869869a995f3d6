// Start-up through quizzel-door against the door alone, measured in the same run: from fork to
// the first byte on the caller's line, and to the consent question, for the same call on the
// same kind of line (a raw pty as COM1), the two taking turns. Prints the medians of RUNS runs
// each (default 20), their difference and their ratio: the launcher's own cost (configuration,
// drop files, the node's directory, one more exec).
//
// The launcher is QUIZZEL_DOOR_BIN from the environment when set, else the build's own.
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "door_line.h"
#include "board_files/drop_files.h"
#include "board_files/pcboard_sys_image.h"
#include "fixtures/host_files.h"

namespace {

constexpr const char* CONSENT = "Complete the script questionnaire";

std::string launcher_binary()
{
    const char* env = getenv("QUIZZEL_DOOR_BIN");
    return env && *env ? std::string(env) : std::string(QUIZZEL_DOOR_BIN);
}

// The same caller as the door alone gets, handed over the way a BBS of today does: PCBOARD.SYS
// and USERS.SYS in a node directory, the launcher's configuration naming the board and the line.
std::vector<std::string> launcher_call(const e2e::Board& board, const std::string& line)
{
    std::string node_dir = board.work_dir() + "/node1";
    board_files::PcboardSysImage image;
    image.connect_speed = "38400";
    image.graphics_mode = 'N';
    image.logon_minute = 14 * 60;
    image.logon_time = "14:00";
    image.node = 1;
    fixtures::write_host_file(node_dir + "/PCBOARD.SYS", image.bytes());
    fixtures::write_host_file(node_dir + "/USERS.SYS", board_files::UsersSysImage{}.bytes());
    std::string config = board.work_dir() + "/quizzel-door.conf";
    fixtures::write_host_file(config, "board = " + board.drive_c() + "\nnodes = " + board.work_dir() +
                                          "/nodes\nline = " + line + "\ndoor = " + bench::door_binary() + "\n");
    return {launcher_binary(), "-c", config, node_dir};
}

struct Timing {
    std::vector<double> first, prompt;
};

// One call: started, timed to its first byte and to the consent question, declined.
bool time_call(bool through_launcher, Timing& t)
{
    e2e::Board board;
    bench::remote_board(board);
    std::string dir = board.work_dir();
    std::system(("mkdir -p '" + dir + "/node1'").c_str());
    bench::DoorCall call;
    bool started = false;
    if (through_launcher) {
        if (!call.open_line()) return false;
        started = call.start_command(board, launcher_call(board, call.line_name()), bench::DoorCall::board_environment(board), dir);
    } else {
        started = call.start(board);
    }
    if (!started || !call.wait_for(CONSENT)) {
        std::fprintf(stderr, "launcher_startup: %s never asked for consent; it sent:\n%s\n",
                     through_launcher ? "quizzel-door" : "the door", call.saw().c_str());
        return false;
    }
    auto asked = bench::Clock::now();
    call.send("N\r");
    if (call.wait_exit() != 0) {
        std::fprintf(stderr, "launcher_startup: %s ended badly\n", through_launcher ? "quizzel-door" : "the door");
        return false;
    }
    t.first.push_back(bench::ms_between(call.started(), call.first_byte()));
    t.prompt.push_back(bench::ms_between(call.started(), asked));
    return true;
}

}  // namespace

int main()
{
    bench::print_build("launcher_startup");
    int n = bench::runs();
    Timing alone, launched;
    for (int i = 0; i < n; ++i) {
        if (!time_call(false, alone) || !time_call(true, launched)) return 1;
    }
    double door_first = bench::percentile(alone.first, 50), launcher_first = bench::percentile(launched.first, 50);
    double door_prompt = bench::percentile(alone.prompt, 50), launcher_prompt = bench::percentile(launched.prompt, 50);
    std::printf("launcher_startup: first byte: door alone %.2f ms, through quizzel-door %.2f ms (+%.2f ms, x%.2f); "
                "consent question: %.2f ms against %.2f ms (+%.2f ms, x%.2f) (medians of %d runs each)\n",
                door_first, launcher_first, launcher_first - door_first, launcher_first / door_first, door_prompt,
                launcher_prompt, launcher_prompt - door_prompt, launcher_prompt / door_prompt, n);
    return 0;
}
