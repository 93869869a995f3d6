// Start-up through quizzel-door against the door alone, measured in the same run: from fork to
// the first byte on the caller's line, and to the consent question, for the same call on the
// same kind of line (a raw pty as COM1), the two taking turns. Prints the medians of RUNS runs
// each (default 20), their difference and their ratio: the launcher's own cost (configuration,
// drop files, the node's lock and directory, one more exec). The launcher's calls run twice
// over: on a board of their own, whose node directory the launcher makes, and on a node used
// before, as a BBS's node is after its first call (its directory there, the files the last call
// left in it replaced). Then the whole call, from fork to exit, of a caller who completes the
// questionnaire, so that the launcher hands the raised level back (written beside and renamed,
// on the disk) after the door has ended.
//
// The launcher is QUIZZEL_DOOR_BIN from the environment when set, else the build's own. With
// QUIZZEL_DOOR_BEFORE naming another launcher (an earlier build), that one takes its turns in
// the same run too, and the figures of the two are set side by side.
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "board_files/drop_files.h"
#include "board_files/pcboard_sys_image.h"
#include "door_line.h"
#include "fixtures/host_files.h"

namespace {

constexpr const char* CONSENT = "Complete the script questionnaire";

// Who starts the door: nobody (the door alone), this launcher, or the earlier one.
enum class Starter { DOOR, LAUNCHER, BEFORE };

std::string launcher_binary(Starter starter)
{
    if (starter == Starter::BEFORE) return getenv("QUIZZEL_DOOR_BEFORE");
    const char* env = getenv("QUIZZEL_DOOR_BIN");
    return env && *env ? std::string(env) : std::string(QUIZZEL_DOOR_BIN);
}

// The same caller as the door alone gets, handed over the way a BBS of today does: PCBOARD.SYS
// and USERS.SYS in a node directory, the launcher's configuration naming the board and the line.
std::vector<std::string> launcher_call(const e2e::Board& board, const std::string& line, Starter starter)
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
    return {launcher_binary(starter), "-c", config, node_dir};
}

struct Timing {
    std::vector<double> first, prompt, whole;
};

// A launcher's figures on a node of its own and on a node used before.
struct LauncherTiming {
    Timing fresh, used;
    std::unique_ptr<e2e::Board> used_board;  // the board of the node used before
};

const char* name_of(Starter starter)
{
    return starter == Starter::DOOR       ? "the door"
           : starter == Starter::LAUNCHER ? "quizzel-door"
                                          : "the earlier quizzel-door";
}

// The board of one call: a new one, or the one of the node used before (made at its first call).
e2e::Board& board_of_call(std::unique_ptr<e2e::Board>& fresh, std::unique_ptr<e2e::Board>* used)
{
    std::unique_ptr<e2e::Board>& board = used ? *used : fresh;
    if (!board) {
        board = std::make_unique<e2e::Board>();
        bench::remote_board(*board);
        std::system(("mkdir -p '" + board->work_dir() + "/node1'").c_str());
    }
    return *board;
}

// One call: started, timed to its first byte and to the consent question, then declined, or
// (complete) the questionnaire answered and timed to the exit. With `used`, a launcher's call
// runs on that board, the node as its earlier calls left it.
bool time_call(Starter starter, bool complete, Timing& t, std::unique_ptr<e2e::Board>* used = nullptr)
{
    std::unique_ptr<e2e::Board> fresh;
    e2e::Board& board = board_of_call(fresh, used);
    std::string dir = board.work_dir();
    bench::DoorCall call;
    bool started = false;
    if (starter != Starter::DOOR) {
        if (!call.open_line()) return false;
        started = call.start_command(board, launcher_call(board, call.line_name(), starter),
                                     bench::DoorCall::board_environment(board), dir);
    } else {
        started = call.start(board);
    }
    if (!started || !call.wait_for(CONSENT)) {
        std::fprintf(stderr, "launcher_startup: %s never asked for consent; it sent:\n%s\n", name_of(starter),
                     call.saw().c_str());
        return false;
    }
    auto asked = bench::Clock::now();
    if (complete) {
        if (!call.answer_sample(name_of(starter))) return false;
        call.send("More doors\r");
    } else {
        call.send("N\r");
    }
    if (call.wait_exit() != 0) {
        std::fprintf(stderr, "launcher_startup: %s ended badly\n", name_of(starter));
        return false;
    }
    if (complete) {
        t.whole.push_back(bench::ms_between(call.started(), call.ended()));
    } else {
        t.first.push_back(bench::ms_between(call.started(), call.first_byte()));
        t.prompt.push_back(bench::ms_between(call.started(), asked));
    }
    return true;
}

// A launcher's two calls of a round: on a board of its own, then on its node used before.
bool time_launcher(Starter starter, bool complete, LauncherTiming& t)
{
    return time_call(starter, complete, t.fresh) && time_call(starter, complete, t.used, &t.used_board);
}

double median(const std::vector<double>& v) { return bench::percentile(v, 50); }

// "first byte: door alone 0.93 ms, through quizzel-door 1.40 ms (+0.47 ms, x1.51); ..."
void print_against_door(const char* what, const Timing& door, const Timing& launcher, int n)
{
    double door_first = median(door.first), launcher_first = median(launcher.first);
    double door_prompt = median(door.prompt), launcher_prompt = median(launcher.prompt);
    double door_whole = median(door.whole), launcher_whole = median(launcher.whole);
    std::printf("launcher_startup: %s: first byte: door alone %.2f ms, through quizzel-door %.2f ms (+%.2f ms, x%.2f); "
                "consent question: %.2f ms against %.2f ms (+%.2f ms, x%.2f); whole completed call: %.2f ms against "
                "%.2f ms (+%.2f ms, x%.2f) (medians of %d runs each)\n",
                what, door_first, launcher_first, launcher_first - door_first, launcher_first / door_first, door_prompt,
                launcher_prompt, launcher_prompt - door_prompt, launcher_prompt / door_prompt, door_whole,
                launcher_whole, launcher_whole - door_whole, launcher_whole / door_whole, n);
}

void print_against_before(const char* what, const char* before, const Timing& earlier, const Timing& now)
{
    double first = median(earlier.first), launcher_first = median(now.first);
    double whole = median(earlier.whole), launcher_whole = median(now.whole);
    std::printf("launcher_startup: %s: against %s: first byte %.2f ms before, %.2f ms now (%+.2f ms, x%.2f); whole "
                "completed call %.2f ms before, %.2f ms now (%+.2f ms, x%.2f)\n",
                what, before, first, launcher_first, launcher_first - first, launcher_first / first, whole,
                launcher_whole, launcher_whole - whole, launcher_whole / whole);
}

}  // namespace

int main()
{
    bench::print_build("launcher_startup");
    int n = bench::runs();
    const char* before = getenv("QUIZZEL_DOOR_BEFORE");
    bool compare = before && *before;
    Timing alone;
    LauncherTiming launched, earlier;
    for (int i = 0; i < n; ++i) {
        for (bool complete : {false, true}) {
            if (!time_call(Starter::DOOR, complete, alone) || !time_launcher(Starter::LAUNCHER, complete, launched))
                return 1;
            if (compare && !time_launcher(Starter::BEFORE, complete, earlier)) return 1;
        }
    }
    const char* fresh = "a new node";
    const char* used = "a node used before";
    print_against_door(fresh, alone, launched.fresh, n);
    print_against_door(used, alone, launched.used, n);
    if (compare) {
        print_against_before(fresh, before, earlier.fresh, launched.fresh);
        print_against_before(used, before, earlier.used, launched.used);
    }
    return 0;
}
