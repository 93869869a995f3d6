// make_board: writes a small test board into a directory that then stands for DOS drive C:
// (run the door with PC_DRIVE_C=<dir> and the system directory C:\PCB), and a PCBOARD.SYS that
// hands one of its callers to the door.
//
//   make_board --dir DIR [--caller N] [--connect Local|2400|...] [--graphics Y|N|7]
//              [--level L] [--logon HH:MM] [--sys-length BYTES] [--sys-only | --no-sys]
//
// examples/board/PCB is `make_board --dir examples/board --no-sys`. The board's port is COM1,
// so a caller on a line is served as soon as the door runs with PC_COM1 naming that line:
//   make_board --dir COPY --sys-only --caller 2 --connect 38400
// For a remote run with the caller at the BBS's console instead, --connect Local.
#include <sys/stat.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>
#include <string_view>

#include "board_files/small_board.h"
#include "formats/pcboard_sys.h"
#include "quizzel_version.h"

namespace {

// The name it was started under, for its messages (installed, it is quizzel-make-board).
const char* program = "make_board";
constexpr const char* INSTALLED_NAME = "quizzel-make-board";  // in its --version line

struct Options {
    std::string dir;
    int caller = 2;
    std::string connect = "Local";
    char graphics = 'Y';
    int level = -1;         // -1: the caller's level as the sample board has it
    int logon_minute = -1;  // -1: now
    std::size_t sys_length = formats::pcboard_sys::SIZE;
    bool board = true;
    bool sys = true;
};

void usage(FILE* to)
{
    std::fprintf(to,
                 "usage: %s --dir DIR [options]\n"
                 "Writes PCB\\PCBOARD.DAT, USERS, LEVELS and NODES.DAT under DIR, and PCB\\PCBOARD.SYS for one\n"
                 "caller. Run the door with PC_DRIVE_C=DIR and the system directory C:\\PCB.\n"
                 "  --caller N        USERS record handed to the door (default 2, JOHN SMITH; 1 is the SYSOP)\n"
                 "  --connect SPEED   connect speed, Local for a caller at the console (default Local)\n"
                 "  --graphics Y|N|7  graphics mode of the caller (default Y)\n"
                 "  --level L         the caller's stored security level (0-255)\n"
                 "  --logon HH:MM     logon time (default now)\n"
                 "  --sys-length N    bytes of PCBOARD.SYS (default 144; up to 1144 are carried back)\n"
                 "  --sys-only        write only PCBOARD.SYS\n"
                 "  --no-sys          write no PCBOARD.SYS\n"
                 "  -h, -?, --help    show this text and exit\n"
                 "  --version         show the version and exit\n",
                 program);
}

bool parse_int(const char* text, int low, int high, int& value)
{
    char* end = nullptr;
    long v = std::strtol(text, &end, 10);
    if (end == text || *end != '\0' || v < low || v > high) return false;
    value = static_cast<int>(v);
    return true;
}

bool parse_time(std::string_view text, int& minute)
{
    if (text.size() != 5 || text[2] != ':') return false;
    int h = 0;
    int m = 0;
    if (!parse_int(std::string(text.substr(0, 2)).c_str(), 0, 23, h)) return false;
    if (!parse_int(std::string(text.substr(3, 2)).c_str(), 0, 59, m)) return false;
    minute = h * 60 + m;
    return true;
}

bool parse(int argc, char** argv, Options& o)
{
    for (int i = 1; i < argc; ++i) {
        std::string_view a = argv[i];
        const char* v = i + 1 < argc ? argv[i + 1] : nullptr;
        bool ok = true;
        if (a == "--sys-only") {
            o.board = false;
            continue;
        }
        if (a == "--no-sys") {
            o.sys = false;
            continue;
        }
        if (package::asks_for_help(a)) {
            usage(stdout);
            std::exit(package::finish_output(program));
        }
        if (package::asks_for_version(a)) std::exit(package::print_version(INSTALLED_NAME));
        const bool known = a == "--dir" || a == "--caller" || a == "--connect" || a == "--graphics" || a == "--level" ||
                           a == "--logon" || a == "--sys-length";
        if (!known) {
            std::fprintf(stderr, "%s: unknown option %s\n", program, argv[i]);
            return false;
        }
        if (v == nullptr) {
            std::fprintf(stderr, "%s: %s needs a value\n", program, argv[i]);
            return false;
        }
        ++i;
        int n = 0;
        if (a == "--dir") {
            o.dir = v;
        } else if (a == "--caller") {
            ok = parse_int(v, 1, 32767, o.caller);
        } else if (a == "--connect") {
            o.connect = v;
            ok = !o.connect.empty() && o.connect.size() <= 5;
        } else if (a == "--graphics") {
            ok = std::string_view(v).size() == 1 && (v[0] == 'Y' || v[0] == 'N' || v[0] == '7');
            o.graphics = v[0];
        } else if (a == "--level") {
            ok = parse_int(v, 0, 255, o.level);
        } else if (a == "--logon") {
            ok = parse_time(v, o.logon_minute);
        } else {  // --sys-length
            ok = parse_int(v, 0, 65535, n);
            o.sys_length = static_cast<std::size_t>(n);
        }
        if (!ok) {
            std::fprintf(stderr, "%s: bad value for %s: %s\n", program, argv[i - 1], v);
            return false;
        }
    }
    if (o.dir.empty()) {
        std::fprintf(stderr, "%s: --dir is required\n", program);
        return false;
    }
    if (!o.board && !o.sys) {
        std::fprintf(stderr, "%s: --sys-only and --no-sys leave nothing to write\n", program);
        return false;
    }
    return true;
}

int minute_now()
{
    std::time_t t = std::time(nullptr);
    std::tm local{};
    localtime_r(&t, &local);
    return local.tm_hour * 60 + local.tm_min;
}

std::string hh_mm(int minute)
{
    char text[8];
    std::snprintf(text, sizeof text, "%02d:%02d", minute / 60 % 24, minute % 60);
    return text;
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc > 0 && argv[0] && *argv[0]) {
        const char* slash = std::strrchr(argv[0], '/');
        program = slash ? slash + 1 : argv[0];
    }
    Options o;
    if (!parse(argc, argv, o)) {
        usage(stderr);
        return 2;
    }
    struct stat info {};
    if (::mkdir(o.dir.c_str(), 0777) != 0 && (::stat(o.dir.c_str(), &info) != 0 || !S_ISDIR(info.st_mode))) {
        std::perror(o.dir.c_str());
        return 1;
    }
    board_files::SmallBoard board;
    const auto caller_index = static_cast<std::size_t>(o.caller - 1);
    if (o.level >= 0 && caller_index < board.users.size())
        board.users[caller_index].security_level = static_cast<std::uint8_t>(o.level);
    if (o.board && !board.write(o.dir)) {
        std::fprintf(stderr, "%s: cannot write the board's files under %s\n", program, o.dir.c_str());
        return 1;
    }
    if (o.sys) {
        board_files::PcboardSysImage sys = board.caller(o.caller);
        sys.connect_speed = o.connect;
        sys.graphics_mode = o.graphics;
        int logon = o.logon_minute >= 0 ? o.logon_minute : minute_now();
        sys.logon_minute = static_cast<std::int16_t>(logon);
        sys.logon_time = hh_mm(logon);
        if (!board_files::write_pcboard_sys_file(o.dir, sys, o.sys_length)) {
            std::fprintf(stderr, "%s: cannot write %s\n", program,
                         board_files::board_file(o.dir, "PCBOARD.SYS").c_str());
            return 1;
        }
    }
    return 0;
}
