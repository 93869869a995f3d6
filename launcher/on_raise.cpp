// on_raise: the words of the setting, their substitution, and the bounded run.
#include "on_raise.h"

#include <errno.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstring>

#include "call_log.h"
#include "door_process.h"

extern char** environ;

namespace launcher {

namespace {

struct Field {
    const char* word;
    const char* variable;
};
constexpr Field FIELDS[] = {
    {"{number}", "QUIZZEL_USER_NUMBER"}, {"{name}", "QUIZZEL_USER_NAME"}, {"{old}", "QUIZZEL_LEVEL_BEFORE"},
    {"{new}", "QUIZZEL_LEVEL"},          {"{node}", "QUIZZEL_NODE"},
};

constexpr int WAIT_STEP_MS = 100;
constexpr unsigned FIRST_OTHER_FD = 3;     // past standard input, output and error
constexpr rlim_t MAX_FD_CLOSED = 65536;    // where a kernel without close_range stops the loop
constexpr std::size_t KEPT_OUTPUT = 4096;  // the end of its output, for its last line
constexpr std::size_t SHOWN_LINE = 200;
// Signals the launcher ignores; a program it starts gets them as programs do.
constexpr int IGNORED[] = {SIGPIPE, SIGQUIT, SIGTSTP, SIGTTIN, SIGTTOU};

std::string field_value(std::size_t i, const RaiseFacts& f)
{
    switch (i) {
    case 0: return std::to_string(f.user_number);
    case 1: return f.name;
    case 2: return std::to_string(f.old_level);
    case 3: return std::to_string(f.new_level);
    default: return std::to_string(f.node);
    }
}

// "{...}" in a word that names none of the fields: a mistake worth a line at once.
std::string unknown_field(const std::string& word)
{
    for (std::size_t at = word.find('{'); at != std::string::npos; at = word.find('{', at + 1)) {
        std::size_t close = word.find('}', at);
        if (close == std::string::npos) return {};
        std::string_view candidate(word.data() + at, close - at + 1);
        bool known = false;
        for (const Field& f : FIELDS) known = known || candidate == f.word;
        if (!known) return std::string(candidate);
    }
    return {};
}

// Shells whose -c takes the next word as code, and env, which runs the program after its
// settings.
constexpr const char* SHELLS[] = {"sh", "bash", "dash", "ash", "ksh", "mksh", "zsh", "csh", "tcsh", "fish", "busybox"};
constexpr const char* ENV_PROGRAM = "env";
constexpr const char* NAME_FIELD = "{name}";

std::string base_name(const std::string& path) { return path.substr(path.find_last_of('/') + 1); }

// The word a shell runs as code: the one after the option cluster holding `c` (sh -c, sh -ec),
// the program found past env and its settings. npos when the command runs no shell code.
std::size_t shell_code_word(const std::vector<std::string>& words)
{
    std::size_t i = 0;
    if (base_name(words[0]) == ENV_PROGRAM) {
        for (++i; i < words.size() &&
                  (words[i].empty() || words[i].front() == '-' || words[i].find('=') != std::string::npos);)
            ++i;
        if (i >= words.size()) return std::string::npos;
    }
    std::string program = base_name(words[i]);
    bool shell = false;
    for (const char* name : SHELLS) shell = shell || program == name;
    if (!shell) return std::string::npos;
    bool code_next = false;
    for (++i; i < words.size() && words[i].size() > 1 && words[i][0] == '-' && words[i] != "--"; ++i)
        code_next = code_next || (words[i][1] != '-' && words[i].find('c') != std::string::npos);
    return code_next && i < words.size() ? i : std::string::npos;
}

// The last line of what the command wrote, cut to fit a log line. It goes to the sysop's
// terminal too, and may echo the caller's name: its control characters are taken out.
std::string last_line(const std::string& output)
{
    std::size_t end = output.find_last_not_of(" \t\r\n");
    if (end == std::string::npos) return {};
    std::size_t newline = output.find_last_of('\n', end);
    std::size_t start = newline == std::string::npos ? 0 : newline + 1;
    return one_line(std::string_view(output).substr(start, std::min(end + 1 - start, SHOWN_LINE)));
}

// Every descriptor above standard error closed, the caller's socket among them: by
// close_range where the kernel has it, else one by one up to the process's limit. In the
// child, between fork and exec.
void close_other_descriptors()
{
    if (close_range(FIRST_OTHER_FD, ~0U, 0) == 0) return;
    struct rlimit limit {};
    rlim_t top = getrlimit(RLIMIT_NOFILE, &limit) == 0 && limit.rlim_cur != RLIM_INFINITY ? limit.rlim_cur
                                                                                          : MAX_FD_CLOSED;
    for (rlim_t fd = FIRST_OTHER_FD; fd < std::min<rlim_t>(top, MAX_FD_CLOSED); ++fd) close(static_cast<int>(fd));
}

// In the child, between fork and exec: only async-signal-safe calls.
[[noreturn]] void become_command(char* const* argv, char* const* envp, int output, pid_t parent)
{
    setpgid(0, 0);
    struct sigaction dfl {};
    dfl.sa_handler = SIG_DFL;
    sigemptyset(&dfl.sa_mask);
    for (int signo : IGNORED) sigaction(signo, &dfl, nullptr);
    sigset_t none;
    sigemptyset(&none);
    sigprocmask(SIG_SETMASK, &none, nullptr);
    prctl(PR_SET_PDEATHSIG, SIGKILL);
    if (getppid() != parent) _exit(127);
    int null = open("/dev/null", O_RDONLY);
    if (null < 0 || dup2(null, 0) < 0 || dup2(output, 1) < 0 || dup2(output, 2) < 0) _exit(127);
    close_other_descriptors();
    execvpe(argv[0], argv, envp);
    const char* why = std::strerror(errno);
    for (const char* part : {"cannot run ", static_cast<const char*>(argv[0]), ": ", why}) {
        ssize_t written = write(STDERR_FILENO, part, std::strlen(part));
        (void)written;  // nobody to tell if the pipe itself is gone
    }
    _exit(127);
}

enum class Stop { NONE, TIMED_OUT, BBS_ENDED };

struct Ending {
    int status = 0;
    Stop stop = Stop::NONE;
    std::string output;  // its end (KEPT_OUTPUT bytes)
};

void keep(std::string& kept, const char* bytes, ssize_t n)
{
    if (n <= 0) return;
    kept.append(bytes, static_cast<std::size_t>(n));
    if (kept.size() > KEPT_OUTPUT) kept.erase(0, kept.size() - KEPT_OUTPUT);
}

// Waits for the command, taking its output, until it ends, its time is up or the BBS
// ends the launcher (SIGTERM, which comes after the hang-up's SIGHUP); then its whole
// process group is killed.
Ending wait_bounded(pid_t pid, int output, int timeout_seconds)
{
    Ending end;
    bool reading = true;
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(timeout_seconds);
    for (;;) {
        if (waitpid(pid, &end.status, WNOHANG) == pid) break;
        if (hang_up_signal() == SIGTERM) end.stop = Stop::BBS_ENDED;
        else if (std::chrono::steady_clock::now() >= deadline) end.stop = Stop::TIMED_OUT;
        if (end.stop != Stop::NONE) {
            kill(-pid, SIGKILL);
            while (waitpid(pid, &end.status, 0) < 0 && errno == EINTR) {
            }
            break;
        }
        pollfd p{reading ? output : -1, POLLIN, 0};
        if (poll(&p, 1, WAIT_STEP_MS) > 0) {
            char buffer[1024];
            ssize_t n = read(output, buffer, sizeof buffer);
            keep(end.output, buffer, n);
            if (n == 0) reading = false;
        }
    }
    // What it wrote just before its end, without waiting for a process it left behind.
    fcntl(output, F_SETFL, O_NONBLOCK);
    char buffer[1024];
    ssize_t n;
    while (reading && (n = read(output, buffer, sizeof buffer)) > 0) keep(end.output, buffer, n);
    return end;
}

std::vector<std::string> command_environment(const RaiseFacts& facts)
{
    std::vector<std::string> env;
    for (char** e = environ; e && *e; ++e) {
        std::string entry(*e);
        bool ours = false;
        for (const Field& f : FIELDS) ours = ours || entry.rfind(std::string(f.variable) + "=", 0) == 0;
        if (!ours) env.push_back(entry);
    }
    for (std::size_t i = 0; i < std::size(FIELDS); ++i)
        env.push_back(std::string(FIELDS[i].variable) + "=" + field_value(i, facts));
    return env;
}

// The word of `words` where the caller's name would stand first and begin with '-', so the
// program could take it for an option ("--delete"); npos when there is none. A name after a
// "--" word, or after a shell's command string (one of the shell's positional parameters), is
// an operand whatever it begins with.
std::size_t name_taken_for_an_option(const std::vector<std::string>& words, const std::string& name)
{
    if (name.empty() || name.front() != '-') return std::string::npos;
    std::size_t code = shell_code_word(words);
    for (std::size_t i = 0; i < words.size(); ++i) {
        if (words[i] == "--" || (code != std::string::npos && i >= code)) return std::string::npos;
        if (words[i].rfind(NAME_FIELD, 0) == 0) return i;
    }
    return std::string::npos;
}

}  // namespace

std::string parse_on_raise(std::string_view text, std::vector<std::string>& words)
{
    words.clear();
    std::size_t i = 0;
    while (i < text.size()) {
        if (text[i] == ' ' || text[i] == '\t') {
            ++i;
            continue;
        }
        std::string word;
        if (text[i] == '"') {
            // Inside the quotes \" is a quote and \\ a backslash; nothing else is special.
            for (++i;; ++i) {
                if (i >= text.size()) return "a \" with no \" to close it";
                if (text[i] == '"') break;
                if (text[i] == '\\' && i + 1 < text.size() && (text[i + 1] == '"' || text[i + 1] == '\\')) ++i;
                word += text[i];
            }
            ++i;
        } else {
            std::size_t end = text.find_first_of(" \t\"", i);
            if (end == std::string_view::npos) end = text.size();
            word = std::string(text.substr(i, end - i));
            i = end;
        }
        std::string unknown = unknown_field(word);
        if (!unknown.empty())
            return "unknown " + unknown + " (the fields are {number}, {name}, {old}, {new} and {node})";
        words.push_back(word);
    }
    if (words.empty() || words.front().empty()) return "no program to run";
    // The numbers are safe in shell code; the name, which the caller chose, is not.
    std::size_t code = shell_code_word(words);
    if (code != std::string::npos && words[code].find(NAME_FIELD) != std::string::npos)
        return "{name} in the command string of a shell's -c runs the caller's name as shell code: put "
               "\"$QUIZZEL_USER_NAME\" there (it is in the command's environment), or {name} as an argument after "
               "the string";
    return {};
}

std::vector<std::string> on_raise_arguments(const std::vector<std::string>& words, const RaiseFacts& facts)
{
    std::vector<std::string> args;
    for (const std::string& word : words) {
        std::string out;
        for (std::size_t i = 0; i < word.size();) {
            bool replaced = false;
            for (std::size_t f = 0; f < std::size(FIELDS) && !replaced; ++f) {
                std::string_view field = FIELDS[f].word;
                if (word.compare(i, field.size(), field) == 0) {
                    out += field_value(f, facts);
                    i += field.size();
                    replaced = true;
                }
            }
            if (!replaced) out += word[i++];
        }
        args.push_back(out);
    }
    return args;
}

std::string run_on_raise(const std::vector<std::string>& words, const RaiseFacts& facts, int timeout_seconds)
{
    if (name_taken_for_an_option(words, facts.name) != std::string::npos)
        return "on_raise not run: the caller's name \"" + one_line(facts.name) +
               "\" begins with '-', which the command could take for an option: put -- before {name} if the "
               "program reads it so, and raise this caller by hand";
    std::vector<std::string> args = on_raise_arguments(words, facts);
    std::vector<std::string> env = command_environment(facts);
    std::vector<char*> argv, envp;
    for (std::string& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    for (std::string& e : env) envp.push_back(e.data());
    envp.push_back(nullptr);

    int output[2];
    if (pipe2(output, O_CLOEXEC) != 0) return std::string("on_raise not run: ") + std::strerror(errno);
    pid_t parent = getpid();
    pid_t pid = fork();
    if (pid == 0) become_command(argv.data(), envp.data(), output[1], parent);
    close(output[1]);
    if (pid < 0) {
        close(output[0]);
        return std::string("on_raise not run: ") + std::strerror(errno);
    }
    setpgid(pid, pid);  // as the child does: no moment where a kill of its group misses it

    Ending end = wait_bounded(pid, output[0], timeout_seconds);
    close(output[0]);
    std::string said = last_line(end.output);
    std::string tail = said.empty() ? "" : ": " + said;
    switch (end.stop) {
    case Stop::TIMED_OUT: return "on_raise killed after " + std::to_string(timeout_seconds) + " s" + tail;
    case Stop::BBS_ENDED: return "on_raise stopped: the BBS ended quizzel-door" + tail;
    case Stop::NONE: break;
    }
    if (WIFSIGNALED(end.status)) return "on_raise failed (signal " + std::to_string(WTERMSIG(end.status)) + ")" + tail;
    if (WEXITSTATUS(end.status) != 0)
        return "on_raise failed (exit " + std::to_string(WEXITSTATUS(end.status)) + ")" + tail;
    return ON_RAISE_DONE;
}

}  // namespace launcher
