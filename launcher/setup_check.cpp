// setup_check: every fault of the set-up a call can meet, in the order the call meets it.
//
//   the context .......... the door's drives with N:, the PCBOARD.DAT the node's door reads,
//                          the user everything is tested for
//   names and access ..... DOS names as the door's calls take them, their host paths, the
//                          file and directory tests
//   the checks ........... quizzel-door's own, QUIZZEL.CNF, the script and its encoding, the
//                          answers file, PCBOARD.DAT and the files its lines name
#include "setup_check.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <limits>

#include "drop_text.h"
#include "kit/util/control_chars.h"
#include "kit/util/line_split.h"
#include "kit/util/numbers.h"
#include "kit/util/strings.h"
#include "pc/cp437.h"

namespace launcher {

namespace {

// How much of a file the check reads: the four lines of QUIZZEL.CNF come first in it, and a
// script or a security-level file is a few kilobytes; these bound the time a huge file takes.
constexpr std::size_t CNF_READ_LIMIT = 64 * 1024;
constexpr std::size_t SCRIPT_READ_LIMIT = 1024 * 1024;
constexpr std::size_t LEVELS_READ_LIMIT = 1024 * 1024;
constexpr std::size_t PASSWD_READ_LIMIT = 1024 * 1024;

// What the door keeps of its names and lines.
constexpr std::size_t CNF_LINE_CHARS = 64;      // QUIZZEL.CNF lines 1 to 3
constexpr std::size_t CNF_NUMBER_CHARS = 32;    // of line 4's word
constexpr std::size_t DAT_TEXT_CHARS = 254;     // a PCBOARD.DAT text line (a heap string)
constexpr std::size_t DAT_NUMBER_CHARS = 9;     // a PCBOARD.DAT number line
constexpr std::size_t LEVELS_NAME_CHARS = 50;   // READBAS's open takes 50
constexpr std::size_t LEVELS_LINE_CHARS = 128;  // of a security-level line

constexpr int CNF_SCRIPT_LINE = 2;
constexpr int CNF_ANSWERS_LINE = 3;
constexpr int CNF_LEVEL_LINE = 4;
constexpr int CNF_LINES = 4;

constexpr int DAT_CALLER_LOG_LINE = 30;
constexpr int DAT_LIMITS_LINE = 32;
constexpr int DAT_NODE_STATUS_LINE = 41;
constexpr int DAT_NETWORK_LINE = 90;
constexpr int DAT_LINES_READ = 150;
// The last line the checks before a call read: the lines after it need not be taken apart.
constexpr int DAT_LAST_LINE_OF_A_CALL = std::max(
    {DAT_LINE_USERS, DAT_CALLER_LOG_LINE, DAT_LIMITS_LINE, DAT_NODE_STATUS_LINE, DAT_NETWORK_LINE, DAT_LINE_NODE});

struct NumberLine {
    int line;
    const char* meaning;
};
// The PCBOARD.DAT lines the door reads as numbers; the last of them is the last line it uses.
constexpr NumberLine DAT_NUMBER_LINES[] = {
    {89, "the keyboard time-out in minutes"},
    {93, "the seconds between looks for chat requests"},
    {114, "the minutes before the event that callers must be off"},
    {119, "the printer port"},
};
constexpr int DAT_LAST_LINE_USED = 119;

constexpr int MAX_USERS_LEVEL = 255;  // a USERS record keeps the level in one byte
constexpr const char* UTF8_BOM = "\xEF\xBB\xBF";
constexpr std::size_t UTF8_BOM_SIZE = 3;

// ---- The context ------------------------------------------------------------------------

struct Context {
    const Setup& s;
    CheckScope scope;
    const Drives& drives;  // the door's, N: included
    const std::string& node_dir;
    const DoorPaths& paths;        // the drives as the door, started in node_dir, finds its files
    std::vector<std::string> dat;  // the node's PCBOARD.DAT in READBAS's lines
    std::string dat_host;          // the board's PCBOARD.DAT, for messages
    std::string cnf_host;          // QUIZZEL.CNF on the host
    std::vector<std::string> faults;
    std::string user_text;  // "user bbs", found when first needed
    // The door's files as the checks found them (host path, what it is), and the board's
    // USERS file among them, which nothing else may be.
    std::vector<std::pair<std::string, std::string>> files;
    std::string users_host, users_named;

    bool full() const { return scope == CheckScope::FULL; }
    void fault(const std::string& text) { faults.push_back(text); }
};

// The login name of a user number, from /etc/passwd (the launcher uses no name services).
std::string login_name(uid_t uid)
{
    std::string passwd;
    if (!read_small_file("/etc/passwd", PASSWD_READ_LIMIT, passwd).empty()) return {};
    for (const TextLine& line : split_lines(passwd)) {
        std::size_t name_end = line.text.find(':');
        std::size_t uid_at = name_end == std::string::npos ? name_end : line.text.find(':', name_end + 1);
        if (uid_at == std::string::npos) continue;
        std::size_t uid_end = line.text.find(':', uid_at + 1);
        long value = -1;
        if (parse_number(line.text.substr(uid_at + 1, uid_end - uid_at - 1), 0, std::numeric_limits<long>::max(),
                         value) &&
            static_cast<uid_t>(value) == uid)
            return line.text.substr(0, name_end);
    }
    return {};
}

// The user the door runs as, for messages: "user bbs", or "uid 1001" when it has no name.
const std::string& user_text(Context& c)
{
    if (c.user_text.empty()) {
        uid_t uid = geteuid();
        std::string name = login_name(uid);
        c.user_text = name.empty() ? "uid " + std::to_string(uid) : "user " + name;
    }
    return c.user_text;
}

// Line n (from 1) of the node's PCBOARD.DAT as READBAS's read_line gives it.
std::string dat_line(const Context& c, int n)
{
    if (n < 1 || static_cast<std::size_t>(n) > c.dat.size()) return std::string(1, CTRL_Z);
    return c.dat[static_cast<std::size_t>(n - 1)];
}

// ---- Names and access -------------------------------------------------------------------

bool has_drive(const std::string& dos) { return dos.size() >= 2 && dos[1] == ':'; }

// The host path of a DOS name as the door finds it, started in the node's directory (a name
// without a drive lies there, on N:). "" with the reason in `why` when the door cannot reach it.
std::string door_host_path(const Context& c, const std::string& dos, std::string& why)
{
    char letter = has_drive(dos) ? static_cast<char>(std::toupper(static_cast<unsigned char>(dos[0]))) : NODE_DRIVE;
    if (!c.drives.count(letter)) {
        why = std::string("drive ") + letter +
              ": is not one of the door's (C: is the board, N: the node's directory, "
              "others are drive_ settings)";
        return {};
    }
    return c.paths.host_path_of(dos);
}

// The host path of a file a line names; "" after the fault when the door cannot reach it.
std::string named_host_path(Context& c, const std::string& named_by, const std::string& what, const std::string& dos)
{
    std::string why;
    std::string host = door_host_path(c, dos, why);
    if (host.empty()) c.fault(named_by + " names the " + what + " " + dos + ", which the door cannot reach: " + why);
    else c.files.emplace_back(host, what + " of " + named_by);
    return host;
}

// Whether two host paths are one file: the same file once both are there, else the same path.
bool same_file(const std::string& a, const std::string& b)
{
    struct stat x {};
    struct stat y {};
    if (stat_path(a.c_str(), &x) == 0 && stat_path(b.c_str(), &y) == 0)
        return x.st_dev == y.st_dev && x.st_ino == y.st_ino;
    return a == b;
}

// "C:\PCB\CALLER (/srv/quizzel/PCB/CALLER)"
std::string both_names(const std::string& dos, const std::string& host) { return dos + " (" + host + ")"; }

// Whether the user the check runs as may use the path so (R_OK, W_OK, X_OK), tried by the
// system's own rules and never by an open: "" or the system's reason.
std::string access_problem(const std::string& path, int mode)
{
    if (faccessat(AT_FDCWD, path.c_str(), mode, AT_EACCESS) == 0) return {};
    return std::strerror(errno);
}

enum class Kind { MISSING, REGULAR, DIRECTORY, OTHER, UNREACHABLE };

// What stands at the path (following links); for one that cannot be reached, the reason.
Kind kind_of(const std::string& path, std::string& why)
{
    struct stat info {};
    if (stat_path(path.c_str(), &info) != 0) {
        if (errno == ENOENT || errno == ENOTDIR) return Kind::MISSING;
        why = std::strerror(errno);
        return Kind::UNREACHABLE;
    }
    if (S_ISREG(info.st_mode)) return Kind::REGULAR;
    return S_ISDIR(info.st_mode) ? Kind::DIRECTORY : Kind::OTHER;
}

// A file the door opens for reading: "" or what is wrong with it.
std::string readable_file_problem(Context& c, const std::string& host)
{
    std::string why;
    switch (kind_of(host, why)) {
    case Kind::MISSING: return "no such file";
    case Kind::UNREACHABLE: return "cannot be reached by " + user_text(c) + " (" + why + ")";
    case Kind::DIRECTORY: return "a directory, not a file";
    case Kind::OTHER: return "not a regular file";
    case Kind::REGULAR: break;
    }
    why = access_problem(host, R_OK);
    return why.empty() ? "" : "not readable by " + user_text(c) + " (" + why + ")";
}

// What is wrong with a file the door writes, and what mends it.
struct Problem {
    std::string why;  // "" when nothing is
    std::string fix;
};

// A file the door opens to read and write, or creates when it is missing (an append, the
// node status file, a record file).
Problem writable_file_problem(Context& c, const std::string& host, bool may_create)
{
    std::string why;
    switch (kind_of(host, why)) {
    case Kind::UNREACHABLE:
        return {"cannot be reached by " + user_text(c) + " (" + why + ")", "let " + user_text(c) + " reach it"};
    case Kind::DIRECTORY: return {"a directory, not a file", "correct the line"};
    case Kind::OTHER: return {"not a regular file", "correct the line"};
    case Kind::REGULAR:
        why = access_problem(host, R_OK | W_OK);
        if (why.empty()) return {};
        return {"not writable by " + user_text(c) + " (" + why + ")", "make it writable by " + user_text(c)};
    case Kind::MISSING: break;
    }
    if (!may_create) return {"no such file", "put it there, or correct the line"};
    std::string dir = directory_of(host);
    if (!is_directory(dir))
        return {"cannot be made: there is no directory " + dir, "make the directory, or correct the line"};
    why = access_problem(dir, W_OK | X_OK);
    if (why.empty()) return {};
    return {"cannot be made: " + dir + " is not writable by " + user_text(c) + " (" + why + ")",
            "let " + user_text(c) + " write in " + dir};
}

// A directory quizzel-door makes when it is missing: "" or what is wrong.
std::string makeable_directory_problem(Context& c, const std::string& dir)
{
    std::string at = dir;
    std::string why;
    Kind kind = kind_of(at, why);
    while (kind == Kind::MISSING && at != "/" && at != ".") {
        at = directory_of(at);
        kind = kind_of(at, why);
    }
    if (kind == Kind::UNREACHABLE) return "cannot be reached by " + user_text(c) + " (" + why + ")";
    if (kind != Kind::DIRECTORY) return at + " is not a directory";
    why = access_problem(at, W_OK | X_OK);
    if (why.empty()) return {};
    return (at == dir ? "not writable by " : "cannot be made: " + at + " is not writable by ") + user_text(c) + " (" +
           why + ")";
}

// ---- quizzel-door's own -------------------------------------------------------------------

void check_directories(Context& c, const std::string& config_file)
{
    const std::string& nodes = c.s.config.nodes;
    std::string why = makeable_directory_problem(c, nodes);
    if (!why.empty()) {
        c.fault(nodes + ": " + why + "; quizzel-door makes each node's directory there: set nodes in " + config_file +
                " to a directory that user may write, or give it that directory");
        return;
    }
    if (!is_directory(c.node_dir)) return;
    why = access_problem(c.node_dir, W_OK | X_OK);
    if (!why.empty())
        c.fault(c.node_dir + ": not writable by " + user_text(c) + " (" + why +
                "); the node's door writes its files there: give that user the directory");
}

// The door's program: a path was tested by read_setup; a bare name is looked for on the PATH
// as the door's start looks for it.
void check_program(Context& c, const std::string& config_file)
{
    const std::string& program = c.s.program;
    if (program.find('/') != std::string::npos) return;
    const char* env = std::getenv("PATH");
    std::string path = env ? env : "/bin:/usr/bin";
    std::size_t at = 0;
    while (at <= path.size()) {
        std::size_t end = path.find(':', at);
        if (end == std::string::npos) end = path.size();
        std::string dir = path.substr(at, end - at);
        if (is_executable_file(join_path(dir.empty() ? "." : dir, program))) return;
        at = end + 1;
    }
    c.fault("door " + program + ": not beside quizzel-door and not on the PATH (" + path + "); set door in " +
            config_file + " to the door's path");
}

// ---- QUIZZEL.CNF ----------------------------------------------------------------------------

// What the check goes on with: the files lines 2 and 3 name, as DOS names (empty when a
// fault was found in the line), and the level, when one was read.
struct Questionnaire {
    std::string script;
    std::string answers;
    bool level_read = false;
    int level = 0;
};

std::string cnf_named_by(const Context& c, int line) { return c.cnf_host + ": line " + std::to_string(line); }
std::string cnf_fault(const Context& c, int line, const std::string& text)
{
    return cnf_named_by(c, line) + " " + text;
}

// A byte that has no place in a line of text (a tab has).
std::size_t control_at(const std::string& text)
{
    for (std::size_t i = 0; i < text.size(); ++i)
        if (static_cast<unsigned char>(text[i]) < ' ' && text[i] != TAB) return i;
    return std::string::npos;
}

bool is_blank(char ch) { return ch == ' ' || ch == TAB; }

// The faults of the level as the door reads it.
bool check_level(Context& c, const QuestionnaireLines& read, Questionnaire& q)
{
    if (read.level_line == 0) {
        if (c.full())
            c.fault(cnf_fault(c, CNF_LEVEL_LINE,
                              "is missing: no upgrade level, so the door upgrades nobody; write the "
                              "level a completed questionnaire earns (0 for none)"));
        return true;
    }
    if (!read.level_ok) {
        c.fault(cnf_fault(c, read.level_line,
                          "\"" + shown(read.level_word) +
                              "\" is not a number the door can read: it "
                              "would stop with a runtime error at every call; write the upgrade level "
                              "there (0 for none)"));
        return false;
    }
    int value = read.level;
    if (value > MAX_USERS_LEVEL) {
        c.fault(cnf_fault(c, read.level_line,
                          "holds level " + std::to_string(value) +
                              ", and a USERS record keeps levels "
                              "up to " +
                              std::to_string(MAX_USERS_LEVEL) + " (it would keep " +
                              std::to_string(value & MAX_USERS_LEVEL) + "): write a level from 0 to " +
                              std::to_string(MAX_USERS_LEVEL)));
        return false;
    }
    if (value < 0 && c.full())
        c.fault(cnf_fault(c, read.level_line,
                          "holds level " + std::to_string(value) +
                              ", below every caller's, so the "
                              "door upgrades nobody: write the level a completed questionnaire earns (0 "
                              "for none)"));
    q.level_read = true;
    q.level = value;
    return true;
}

// The file line 2 or 3 names: "" when it names none or names it too long.
std::string check_named_file(Context& c, const std::string& text, int n, const char* what)
{
    std::size_t length = trimmed_right(text).size();
    if (length > CNF_LINE_CHARS) {
        c.fault(cnf_fault(c, n,
                          "is " + std::to_string(length) + " characters long and the door reads " +
                              std::to_string(CNF_LINE_CHARS) + ": give the " + what + " a shorter path"));
        return {};
    }
    std::string name = dos_name(text, CNF_LINE_CHARS);
    if (name.empty())
        c.fault(cnf_fault(c, n, std::string("names no ") + what + ": write its DOS path there (C:\\...)"));
    return name;
}

// Reads QUIZZEL.CNF. False when it cannot be read as four lines of text (the fault said why);
// the files it names are then not looked at.
bool check_questionnaire_config(Context& c, Questionnaire& q)
{
    std::string bytes;
    bool whole = false;
    std::string why = read_file_start(c.cnf_host, CNF_READ_LIMIT, bytes, whole);
    if (!why.empty()) {
        c.fault(c.cnf_host + ": " + why +
                "; the door reads its questionnaire's configuration from it: make it readable by " + user_text(c));
        return false;
    }
    std::vector<TextLine> lines = split_lines(bytes);
    // Of a file cut at the limit, the last line read may be a part of one.
    if (!whole && !lines.empty()) lines.pop_back();
    std::size_t looked_at = std::min<std::size_t>(lines.size(), CNF_LINES);
    for (std::size_t i = 0; i < looked_at; ++i) {
        std::size_t at = control_at(lines[i].text);
        if (at == std::string::npos) continue;
        char code[8];
        std::snprintf(code, sizeof code, "%02X", static_cast<unsigned char>(lines[i].text[at]));
        c.fault(cnf_fault(c, static_cast<int>(i + 1),
                          std::string("holds a control character (byte ") + code +
                              "h): this is not four lines of text (driver, script, answers "
                              "file, level); write them"));
        return false;
    }
    if (!whole && lines.size() < CNF_LINES) {
        c.fault(c.cnf_host + ": its first four lines are not within its first " + std::to_string(CNF_READ_LIMIT) +
                " bytes: this is not the questionnaire's four-line configuration; write it");
        return false;
    }
    QuestionnaireLines read = read_questionnaire_lines(lines);
    q.script = check_named_file(c, read.script_line, CNF_SCRIPT_LINE, "script");
    q.answers = check_named_file(c, read.answers_line, CNF_ANSWERS_LINE, "answers file");
    check_level(c, read, q);
    return true;
}

// ---- The script ---------------------------------------------------------------------------

// The length of the well-formed UTF-8 sequence at `at` beyond ASCII, 0 when there is none. A
// sequence cut by the end of what was read counts as well-formed.
std::size_t utf8_sequence(std::string_view bytes, std::size_t at)
{
    auto b = [&bytes](std::size_t i) { return static_cast<unsigned char>(bytes[i]); };
    unsigned char lead = b(at);
    std::size_t length = lead >= 0xC2 && lead <= 0xDF   ? 2
                         : lead >= 0xE0 && lead <= 0xEF ? 3
                         : lead >= 0xF0 && lead <= 0xF4 ? 4
                                                        : 0;
    if (length == 0) return 0;
    for (std::size_t k = 1; k < length; ++k) {
        if (at + k >= bytes.size()) return length;
        unsigned char next = b(at + k);
        if (next < 0x80 || next > 0xBF) return 0;
        // The second byte rules out the overlong forms, the surrogates and what lies past U+10FFFF.
        if (k == 1 && ((lead == 0xE0 && next < 0xA0) || (lead == 0xED && next > 0x9F) ||
                       (lead == 0xF0 && next < 0x90) || (lead == 0xF4 && next > 0x8F)))
            return 0;
    }
    return length;
}

// Where the first character beyond ASCII begins when all of `bytes` is well-formed UTF-8;
// npos when some byte is not UTF-8, or none lies beyond ASCII.
std::size_t first_utf8_character(std::string_view bytes)
{
    std::size_t first = std::string_view::npos;
    for (std::size_t i = 0; i < bytes.size();) {
        if (static_cast<unsigned char>(bytes[i]) < 0x80) {
            ++i;
            continue;
        }
        std::size_t length = utf8_sequence(bytes, i);
        if (length == 0) return std::string_view::npos;
        if (first == std::string_view::npos) first = i;
        i += length;
    }
    return first;
}

// What a caller sees for bytes the door sends as CP437.
std::string as_cp437(std::string_view bytes)
{
    std::string shown_text;
    for (char ch : bytes) pc::append_cp437_utf8(shown_text, static_cast<unsigned char>(ch));
    return shown_text;
}

std::string shell_quoted(const std::string& path)
{
    std::string out = "'";
    for (char ch : path) out += ch == '\'' ? std::string("'\\''") : std::string(1, ch);
    return out + "'";
}

// A script a Linux editor saved as UTF-8, or with a byte-order mark: the door sends its bytes
// as CP437, so every character beyond ASCII reaches the caller as two or three others.
void check_script_encoding(Context& c, const std::string& host)
{
    std::string bytes;
    bool whole = false;
    if (!read_file_start(host, SCRIPT_READ_LIMIT, bytes, whole).empty()) return;
    bool bom = bytes.compare(0, UTF8_BOM_SIZE, UTF8_BOM) == 0;
    std::string_view body = std::string_view(bytes).substr(bom ? UTF8_BOM_SIZE : 0);
    std::size_t first = first_utf8_character(body);
    std::string quoted = shell_quoted(host);
    std::string temp = shell_quoted(host + ".cp437");
    if (first != std::string_view::npos) {
        std::string_view character = body.substr(first, utf8_sequence(body, first));
        c.fault(host + ": saved as UTF-8" + (bom ? " with a byte-order mark" : "") +
                ", and the door sends CP437: callers see \"" + as_cp437(character) + "\" for \"" +
                std::string(character) + "\"; convert it: iconv -f UTF-8 -t CP437//TRANSLIT " + quoted + " > " + temp +
                " && mv " + temp + " " + quoted);
    } else if (bom) {
        c.fault(host + ": begins with a UTF-8 byte-order mark, which callers see as \"" + as_cp437(UTF8_BOM) +
                "\"; take it off: tail -c +4 " + quoted + " > " + temp + " && mv " + temp + " " + quoted);
    }
}

void check_script(Context& c, const Questionnaire& q)
{
    if (q.script.empty()) return;
    std::string host = named_host_path(c, cnf_named_by(c, CNF_SCRIPT_LINE), "script", q.script);
    if (host.empty()) return;
    std::string why = readable_file_problem(c, host);
    if (!why.empty()) {
        c.fault(cnf_fault(c, CNF_SCRIPT_LINE,
                          "names the script " + both_names(q.script, host) + ": " + why +
                              "; callers would see the banner and go straight back: put the script "
                              "there, readable by " +
                              user_text(c) + ", or correct the line"));
        return;
    }
    if (c.full()) check_script_encoding(c, host);
}

// ---- The files the door writes ------------------------------------------------------------

// A file the door appends to or updates: the fault, with what it costs the call.
void check_written_file(Context& c, const std::string& named_by, const char* what, const std::string& dos,
                        const std::string& host, bool may_create, const char* cost)
{
    if (host.empty()) return;
    Problem problem = writable_file_problem(c, host, may_create);
    if (!problem.why.empty())
        c.fault(named_by + " names the " + what + " " + both_names(dos, host) + ": " + problem.why + "; " + cost +
                ": " + problem.fix);
}

void check_answers(Context& c, const Questionnaire& q)
{
    if (q.answers.empty()) return;
    std::string named_by = cnf_named_by(c, CNF_ANSWERS_LINE);
    check_written_file(c, named_by, "answers file", q.answers, named_host_path(c, named_by, "answers file", q.answers),
                       true, "every completed questionnaire would be lost");
}

// ---- PCBOARD.DAT and the files it names ------------------------------------------------------

std::string dat_named_by(const Context& c, int line) { return c.dat_host + ": line " + std::to_string(line); }

bool is_eof_line(const std::string& line) { return line.size() == 1 && line[0] == CTRL_Z; }

void check_dat_length(Context& c)
{
    if (c.dat.size() >= static_cast<std::size_t>(DAT_LAST_LINE_USED)) return;
    c.fault(c.dat_host + ": has " + std::to_string(c.dat.size()) +
            " lines, and the door reads its settings by line "
            "number up to line " +
            std::to_string(DAT_LAST_LINE_USED) + ": give it all of PCBOARD.DAT's lines");
}

// A number line that is not blank but reads as 0 (a trailing blank, a word).
void check_dat_numbers(Context& c)
{
    for (const NumberLine& n : DAT_NUMBER_LINES) {
        std::string text = dat_line(c, n.line);
        if (is_eof_line(text)) continue;
        // The door reads the first 9 characters after its blanks: a signed number and nothing else.
        std::string_view read = std::string_view(text).substr(0, DAT_NUMBER_CHARS);
        read.remove_prefix(std::min(read.size(), read.find_first_not_of(' ')));
        std::int32_t value = 0;
        if (read.empty() || decimal_number(read, value)) continue;
        c.fault(dat_named_by(c, n.line) + " (" + n.meaning + ") \"" + shown(text) +
                "\" reads as 0: write the number "
                "alone on the line, with nothing after it");
    }
}

bool dat_switch_on(const Context& c, int line)
{
    std::string text = dat_line(c, line);
    return !text.empty() && (text[0] == '-' || text[0] == 'Y');
}

// The caller log's name as the door forms it: line 30, and on a network board the node's id
// (line 91 of the node's copy) after it.
void check_caller_log(Context& c)
{
    std::string text = dat_line(c, DAT_CALLER_LOG_LINE).substr(0, DAT_TEXT_CHARS);
    if (dat_switch_on(c, DAT_NETWORK_LINE)) text += dat_line(c, DAT_LINE_NODE).substr(0, DAT_TEXT_CHARS);
    std::string dos = dos_name(text, DOS_NAME_CHARS);
    if (dos.empty()) return;  // no caller log
    std::string named_by = dat_named_by(c, DAT_CALLER_LOG_LINE);
    check_written_file(c, named_by, "caller log", dos, named_host_path(c, named_by, "caller log", dos), true,
                       "each line the door logs would be lost and hold the call up for as long as 15 seconds");
}

// The board's USERS file, when the door reads and writes the callers' records in it. The
// launcher makes it on the first call (board_users.h): a directory that takes it will do.
void check_board_users(Context& c)
{
    if (c.s.config.users != UsersChoice::BOARD) return;
    std::string dos = dos_name(dat_line(c, DAT_LINE_USERS).substr(0, DAT_TEXT_CHARS), DOS_NAME_CHARS);
    if (dos.empty()) return;  // the plan of the call says so
    std::string named_by = dat_named_by(c, DAT_LINE_USERS);
    std::string host = named_host_path(c, named_by, "USERS file", dos);
    if (!host.empty()) c.files.pop_back();  // compared with the others once they are known
    c.users_host = host;
    c.users_named = named_by + " names the USERS file " + both_names(dos, host);
    check_written_file(c, named_by, "USERS file", dos, host, true,
                       "the door reads the caller's record from it and writes it back at the end of every call");
}

// The board's USERS file is written record by record at callers' numbers, the first time by
// quizzel-door before the door starts: one that is another of the door's files (a slip on line
// 29) would have that file's bytes written over.
void check_users_apart(Context& c)
{
    if (c.users_host.empty()) return;
    for (const auto& [host, what] : c.files) {
        if (!same_file(host, c.users_host)) continue;
        c.fault(c.users_named + ", which is the " + what +
                ": callers' records would be written over it; give the USERS "
                "file a file of its own (C:\\PCB\\USERS)");
        return;
    }
}

// Whether the security-level file lists the level as the door looks it up: a line's second
// field, by its digits, as a 16-bit number.
bool lists_level(std::string_view file, int level)
{
    for (const std::string& text : readbas_lines(file, file.size())) {
        BoundedString<255> line(std::string_view(text).substr(0, LEVELS_LINE_CHARS));
        BoundedString<255> field;
        split_token(field, line);  // the level's name
        split_token(field, line);
        if (digits_int(field) == level) return true;
    }
    return false;
}

void check_levels(Context& c, const Questionnaire& q)
{
    if (!q.level_read || q.level == 0) return;  // nobody is upgraded, and the file is never read
    std::string named_by = dat_named_by(c, DAT_LIMITS_LINE);
    std::string dos = dos_name(dat_line(c, DAT_LIMITS_LINE).substr(0, DAT_TEXT_CHARS), LEVELS_NAME_CHARS);
    const char* cost = "every caller the questionnaire upgrades would meet a fatal error instead";
    if (dos.empty()) {
        c.fault(named_by + " names no security-level file; " + cost + ": write its DOS path there (C:\\PCB\\LEVELS)");
        return;
    }
    std::string host = named_host_path(c, named_by, "security-level file", dos);
    if (host.empty()) return;
    std::string why = readable_file_problem(c, host);
    std::string bytes;
    bool whole = false;
    if (why.empty()) why = read_file_start(host, LEVELS_READ_LIMIT, bytes, whole);
    if (!why.empty()) {
        c.fault(named_by + " names the security-level file " + both_names(dos, host) + ": " + why + "; " + cost +
                ": put it there, readable by " + user_text(c));
        return;
    }
    if (lists_level(bytes, q.level)) return;
    std::string level = std::to_string(q.level);
    c.fault(host + ": lists no level " + level + " (the upgrade level of " + c.cnf_host +
            "), so an upgraded caller would "
            "get a time limit of 0 minutes: add a line NAME " +
            level + " MINUTES DOWNLOAD_K");
}

// The node status file: opened to read and write whenever the door looks for chat requests.
void check_node_status(Context& c)
{
    std::string dos = dos_name(dat_line(c, DAT_NODE_STATUS_LINE).substr(0, DAT_TEXT_CHARS), DOS_NAME_CHARS);
    if (dos.empty()) return;
    std::string why;
    std::string host = door_host_path(c, dos, why);
    if (host.empty() || kind_of(host, why) == Kind::MISSING) return;  // none: the door does without
    check_written_file(c, dat_named_by(c, DAT_NODE_STATUS_LINE), "node status file", dos, host, false,
                       "each look for chat requests would hold the call up for as long as 15 seconds");
}

// quizzel-door's own log of calls, appended to at the end of every call, never through a
// link; its directory is made when only it is missing. A log that cannot be written costs no
// call, only its record, so the full check alone looks at it.
void check_call_log(Context& c, const std::string& config_file)
{
    const std::string& log = c.s.log_path;
    if (log.empty()) return;
    const std::string cost = "; the line of every call would be lost (the calls go on): ";
    struct stat info {};
    if (lstat(log.c_str(), &info) == 0 && S_ISLNK(info.st_mode)) {
        c.fault(log + ": a symbolic link, which the log of calls is never written through" + cost + "set log in " +
                config_file + " to the file itself");
        return;
    }
    std::string dir = directory_of(log);
    // A nodes directory that cannot be had is one fault, said by the nodes directory's check.
    if (dir == c.s.config.nodes && !makeable_directory_problem(c, dir).empty()) return;
    if (!is_directory(dir)) {
        std::string why = makeable_directory_problem(c, dir);
        if (!why.empty())
            c.fault(dir + ": " + why + cost + "set log in " + config_file + " to a file that user may write");
        return;
    }
    Problem problem = writable_file_problem(c, log, true);
    if (problem.why.empty()) return;
    std::string kind_why;
    bool not_a_file = kind_of(log, kind_why) == Kind::DIRECTORY || kind_of(log, kind_why) == Kind::OTHER;
    c.fault(log + ": " + problem.why + cost + (not_a_file ? "set log in " + config_file + " to a file" : problem.fix));
}

}  // namespace

QuestionnaireLines read_questionnaire_lines(const std::vector<TextLine>& lines)
{
    QuestionnaireLines read;
    auto line = [&lines](int n) {
        return static_cast<std::size_t>(n) <= lines.size() ? lines[static_cast<std::size_t>(n - 1)].text : "";
    };
    read.script_line = line(CNF_SCRIPT_LINE);
    read.answers_line = line(CNF_ANSWERS_LINE);
    // The level: blanks and line ends skipped from line 4 on, then the next word.
    for (std::size_t i = CNF_LINES - 1; i < lines.size(); ++i) {
        const std::string& text = lines[i].text;
        std::size_t start = 0;
        while (start < text.size() && is_blank(text[start])) ++start;
        if (start == text.size()) continue;
        std::size_t end = start;
        while (end < text.size() && !is_blank(text[end])) ++end;
        read.level_line = static_cast<int>(i + 1);
        read.level_word = text.substr(start, end - start);
        std::int32_t value = 0;
        read.level_ok = decimal_number(std::string_view(read.level_word).substr(0, CNF_NUMBER_CHARS), value) &&
                        value >= std::numeric_limits<std::int16_t>::min() &&
                        value <= std::numeric_limits<std::int16_t>::max();
        if (read.level_ok) read.level = value;
        break;
    }
    return read;
}

std::vector<std::string> check_setup(const Setup& setup, int node, CheckScope scope)
{
    return check_setup(setup, node_setup(setup, node), scope);
}

std::vector<std::string> check_setup(const Setup& setup, const NodeSetup& node, CheckScope scope)
{
    Context c{setup, scope, node.drives, node.dir, node.paths, {}, {}, {}, {}, {}, {}, {}, {}};
    c.cnf_host = c.paths.host_path_of(setup.door_config);
    c.dat_host = join_path(setup.config.board, setup.config.pcboard_dat);
    c.dat = readbas_lines(node.pcboard_dat, c.full() ? DAT_LINES_READ : DAT_LAST_LINE_OF_A_CALL);

    const std::string& config_file = setup.config_file;
    check_directories(c, config_file);
    check_program(c, config_file);
    Questionnaire q;
    bool cnf_read = check_questionnaire_config(c, q);
    if (c.full()) {
        check_dat_length(c);
        check_dat_numbers(c);
    }
    check_board_users(c);
    check_caller_log(c);
    if (cnf_read) {
        check_script(c, q);
        check_answers(c, q);
        check_levels(c, q);
    }
    check_node_status(c);
    c.files.emplace_back(c.dat_host, "board's PCBOARD.DAT");
    c.files.emplace_back(c.cnf_host, "questionnaire's configuration");
    check_users_apart(c);
    if (c.full()) check_call_log(c, config_file);
    return c.faults;
}

std::vector<std::string> faults_after_call(const LaunchOptions& options, int node)
{
    Setup setup;
    LaunchError error;
    if (!read_setup(options, setup, error)) return {};
    return check_setup(setup, node, CheckScope::FULL);
}

}  // namespace launcher
