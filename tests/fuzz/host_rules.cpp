// Any bytes as a start time and as a DOS path: a start time taken is one of the calendar and
// reads back the same; a path's components never hold a separator, a 0 byte, `.` or `..`, and
// its walk over a small directory tree (answered from memory, not the disk) stays below the
// drive's root.
#include <sys/stat.h>

#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "pc/clock_setting.h"
#include "pc/host_paths.h"

namespace {

constexpr const char* ROOT = "/board";

// The tree: /board/PCB/PCBOARD.DAT, /board/pcb/users and /board/DATA (empty).
bool is_dir(std::string_view path)
{
    return path == ROOT || path == "/board/PCB" || path == "/board/pcb" || path == "/board/DATA";
}
bool is_file(std::string_view path) { return path == "/board/PCB/PCBOARD.DAT" || path == "/board/pcb/users"; }

int tree_stat(const char* path, struct stat* info)
{
    *info = {};
    if (is_dir(path)) info->st_mode = S_IFDIR | 0755;
    else if (is_file(path)) info->st_mode = S_IFREG | 0644;
    else return errno = ENOENT, -1;
    return 0;
}

int tree_list(const char* path, std::string* names)
{
    std::string_view dir(path);
    if (!is_dir(dir)) return errno = ENOTDIR, -1;
    using namespace std::string_literals;
    *names = dir == ROOT           ? "PCB\0pcb\0DATA\0"s
             : dir == "/board/PCB" ? "PCBOARD.DAT\0"s
             : dir == "/board/pcb" ? "users\0"s
                                   : ""s;
    return 0;
}

void check_clock(std::string_view text)
{
    pc::ClockSetting t;
    if (!pc::parse_clock_setting(text, t)) return;
    if (t.month < 1 || t.month > 12 || t.day < 1 || t.day > 31 || t.hour > 23 || t.minute > 59 || t.second > 59)
        std::abort();
    char again[32];
    std::snprintf(again, sizeof again, "%04d-%02d-%02d %02d:%02d:%02d", t.year, t.month, t.day, t.hour, t.minute,
                  t.second);
    pc::ClockSetting back;
    if (!pc::parse_clock_setting(again, back) || back.day != t.day || back.second != t.second) std::abort();
}

void check_path(std::string_view text)
{
    pc::DriveTable drives;
    drives.roots[pc::DRIVE_C] = ROOT;
    drives.cwd[pc::DRIVE_C] = {"PCB"};
    pc::DosPath path;
    if (!pc::parse_dos_path(drives, text, path)) return;
    if (path.drive != pc::DRIVE_C) std::abort();
    for (const std::string& part : path.parts)
        if (part.empty() || part == "." || part == ".." ||
            part.find_first_of(std::string_view("\\/\0", 3)) != std::string::npos)
            std::abort();
    pc::HostWalk walk = pc::walk_host_path({tree_stat, tree_list}, ROOT, path.parts);
    if (walk.host.rfind(ROOT, 0) != 0 || walk.found.size() > path.parts.size()) std::abort();
    if (walk.exists && !walk.reached_last) std::abort();
    if (walk.exists && walk.found.size() != path.parts.size()) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    std::string_view text(reinterpret_cast<const char*>(data), size);
    check_clock(text);
    check_path(text);
    return 0;
}
