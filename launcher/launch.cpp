// launch: one call planned from the configuration and the drop file.
//
//   configuration .. the board, the questionnaire's configuration, PCBOARD.DAT, the door
//   drop file ...... named, or found in the node directory the BBS names; read into a
//                    Caller; refused when it is not this call's (too old, another node)
//   the line ....... from the drop file (auto) or the configuration, checked
//   the record ..... the node's own USERS file, or the board's at the caller's number
//   the plan ....... node files, the door's command, the hand-back
#include "launch.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <vector>

#include "caller.h"
#include "door32_sys_file.h"
#include "door_sys_file.h"
#include "drop_text.h"
#include "host_file.h"
#include "launcher_config.h"
#include "pc/host_paths.h"
#include "pc/line.h"
#include "pc/settings.h"
#include "pcboard_sys_file.h"
#include "setup_check.h"
#include "user_record.h"
#include "users_sys_file.h"

namespace launcher {

namespace {

constexpr std::size_t MAX_TEXT_FILE = 64 * 1024;
constexpr std::size_t MAX_DOOR_PATH = 50;  // the door keeps its configuration's name in 50 characters
constexpr int MAX_NODE = 255;
constexpr const char* DOOR_PROGRAM = "quizzel";
constexpr long long SECONDS_PER_MINUTE = 60;
constexpr long long SECONDS_PER_HOUR = 60 * SECONDS_PER_MINUTE;
constexpr long long SECONDS_PER_DAY = 24 * SECONDS_PER_HOUR;
// The BBS's environment: Synchronet's node directory and node number, WWIV's instance.
constexpr const char* ENV_NODE_DIR = "SBBSNODE";
constexpr const char* ENV_NODE_NUMBERS[] = {"SBBSNNUM", "WWIV_INSTANCE"};
// The door's start time, which the launcher reads too (for the PCBOARD.SYS it writes).
constexpr const char* ENV_DOOR_CLOCK = "PC_CLOCK";

struct DropFile {
    DropKind kind;
    const char* name;
};
constexpr DropFile DROP_FILES[] = {
    {DropKind::PCBOARD_SYS, "PCBOARD.SYS"},
    {DropKind::DOOR32_SYS, "DOOR32.SYS"},
    {DropKind::DOOR_SYS, "DOOR.SYS"},
};

bool fail(LaunchError& error, int code, const std::string& message)
{
    error.code = code;
    error.message = message;
    return false;
}

bool is_regular_file(const std::string& path)
{
    struct stat info {};
    return stat_path(path.c_str(), &info) == 0 && S_ISREG(info.st_mode);
}

// Why a path that is_regular_file refused is none: not there, or something else there.
std::string not_a_file(const std::string& path)
{
    struct stat info {};
    return stat_path(path.c_str(), &info) != 0 ? "no such file" : "not a regular file";
}

// Standard input can carry a caller: a terminal, a socket or a pipe (not /dev/null, not a file).
bool stdio_is_a_line()
{
    struct stat info {};
    if (fstat(0, &info) != 0 || fcntl(1, F_GETFD) == -1) return false;
    return S_ISSOCK(info.st_mode) || S_ISFIFO(info.st_mode) || (S_ISCHR(info.st_mode) && isatty(0));
}

// The questionnaire's configuration as the door names it: a DOS path, or a path on the board.
std::string door_path_of(const std::string& board, const std::string& setting)
{
    if (setting.size() >= 2 && setting[1] == ':') return setting;
    std::string rel = setting;
    if (!rel.empty() && rel.front() == '/') {
        if (rel.compare(0, board.size() + 1, board + "/") != 0) return {};
        rel = rel.substr(board.size() + 1);
    }
    for (char& c : rel)
        if (c == '/') c = '\\';
    return "C:\\" + rel;
}

bool read_configuration(const LaunchOptions& options, Setup& s, LaunchError& error)
{
    const std::string& file = options.config_file;
    std::string text;
    std::string why = read_small_file(file, MAX_TEXT_FILE, text);
    if (!why.empty()) return fail(error, EXIT_CONFIG, file + ": " + why);
    why = parse_launcher_config(text, s.config);
    LauncherConfig& c = s.config;
    // The log is known as soon as its settings are, even in a configuration that goes wrong
    // further down: the lines before the fault still say where the sysop looks.
    if (!c.board.empty() || !c.nodes.empty()) {
        std::string nodes = c.nodes.empty() ? join_path(absolute_path(c.board), "NODES") : absolute_path(c.nodes);
        s.log_path = join_path(nodes, c.log.empty() ? std::string(DEFAULT_LOG_NAME) : c.log);
    }
    if (!why.empty()) return fail(error, EXIT_CONFIG, file + ": " + why);

    c.board = absolute_path(c.board);
    if (!is_directory(c.board)) return fail(error, EXIT_CONFIG, file + ": board " + c.board + " is not a directory");
    s.drives['C'] = c.board;
    for (auto& [letter, dir] : c.drives) {
        dir = absolute_path(dir);
        if (!is_directory(dir))
            return fail(error, EXIT_CONFIG,
                        file + ": drive_" + static_cast<char>(std::tolower(letter)) + " " + dir +
                            " is not a directory");
        s.drives[letter] = dir;
    }
    c.nodes = c.nodes.empty() ? join_path(c.board, "NODES") : absolute_path(c.nodes);

    s.door_config = door_path_of(c.board, c.config);
    std::string host = s.door_config.empty() ? std::string() : host_path_of(s.drives, s.door_config);
    if (s.door_config.empty() || host.empty())
        return fail(error, EXIT_CONFIG, file + ": config " + c.config + " is not on the board or a drive of it");
    if (s.door_config.size() > MAX_DOOR_PATH)
        return fail(error, EXIT_CONFIG,
                    file + ": config " + s.door_config + " is longer than the door's 50 characters");
    if (!is_regular_file(host))
        return fail(error, EXIT_CONFIG,
                    file + ": config " + s.door_config + ": " + not_a_file(host) + " (" + host + ")");

    std::string dat = join_path(c.board, c.pcboard_dat);
    why = read_small_file(dat, MAX_TEXT_FILE, s.pcboard_dat);
    if (!why.empty()) return fail(error, EXIT_CONFIG, dat + ": " + why);

    if (!c.door.empty()) {
        s.program = c.door;
        if (s.program.find('/') != std::string::npos && !is_executable_file(s.program))
            return fail(error, EXIT_CONFIG, file + ": door " + s.program + " is not an executable file");
    } else {
        std::string dir = options.program_dir ? options.program_dir() : std::string();
        std::string beside = join_path(dir, DOOR_PROGRAM);
        s.program = !dir.empty() && is_executable_file(beside) ? beside : DOOR_PROGRAM;
    }
    return true;
}

// A variable of the environment; "" when it is not set.
std::string environment(const char* name)
{
    const char* value = std::getenv(name);
    return value ? value : "";
}

// The door stops at once (exit 78) on a PC_CLOCK it cannot take, and the launcher reads the
// setting by the same rule: the call is refused before anything is written, in the words
// of the door's own check.
bool check_door_clock(LaunchError& error)
{
    std::string value = environment(ENV_DOOR_CLOCK);
    auto problem = pc::check_settings({{ENV_DOOR_CLOCK, value}});
    if (!problem) return true;
    return fail(error, EXIT_CONFIG, problem->name + "=" + shown(problem->value) + ": " + problem->problem);
}

// The path without the slashes a BBS may end a directory with (Synchronet's "%n/").
std::string without_trailing_slashes(std::string path)
{
    while (path.size() > 1 && path.back() == '/') path.pop_back();
    return path;
}

// Where the BBS put the call: the drop file or node directory of the command line, else
// SBBSNODE's directory, else the current directory.
bool drop_place(const LaunchOptions& options, std::string& given, LaunchError& error)
{
    given = options.drop;
    if (given.empty()) {
        given = environment(ENV_NODE_DIR);
        if (!given.empty() && !is_directory(given))
            return fail(error, EXIT_NO_INPUT, std::string(ENV_NODE_DIR) + "=" + shown(given) + ": no such directory");
    }
    given = without_trailing_slashes(absolute_path(given.empty() ? std::string(".") : given));
    return true;
}

// The entry of a directory that the door would find for `name`, from the directory's listing
// (`names`, in byte order): the exact name when stat finds it, else the first that differs from
// it only in case and that stat finds; "" when none. `info` is what stat found. One listing
// serves every name looked for, where a look-up of each would list the directory again for
// each name it lacks.
std::string name_in_listing(const std::string& dir, const std::vector<std::string>& names, const std::string& name,
                            struct stat& info)
{
    auto found = [&](const std::string& entry) { return stat_path(join_path(dir, entry).c_str(), &info) == 0; };
    if (std::binary_search(names.begin(), names.end(), name) && found(name)) return name;
    for (const std::string& entry : names)
        if (entry != name && pc::same_ignoring_case(entry, name) && found(entry)) return entry;
    return {};
}

// The drop file: named, or the one found in the node directory (the newest of them when the
// BBS left several, since a node directory keeps the files of earlier doors).
bool find_drop_file(const LaunchOptions& options, const LauncherConfig& c, std::string& path, DropKind& kind,
                    LaunchError& error)
{
    std::string given;
    if (!drop_place(options, given, error)) return false;
    auto kind_of_choice = [&c](DropKind& k) {
        if (c.dropfile == DropChoice::AUTO) return false;
        k = c.dropfile == DropChoice::PCBOARD_SYS  ? DropKind::PCBOARD_SYS
            : c.dropfile == DropChoice::DOOR32_SYS ? DropKind::DOOR32_SYS
                                                   : DropKind::DOOR_SYS;
        return true;
    };
    if (!is_directory(given)) {
        if (!is_regular_file(given)) return fail(error, EXIT_NO_INPUT, given + ": " + not_a_file(given));
        path = given;
        std::string name = upper(name_of(given));
        for (const DropFile& d : DROP_FILES)
            if (name == d.name) {
                kind = d.kind;
                return true;
            }
        if (kind_of_choice(kind)) return true;
        return fail(error, EXIT_USAGE,
                    given + ": not named PCBOARD.SYS, DOOR32.SYS or DOOR.SYS; set dropfile in " + options.config_file);
    }
    long long newest = -1;
    bool listed = false;
    std::vector<std::string> names = pc::list_host_dir(memo_lookup(), given, listed);
    for (const DropFile& d : DROP_FILES) {
        DropKind wanted;
        if (kind_of_choice(wanted) && wanted != d.kind) continue;
        struct stat info {};
        std::string found = listed ? name_in_listing(given, names, d.name, info)
                                   : pc::find_host_name(memo_lookup(), given, d.name, info);
        if (found.empty() || !S_ISREG(info.st_mode)) continue;
        long long when = stamp_of(info).modified_ns;
        if (when > newest) {
            newest = when;
            path = join_path(given, found);
            kind = d.kind;
        }
    }
    if (newest >= 0) return true;
    DropKind wanted;
    if (kind_of_choice(wanted)) {
        for (const DropFile& d : DROP_FILES)
            if (d.kind == wanted) return fail(error, EXIT_NO_INPUT, join_path(given, d.name) + ": no such file");
    }
    return fail(error, EXIT_NO_INPUT, given + ": no PCBOARD.SYS, DOOR32.SYS or DOOR.SYS in it");
}

bool same_name(const std::string& a, const std::string& b) { return upper(trim(a)) == upper(trim(b)); }

struct DropFacts {
    Caller caller;
    std::string pcboard_sys;  // the BBS's own PCBOARD.SYS; "" when it wrote another file
    std::string drop_bytes;   // the drop file as read
    FileStamp drop_stamp;
    std::string users_sys_path;  // "" when there is none
    std::string users_sys;
    FileStamp users_sys_stamp;
};

bool read_drop_file(const std::string& path, DropKind kind, const LauncherConfig& c, DropFacts& facts,
                    LaunchError& error)
{
    std::size_t limit = kind == DropKind::PCBOARD_SYS ? PCBOARD_SYS_MAX_SIZE + 1 : MAX_TEXT_FILE;
    std::string why = read_small_file(path, limit, facts.drop_bytes, nullptr, &facts.drop_stamp);
    if (!why.empty()) return fail(error, EXIT_DATA, path + ": " + why);
    switch (kind) {
    case DropKind::DOOR32_SYS: why = parse_door32_sys(facts.drop_bytes, facts.caller); break;
    case DropKind::DOOR_SYS: why = parse_door_sys(facts.drop_bytes, facts.caller); break;
    case DropKind::PCBOARD_SYS:
        why = parse_pcboard_sys(facts.drop_bytes, facts.caller);
        facts.pcboard_sys = facts.drop_bytes;
        break;
    }
    if (!why.empty()) return fail(error, EXIT_DATA, path + ": " + why);
    if (kind != DropKind::PCBOARD_SYS) return true;

    // Beside PCBOARD.SYS the BBS writes the caller's record in USERS.SYS.
    std::string dir = directory_of(path);
    std::string found = find_name(dir, "USERS.SYS");
    if (found.empty()) {
        if (c.users == UsersChoice::BOARD) return true;
        return fail(error, EXIT_NO_INPUT,
                    join_path(dir, "USERS.SYS") + ": no such file (the caller's record comes from it)");
    }
    facts.users_sys_path = join_path(dir, found);
    why = read_small_file(facts.users_sys_path, MAX_TEXT_FILE, facts.users_sys, nullptr, &facts.users_sys_stamp);
    if (why.empty()) {
        // A USERS.SYS left from another caller must not take this one's level.
        std::string name = facts.caller.name;
        facts.caller.name.clear();
        why = parse_users_sys(facts.users_sys, facts.caller);
        if (why.empty() && !same_name(facts.caller.name, name))
            why = "holds " + shown(facts.caller.name) + ", not " + shown(name) + " of PCBOARD.SYS";
        facts.caller.name = name;
    }
    if (!why.empty()) return fail(error, EXIT_DATA, facts.users_sys_path + ": " + why);
    return true;
}

// An age in words: "45 seconds", "12 minutes", "3 hours", "2 days".
std::string age_text(long long seconds)
{
    if (seconds < 2 * SECONDS_PER_MINUTE) return std::to_string(seconds) + " seconds";
    if (seconds < 2 * SECONDS_PER_HOUR) return std::to_string(seconds / SECONDS_PER_MINUTE) + " minutes";
    if (seconds < 2 * SECONDS_PER_DAY) return std::to_string(seconds / SECONDS_PER_HOUR) + " hours";
    return std::to_string(seconds / SECONDS_PER_DAY) + " days";
}

// A BBS writes the drop files just before it starts the door: one older than the bound is
// left from an earlier call (the BBS was set to write none, or another kind).
bool check_age(const std::string& path, const FileStamp& stamp, const LauncherConfig& c, const LaunchOptions& options,
               LaunchError& error)
{
    if (c.max_drop_age == 0) return true;
    long long started = options.started_ns != 0 ? options.started_ns : real_time_ns();
    long long age = (started - stamp.modified_ns) / NS_PER_SECOND;
    if (age <= c.max_drop_age) return true;
    return fail(error, EXIT_DATA,
                path + ": written " + age_text(age) + " before this call, so an earlier call's (max_drop_age is " +
                    std::to_string(c.max_drop_age) + " seconds in " + options.config_file + ")");
}

// The node the BBS names for the call (0 when it names none), and how it named it ("-n 3",
// "SBBSNNUM=3").
bool named_node(const LaunchOptions& options, int& node, std::string& how, LaunchError& error)
{
    node = 0;
    if (options.node > 0) {
        node = options.node;
        how = "-n " + std::to_string(node);
        return true;
    }
    for (const char* name : ENV_NODE_NUMBERS) {
        std::string value = environment(name);
        if (value.empty()) continue;
        long n = 0;
        if (!parse_number(value, 1, MAX_NODE, n))
            return fail(error, EXIT_USAGE,
                        std::string(name) + "=" + shown(value) + ": not a node number from 1 to 255");
        node = static_cast<int>(n);
        how = std::string(name) + "=" + value;
        return true;
    }
    return true;
}

// The call's node: the drop file's, which must be the one the BBS names, or the BBS's where
// the drop file gives none.
bool choose_node(const LaunchOptions& options, const std::string& drop_path, Caller& caller, LaunchError& error)
{
    int named = 0;
    std::string how;
    if (!named_node(options, named, how, error)) return false;
    if (caller.node > 0 && named > 0 && caller.node != named)
        return fail(error, EXIT_DATA,
                    drop_path + ": node " + std::to_string(caller.node) + ", but the BBS runs this call on node " +
                        std::to_string(named) + " (" + how + "): another node's drop file");
    if (caller.node < 1) caller.node = named;
    if (caller.node < 1 || caller.node > MAX_NODE)
        return fail(error, EXIT_DATA, drop_path + ": no node number in it; give one with -n");
    return true;
}

// The PC_COMn text of the caller's line ("" for none), and whether the run is a LOCAL one.
//
// A caller the BBS hands over on standard I/O is put there whenever it can carry one, even
// when the drop file calls the call local (a BBS that runs its doors on standard I/O writes
// DOOR32.SYS comm type 0): the sysop's console, with its function keys and DOS shell, is never
// given to whoever is on that line. Only with nobody there does a local call run LOCAL.
bool choose_line(const LauncherConfig& c, const std::string& config_file, const Caller& caller, DropKind kind,
                 const std::string& drop_path, std::string& line, bool& local_run, int& keep_fd, LaunchError& error)
{
    keep_fd = -1;
    line.clear();
    local_run = false;
    if (c.line == LineChoice::LOCAL) {
        local_run = true;
        return true;
    }
    if (c.line == LineChoice::GIVEN) {
        // Checked here, before any file is written, as the door would check it.
        std::string problem = pc::line_setting_problem(c.line_text);
        if (!problem.empty())
            return fail(error, EXIT_CONFIG,
                        config_file + ": line " + std::to_string(c.line_at) + ": line " + shown(c.line_text) + ": " +
                            problem);
        line = c.line_text;
        if (c.line_setting.fd >= 0) keep_fd = c.line_setting.fd;
        return true;
    }
    if (caller.comm == CommType::STDIO) {
        if (!stdio_is_a_line()) {
            if (!caller.local)
                return fail(error, EXIT_NO_INPUT,
                            drop_path + ": the caller is on no line: standard input is not a "
                                        "terminal, a socket or a pipe (see line in the configuration)");
            // PCBOARD.SYS says "Local" to the door itself; the others need a LOCAL run.
            local_run = kind != DropKind::PCBOARD_SYS;
            return true;
        }
        line = "stdio";
    } else {
        if (fcntl(caller.comm_handle, F_GETFD) == -1)
            return fail(error, EXIT_DATA,
                        drop_path + ": line 2: descriptor " + std::to_string(caller.comm_handle) +
                            " is not open in quizzel-door");
        keep_fd = caller.comm_handle;
        line = "fd:" + std::to_string(caller.comm_handle);
        if (caller.comm == CommType::TELNET) line += ",telnet";
    }
    const pc::LineSetting& extra = c.line_setting;
    if (extra.telnet && line.find(",telnet") == std::string::npos) line += ",telnet";
    if (extra.utf8_in) line += ",utf8";
    if (extra.utf8_out) line += ",utf8out";
    return true;
}

// The caller's USERS record: alone in the node's own USERS file, or the caller's record in
// the board's file (made there when the number calls for the first time). Fills where the
// level is handed back from and the node's PCBOARD.DAT.
bool plan_user_record(const Setup& s, const NodeSetup& node, Caller& caller, const std::string& drop_path,
                      LaunchPlan& plan, LaunchError& error)
{
    const LauncherConfig& c = s.config;
    HandBackPlan& back = plan.hand_back;
    if (c.users == UsersChoice::NODE) {
        // The caller's record, alone, in the node's USERS file: record 1.
        caller.user_number = 1;
        plan.node.user_record = make_user_record(caller);
        back.record_path = join_path(plan.node.dir, NODE_USERS);
        back.record_index = 0;
        back.record_level_before = user_record_level(plan.node.user_record);
    } else {
        std::string users_dos = trim(line_of(s.pcboard_dat, DAT_LINE_USERS));
        std::string users_host = node.paths.host_path_of(users_dos);
        if (users_host.empty())
            return fail(error, EXIT_CONFIG,
                        "PCBOARD.DAT: line 29 \"" + shown(users_dos) + "\" names no file on the board's drives");
        int number = plan.local ? 1 : caller.user_number;
        if (number < 1 || number > MAX_USER_NUMBER)
            return fail(error, EXIT_DATA,
                        drop_path + ": user number " + std::to_string(number) + " is not one from 1 to " +
                            std::to_string(MAX_USER_NUMBER) + " (users = board keeps a record at each)");
        // A LOCAL run takes record 1 (the sysop's) as it is; a caller's number holds that caller.
        std::string why = look_up_board_record(users_host, number - 1, caller, plan.board_record,
                                               back.record_level_before, plan.local);
        if (!why.empty()) return fail(error, EXIT_CONFIG, why);
        back.record_path = users_host;
        back.record_index = number - 1;
    }
    plan.node.pcboard_dat = node.pcboard_dat;
    return true;
}

// PCBOARD.SYS for the node, and where the BBS reads a raised level back.
void plan_hand_back(const DropFacts& facts, const Caller& caller, DropKind kind, const std::string& drop_path,
                    LaunchPlan& plan)
{
    HandBackPlan& back = plan.hand_back;
    if (!facts.pcboard_sys.empty()) {
        plan.node.pcboard_sys = facts.pcboard_sys;
        set_pcboard_sys_user_number(plan.node.pcboard_sys, caller.user_number);
        formats::put_text(plan.node.pcboard_sys, formats::pcboard_sys::PASSWORD, "");
    } else {
        plan.node.pcboard_sys = make_pcboard_sys(caller, door_clock_now());
    }

    if (kind == DropKind::DOOR_SYS) {
        back.target = HandBackTarget::DOOR_SYS;
        back.target_path = drop_path;
        back.target_bytes = facts.drop_bytes;
        back.target_stamp = facts.drop_stamp;
        back.bbs_level = caller.level;
    } else if (!facts.users_sys_path.empty()) {
        back.target = HandBackTarget::USERS_SYS;
        back.target_path = facts.users_sys_path;
        back.target_bytes = facts.users_sys;
        back.target_stamp = facts.users_sys_stamp;
        back.bbs_level = users_sys_level(facts.users_sys);
    }
}

// The door's command line and environment.
void plan_door(const Setup& s, const std::string& line, int keep_fd, LaunchPlan& plan)
{
    DoorCommand& door = plan.door;
    door.program = s.program;
    door.args = {s.door_config, NODE_SYSTEM_DIR};
    if (plan.local) door.args.push_back("LOCAL");
    door.cwd = plan.node.dir;
    door.keep_fd = keep_fd;
    for (const auto& [letter, dir] : s.drives) door.env.emplace_back(std::string("PC_DRIVE_") + letter, dir);
    door.env.emplace_back(std::string("PC_DRIVE_") + NODE_DRIVE, plan.node.dir);
    door.env.emplace_back("PC_COM1", line);
    // Under a BBS nobody sits at a console of the node: whatever terminal the door may have
    // on its standard I/O is never the sysop's, so it gets no local screen and keys (and no
    // DOS shell) unless the BBS's environment names a console.
    if (!plan.local && !std::getenv("PC_CONSOLE")) door.env.emplace_back("PC_CONSOLE", "none");
}

// What the log of calls tells of the call: the BBS's own user number and name, the drop
// file's kind, the line.
void note_call(const Caller& caller, DropKind kind, CallFacts& call)
{
    call.node = caller.node;
    call.user_number = caller.user_number;
    call.user_name = caller.name;
    for (const DropFile& d : DROP_FILES)
        if (d.kind == kind) call.drop_kind = d.name;
}

}  // namespace

NodeSetup node_setup(const Setup& s, int node)
{
    std::string dir = join_path(s.config.nodes, std::to_string(node));
    Drives drives = s.drives;
    drives[NODE_DRIVE] = dir;
    std::string users = s.config.users == UsersChoice::NODE ? NODE_USERS_DOS_PATH : "";
    DoorPaths paths(drives, dir);
    return {dir, std::move(drives), std::move(paths), node_pcboard_dat(s.pcboard_dat, node, users)};
}

bool read_setup(const LaunchOptions& options, Setup& setup, LaunchError& error)
{
    setup = Setup{};
    setup.config_file = options.config_file;
    return read_configuration(options, setup, error);
}

bool plan_launch(const LaunchOptions& options, LaunchPlan& plan, LaunchError& error)
{
    plan = LaunchPlan{};
    // Planning writes nothing: each path it tests is stat'ed once, however many tests ask.
    StatMemo stats;
    Setup s;
    bool configured = read_setup(options, s, error);
    plan.log_path = s.log_path;
    if (!configured) return false;
    if (!check_door_clock(error)) return false;
    const LauncherConfig& c = s.config;
    plan.on_raise = c.on_raise;
    plan.on_raise_timeout = c.on_raise_timeout;

    std::string drop_path;
    DropKind kind = DropKind::PCBOARD_SYS;
    if (!find_drop_file(options, c, drop_path, kind, error)) return false;
    DropFacts facts;
    bool read = read_drop_file(drop_path, kind, c, facts, error);
    Caller& caller = facts.caller;
    note_call(caller, kind, plan.call);  // as far as the file told it
    if (!read) return false;
    // The door never uses the caller's BBS password, so no file the launcher makes (the node's
    // PCBOARD.SYS and USERS record, the board's USERS file that keeps every caller) holds it.
    caller.password.clear();
    if (!check_age(drop_path, facts.drop_stamp, c, options, error)) return false;
    if (!facts.users_sys_path.empty() && !check_age(facts.users_sys_path, facts.users_sys_stamp, c, options, error))
        return false;
    bool node_known = choose_node(options, drop_path, caller, error);
    plan.call.node = caller.node;
    if (!node_known) return false;

    std::string line;
    int keep_fd = -1;
    if (!choose_line(c, options.config_file, caller, kind, drop_path, line, plan.local, keep_fd, error)) return false;
    plan.call.line = plan.local ? "local" : line.empty() ? "none" : line;
    plan.caller_fd = keep_fd;

    plan.node_number = caller.node;
    plan.caller_name = caller.name;
    plan.drop_dir = directory_of(drop_path);
    NodeSetup node = node_setup(s, caller.node);
    plan.node.dir = node.dir;
    // A call the set-up would make fail is refused before anything is written.
    std::vector<std::string> faults = check_setup(s, node, CheckScope::CALL);
    if (!faults.empty()) return fail(error, EXIT_CONFIG, faults.front());
    if (!plan_user_record(s, node, caller, drop_path, plan, error)) return false;
    plan_hand_back(facts, caller, kind, drop_path, plan);
    plan_door(s, line, keep_fd, plan);
    return true;
}

}  // namespace launcher
