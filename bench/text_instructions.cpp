// Instructions the door executes for each byte it sends to a remote caller, in the two text
// calls of text_call.h, counted by valgrind's callgrind (a count of instructions does not move
// with the machine's load, as a time does). Each kind runs twice, with SMALL_KB and LARGE_KB
// of text (default 128 and 640): the difference of the counts over the difference of the
// bytes the caller saw is the cost of a byte, with the start-up and the end of the call taken
// out. The same difference by source file gives the split: the virtual PC's pieces, the kit's
// modules, the C and C++ libraries.
//
// PROFILE_DIR keeps the profiles there (for callgrind_annotate), named by kind and size.
// Without valgrind on the PATH the benchmark says so and counts nothing.
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "text_call.h"

namespace {

constexpr double TARGET_TOTAL[] = {170, 190};  // display file, information lines
constexpr double TARGET_PC = 60;
constexpr double SHOWN_AT_LEAST = 0.5;  // instructions a byte: smaller parts are summed as "rest"

// The instructions of a run by part of the program.
using Split = std::map<std::string, double>;

std::string find_on_path(const std::string& name)
{
    const char* path = getenv("PATH");
    std::stringstream dirs(path ? path : "");
    std::string dir;
    while (std::getline(dirs, dir, ':')) {
        std::string candidate = dir + "/" + name;
        if (access(candidate.c_str(), X_OK) == 0) return candidate;
    }
    return "";
}

// The part of the program a source file belongs to: pc/<module> for the virtual PC,
// kit/<module> for the kit, app for the program, and the libraries.
std::string part_of(const std::string& file)
{
    auto module = [&](std::size_t at) {
        std::string rest = file.substr(at);
        std::size_t slash = rest.rfind('/');
        std::string name = rest.substr(slash + 1);
        return name.substr(0, name.find('.'));
    };
    std::size_t at = file.find("/src/pc/");
    if (at != std::string::npos) return "pc/" + module(at + 8);
    at = file.find("/src/kit/");
    if (at != std::string::npos) return "kit/" + module(at + 9);
    if (file.find("/src/app/") != std::string::npos) return "app";
    if (file.find("/c++/") != std::string::npos) return "C++ library";
    return "C library";
}

// Reads a callgrind profile written with uncompressed names and positions: the self cost of
// every cost line, by the source file it came from (inlined code counts where it was
// written, not in the function it was inlined into). The line after a call holds the call's
// inclusive cost, which the callee's own lines already count.
bool read_profile(const std::string& path, Split& split, double& total)
{
    std::ifstream in(path);
    if (!in) return false;
    std::string line, function_file, cost_file;
    bool skip_next = false;
    total = 0;
    while (std::getline(in, line)) {
        if (line.empty()) continue;
        if (skip_next) {
            skip_next = false;
            continue;
        }
        if (line.rfind("fl=", 0) == 0) {
            function_file = cost_file = line.substr(3);
        } else if (line.rfind("fi=", 0) == 0 || line.rfind("fe=", 0) == 0) {
            cost_file = line.substr(3);
        } else if (line.rfind("fn=", 0) == 0) {
            cost_file = function_file;
        } else if (line.rfind("calls=", 0) == 0) {
            skip_next = true;
        } else if (line[0] >= '0' && line[0] <= '9') {
            std::istringstream fields(line);
            double position = 0, cost = 0;
            if (fields >> position >> cost) {
                split[part_of(cost_file)] += cost;
                total += cost;
            }
        }
    }
    return total > 0;
}

struct Count {
    double total = 0;
    Split split;
    std::size_t bytes = 0;
};

bool count_run(const std::string& valgrind, bench::TextKind kind, std::size_t size, Count& count)
{
    e2e::Board scratch;
    const char* keep = getenv("PROFILE_DIR");
    std::string profile = (keep && *keep ? std::string(keep) : scratch.work_dir()) + "/callgrind." +
                          (kind == bench::TextKind::display_file ? "display." : "information.") +
                          std::to_string(size / 1024) + "k.out";
    std::vector<std::string> wrapper{
        valgrind, "--tool=callgrind", "--callgrind-out-file=" + profile, "--compress-strings=no", "--compress-pos=no",
        "--quiet"};
    bench::TextCall call;
    constexpr int SLOWDOWN = 20;
    if (!bench::run_text_call(kind, size, call, wrapper, SLOWDOWN)) return false;
    count.bytes = call.seen;
    if (!read_profile(profile, count.split, count.total)) {
        std::fprintf(stderr, "text_instructions: no profile in %s\n", profile.c_str());
        return false;
    }
    return true;
}

void report(bench::TextKind kind, const Count& small, const Count& large, double target)
{
    double bytes = static_cast<double>(large.bytes - small.bytes);
    auto per_byte = [&](const std::string& part) {
        auto a = small.split.find(part), b = large.split.find(part);
        return ((b == large.split.end() ? 0 : b->second) - (a == small.split.end() ? 0 : a->second)) / bytes;
    };
    std::vector<std::pair<double, std::string>> parts;
    double pc = 0;
    for (const auto& [part, cost] : large.split) {
        double n = per_byte(part);
        parts.push_back({n, part});
        if (part.rfind("pc/", 0) == 0) pc += n;
    }
    std::sort(parts.rbegin(), parts.rend());
    std::printf("text_instructions: %s, %.0f bytes more for %.0f instructions more: %.1f instructions a byte "
                "(target at most %.0f); the virtual PC's share %.1f (target at most %.0f)\n",
                bench::text_kind_name(kind), bytes, large.total - small.total, (large.total - small.total) / bytes,
                target, pc, TARGET_PC);
    for (const char* group : {"pc/", "kit/", ""}) {
        std::string line;
        double rest = 0;
        for (const auto& [n, part] : parts) {
            bool in_group = *group ? part.rfind(group, 0) == 0 : part.find('/') == std::string::npos;
            if (!in_group) continue;
            if (n < SHOWN_AT_LEAST) {
                rest += n;
                continue;
            }
            char item[96];
            std::snprintf(item, sizeof item, "%s%s %.1f", line.empty() ? "" : ", ", part.c_str(), n);
            line += item;
        }
        if (rest != 0) {
            char item[48];
            std::snprintf(item, sizeof item, "%srest %.1f", line.empty() ? "" : ", ", rest);
            line += item;
        }
        if (!line.empty()) std::printf("  %s\n", line.c_str());
    }
}

}  // namespace

int main()
{
    bench::print_build("text_instructions");
    std::string valgrind = find_on_path("valgrind");
    if (valgrind.empty()) {
        std::printf("text_instructions: no valgrind on the PATH; nothing counted\n");
        return 0;
    }
    std::size_t small_size = static_cast<std::size_t>(bench::setting("SMALL_KB", 128)) * 1024;
    std::size_t large_size = static_cast<std::size_t>(bench::setting("LARGE_KB", 640)) * 1024;
    int k = 0;
    for (bench::TextKind kind : {bench::TextKind::display_file, bench::TextKind::information_lines}) {
        Count small, large;
        if (!count_run(valgrind, kind, small_size, small) || !count_run(valgrind, kind, large_size, large)) return 1;
        report(kind, small, large, TARGET_TOTAL[k++]);
    }
    return 0;
}
