// dial: be the caller of a door, from this terminal. A pty stands in for the modem line:
// the door gets its slave as its COM port (PC_COM1 unless --line says otherwise), and this
// terminal is the caller's terminal on the master side, as a BBS terminal program would be:
// raw keys go down the line, and what the door sends is shown with its PC characters (CP437)
// in this terminal's UTF-8. Ctrl-] hangs up: the line goes dead and the door sees its
// carrier drop. dial ends when the door does, with the door's exit code.
//
//   dial [--line VAR] [--stdio PATH] [--stderr PATH] [--] PROGRAM [ARGUMENT...]
//
// The door's standard input and output (and standard error, unless --stderr names another
// file) are PATH, /dev/null by default: never this terminal, which belongs to the caller.
// `make call` runs the door this way with the sysop's screen on a second terminal.
#include <errno.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "pc/cp437.h"
#include "quizzel_version.h"

extern char** environ;

namespace {

// The name it was started under, for its messages (installed, it is quizzel-dial).
const char* program = "dial";
constexpr const char* INSTALLED_NAME = "quizzel-dial";  // in its --version line

constexpr char HANG_UP_KEY = 0x1D;  // Ctrl-]
constexpr int POLL_MS = 100;

struct Options {
    std::string line_variable = "PC_COM1";
    std::string stdio_path = "/dev/null";
    std::string stderr_path;  // "": the same as stdio_path
    std::vector<std::string> command;
};

void usage(FILE* to)
{
    std::fprintf(to,
                 "usage: %s [--line VAR] [--stdio PATH] [--stderr PATH] [--] PROGRAM [ARGUMENT...]\n"
                 "Runs PROGRAM with a pty as its caller's line (VAR, default PC_COM1, names the pty's\n"
                 "slave) and makes this terminal the caller's. Ctrl-] hangs up. PROGRAM's standard input\n"
                 "and output are PATH (default /dev/null), and so is its standard error unless --stderr.\n"
                 "  -h, -?, --help   show this text and exit\n"
                 "  --version        show the version and exit\n",
                 program);
}

bool parse(int argc, char** argv, Options& o)
{
    int i = 1;
    for (; i < argc; ++i) {
        std::string_view a = argv[i];
        if (a == "--") {
            ++i;
            break;
        }
        if (package::asks_for_help(a)) {
            usage(stdout);
            std::exit(package::finish_output(program));
        }
        if (package::asks_for_version(a)) std::exit(package::print_version(INSTALLED_NAME));
        if (!a.starts_with("--")) break;
        if (i + 1 >= argc) {
            std::fprintf(stderr, "%s: %s needs a value\n", program, argv[i]);
            return false;
        }
        std::string value = argv[++i];
        if (a == "--line") o.line_variable = value;
        else if (a == "--stdio") o.stdio_path = value;
        else if (a == "--stderr") o.stderr_path = value;
        else {
            std::fprintf(stderr, "%s: unknown option %s\n", program, argv[i - 1]);
            return false;
        }
    }
    for (; i < argc; ++i) o.command.emplace_back(argv[i]);
    if (o.command.empty()) {
        std::fprintf(stderr, "%s: no program to call\n", program);
        return false;
    }
    return true;
}

volatile sig_atomic_t hang_up_asked = 0;
void on_signal(int) { hang_up_asked = 1; }

// This terminal, raw for the call and given back as found.
struct LocalTerminal {
    bool raw = false;
    termios saved{};

    void take()
    {
        if (!isatty(STDIN_FILENO) || tcgetattr(STDIN_FILENO, &saved) != 0) return;
        termios t = saved;
        cfmakeraw(&t);
        tcsetattr(STDIN_FILENO, TCSANOW, &t);
        raw = true;
    }
    void give_back()
    {
        if (raw) tcsetattr(STDIN_FILENO, TCSANOW, &saved);
        raw = false;
    }
};

void write_all(int fd, std::string_view bytes)
{
    while (!bytes.empty()) {
        ssize_t n = write(fd, bytes.data(), bytes.size());
        if (n < 0 && errno == EINTR) continue;
        if (n < 0 && errno == EAGAIN) {
            pollfd p{fd, POLLOUT, 0};
            poll(&p, 1, POLL_MS);
            continue;
        }
        if (n <= 0) return;
        bytes.remove_prefix(static_cast<std::size_t>(n));
    }
}

// What the door sent, for this terminal: PC characters above 7Fh in UTF-8; control codes
// (the ANSI sequences among them) as they are.
std::string shown(std::string_view line_bytes)
{
    std::string out;
    for (char c : line_bytes) {
        auto b = static_cast<unsigned char>(c);
        if (b < 0x80) out += c;
        else pc::append_cp437_utf8(out, b);
    }
    return out;
}

// What the caller typed, for the line: UTF-8 characters as their PC codes (those the PC has
// no code for are dropped). `pending` keeps a character split between two reads.
std::string typed(std::string_view keys, std::string& pending)
{
    std::string out;
    std::string bytes = pending + std::string(keys);
    pending.clear();
    std::size_t i = 0;
    while (i < bytes.size()) {
        auto b = static_cast<unsigned char>(bytes[i]);
        if (b < 0x80) {
            out += bytes[i++];
            continue;
        }
        std::size_t length = b >= 0xF0 ? 4 : b >= 0xE0 ? 3 : b >= 0xC0 ? 2 : 0;
        if (length == 0) {  // not the start of a character
            ++i;
            continue;
        }
        if (i + length > bytes.size()) {
            pending = bytes.substr(i);
            break;
        }
        char32_t ch = b & (0x7F >> length);
        for (std::size_t k = 1; k < length; ++k) ch = (ch << 6) | (static_cast<unsigned char>(bytes[i + k]) & 0x3F);
        int code = pc::unicode_to_cp437(ch);
        if (code >= 0) out += static_cast<char>(code);
        i += length;
    }
    return out;
}

struct Pty {
    int master = -1;
    int slave = -1;  // held open, so the line stays up while the door closes and reopens it
    std::string slave_name;
};

bool open_pty(Pty& pty)
{
    pty.master = posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (pty.master < 0 || grantpt(pty.master) != 0 || unlockpt(pty.master) != 0) return false;
    const char* name = ptsname(pty.master);
    if (!name) return false;
    pty.slave_name = name;
    pty.slave = open(name, O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (pty.slave < 0) return false;
    termios t{};
    tcgetattr(pty.slave, &t);
    cfmakeraw(&t);
    tcsetattr(pty.slave, TCSANOW, &t);
    fcntl(pty.master, F_SETFL, fcntl(pty.master, F_GETFL) | O_NONBLOCK);
    return true;
}

pid_t start_door(const Options& o, const Pty& pty)
{
    std::vector<std::string> env_strings;
    std::string prefix = o.line_variable + "=";
    for (char** e = environ; e && *e; ++e)
        if (!std::string_view(*e).starts_with(prefix)) env_strings.emplace_back(*e);
    env_strings.push_back(prefix + pty.slave_name);
    std::vector<char*> envp, argv;
    for (std::string& e : env_strings) envp.push_back(e.data());
    envp.push_back(nullptr);
    std::vector<std::string> args = o.command;
    for (std::string& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    std::string err_path = o.stderr_path.empty() ? o.stdio_path : o.stderr_path;

    pid_t pid = fork();
    if (pid != 0) return pid;
    setsid();  // the door is no job of this terminal's
    int io = open(o.stdio_path.c_str(), O_RDWR | O_NOCTTY);
    int err = o.stderr_path.empty() ? io : open(err_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOCTTY, 0644);
    if (io < 0 || err < 0) {
        std::fprintf(stderr, "%s: cannot open %s\r\n", program, io < 0 ? o.stdio_path.c_str() : err_path.c_str());
        _exit(126);
    }
    dup2(io, STDIN_FILENO);
    dup2(io, STDOUT_FILENO);
    dup2(err, STDERR_FILENO);
    if (io > STDERR_FILENO) close(io);
    if (err > STDERR_FILENO && err != io) close(err);
    execvpe(argv[0], argv.data(), envp.data());
    std::fprintf(stderr, "%s: cannot run %s: %s\n", program, argv[0], std::strerror(errno));
    _exit(127);
}

void hang_up(Pty& pty)
{
    if (pty.master >= 0) close(pty.master);
    if (pty.slave >= 0) close(pty.slave);
    pty.master = pty.slave = -1;
}

// Moves bytes both ways until the door ends; answers its wait status.
int relay(Pty& pty, pid_t door)
{
    std::string pending;
    bool keyboard_open = true;
    for (;;) {
        int status = 0;
        if (waitpid(door, &status, WNOHANG) == door) {
            char buffer[4096];
            ssize_t n;
            while (pty.master >= 0 && (n = read(pty.master, buffer, sizeof buffer)) > 0)
                write_all(STDOUT_FILENO, shown(std::string_view(buffer, static_cast<std::size_t>(n))));
            return status;
        }
        if (hang_up_asked && pty.master >= 0) {
            hang_up(pty);
            write_all(STDOUT_FILENO, std::string("\r\n[") + program + ": hung up]\r\n");
        }
        pollfd p[2] = {{pty.master, POLLIN, 0}, {keyboard_open ? STDIN_FILENO : -1, POLLIN, 0}};
        if (poll(p, 2, POLL_MS) < 0) continue;
        char buffer[4096];
        if (pty.master >= 0 && (p[0].revents & POLLIN)) {
            ssize_t n = read(pty.master, buffer, sizeof buffer);
            if (n > 0) write_all(STDOUT_FILENO, shown(std::string_view(buffer, static_cast<std::size_t>(n))));
        }
        if (keyboard_open && (p[1].revents & (POLLIN | POLLHUP))) {
            ssize_t n = read(STDIN_FILENO, buffer, sizeof buffer);
            if (n <= 0) {
                keyboard_open = false;  // nobody types any more; the call runs on
                continue;
            }
            std::string_view keys(buffer, static_cast<std::size_t>(n));
            std::size_t hang = keys.find(HANG_UP_KEY);
            if (pty.master >= 0) write_all(pty.master, typed(keys.substr(0, hang), pending));
            if (hang != std::string_view::npos) hang_up_asked = 1;
        }
    }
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
    Pty pty;
    if (!open_pty(pty)) {
        std::fprintf(stderr, "%s: no pty: %s\n", program, std::strerror(errno));
        return 1;
    }
    struct sigaction action {};
    action.sa_handler = on_signal;
    sigemptyset(&action.sa_mask);
    for (int signo : {SIGHUP, SIGTERM, SIGINT}) sigaction(signo, &action, nullptr);
    signal(SIGPIPE, SIG_IGN);

    LocalTerminal local;
    local.take();
    pid_t door = start_door(o, pty);
    int status = door > 0 ? relay(pty, door) : 0;
    hang_up(pty);
    local.give_back();
    if (door < 0) {
        std::fprintf(stderr, "%s: fork: %s\n", program, std::strerror(errno));
        return 1;
    }
    if (WIFEXITED(status)) return WEXITSTATUS(status);
    return WIFSIGNALED(status) ? 128 + WTERMSIG(status) : 1;
}
