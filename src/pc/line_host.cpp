// line_host: host lines behind a COM port. One backend for serial ttys, pty slaves,
// sockets and pipes, since they differ only in how each end is used without waiting
// and in whether there are real modem lines.
//
//   ends ........... HostEnd: a descriptor and how to reach it without blocking
//   terminals ...... raw 8-bit mode for the run, given back as found
//   modem lines .... TIOCMGET/TIOCMSET on a serial tty; carrier = "both sides there"
//                    on everything else
//   constructors ... open_device_line, open_fd_line, open_stdio_line
//
// An inherited descriptor shares its open file description (and so its O_NONBLOCK flag)
// with the BBS that handed it over, so we never change its flags: a tty is opened again
// by name to get a description of our own, a socket is used with MSG_DONTWAIT, and a
// pipe is polled before each read or write.
#include "pc/line_host.h"

#include <errno.h>
#include <fcntl.h>
#include <limits.h>
#include <poll.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <termios.h>
#include <time.h>
#include <unistd.h>

#include <cstring>
#include <vector>

namespace pc {

namespace {

enum class Access {
    NONBLOCKING,  // a descriptor of our own with O_NONBLOCK
    SOCKET,       // recv/send with MSG_DONTWAIT
    POLL_FIRST,   // a shared descriptor: poll() with no wait before each call
};

struct HostEnd {
    int fd = -1;
    Access access = Access::POLL_FIRST;
};

// How often a serial tty's modem lines are read at most: TIOCMGET is a system call, and
// the driver reads the modem status register for every byte it sends.
constexpr long MODEM_STATUS_INTERVAL_NS = 5'000'000;
constexpr int STDIN_FD = 0;
constexpr int STDOUT_FD = 1;

long long monotonic_ns()
{
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return static_cast<long long>(ts.tv_sec) * 1'000'000'000LL + ts.tv_nsec;
}

std::string describe_errno(const std::string& what) { return what + ": " + std::strerror(errno); }

bool is_socket(int fd)
{
    struct stat info {};
    return fstat(fd, &info) == 0 && S_ISSOCK(info.st_mode);
}

// tcsetattr from a background process group would stop us with SIGTTOU; held off, the
// change is simply made.
void set_terminal(int fd, const termios& mode)
{
    sigset_t block, old;
    sigemptyset(&block);
    sigaddset(&block, SIGTTOU);
    sigprocmask(SIG_BLOCK, &block, &old);
    tcsetattr(fd, TCSANOW, &mode);
    sigprocmask(SIG_SETMASK, &old, nullptr);
}

class HostLine final : public Line {
public:
    HostLine(bool stdio) : stdio_(stdio) {}
    ~HostLine() override { release(); }

    void set_ends(HostEnd in, HostEnd out)
    {
        in_ = in;
        out_ = out;
    }
    // A descriptor we opened: closed at release.
    void own(int fd) { owned_.push_back(fd); }
    // Takes over a terminal: raw 8-bit mode for the run; a serial port's modem lines.
    void take_terminal(int fd);

    std::size_t receive(std::uint8_t* bytes, std::uint8_t* errors, std::size_t room) override;
    std::size_t transmit(const std::uint8_t* bytes, std::size_t count) override;
    std::uint8_t modem_status() override;
    void set_modem_control(std::uint8_t lines) override;
    std::uint8_t initial_modem_control() const override { return initial_control_; }
    int input_fd() const override { return in_.fd; }
    int output_fd() const override { return out_.fd; }
    void poll_result(short revents) override;
    void release() override;
    bool uses_stdio() const override { return stdio_; }
    bool has_modem() const override { return modem_fd_ >= 0; }

private:
    struct SavedTerminal {
        int fd;
        termios mode;
    };

    void receive_failed(int error);
    void transmit_failed(int error);

    bool stdio_;
    HostEnd in_, out_;
    std::vector<int> owned_;
    std::vector<SavedTerminal> terminals_;
    bool released_ = false;

    // Serial tty with modem lines (TIOCMGET works); -1 when there is none.
    int modem_fd_ = -1;
    int found_modem_bits_ = 0;
    std::uint8_t initial_control_ = LINE_DTR | LINE_RTS;
    std::uint8_t control_ = LINE_DTR | LINE_RTS;
    std::uint8_t cached_status_ = 0;
    long long status_read_at_ = 0;
    bool status_valid_ = false;
};

void HostLine::take_terminal(int fd)
{
    for (const SavedTerminal& t : terminals_)
        if (t.fd == fd) return;
    termios mode{};
    if (tcgetattr(fd, &mode) != 0) return;
    terminals_.push_back({fd, mode});

    int bits = 0;
    bool serial = modem_fd_ < 0 && ioctl(fd, TIOCMGET, &bits) == 0;
    if (serial) {
        modem_fd_ = fd;
        found_modem_bits_ = bits;
        initial_control_ = static_cast<std::uint8_t>(((bits & TIOCM_DTR) ? LINE_DTR : 0) |
                                                     ((bits & TIOCM_RTS) ? LINE_RTS : 0));
        control_ = initial_control_;
    }

    // Raw: no echo, no line editing, no signals, no CR/LF translation either way, all
    // eight bits, no software flow control (the driver does XOFF itself). The speed stays
    // as the BBS left it. VMIN 1 so that a read of 0 bytes can only mean a hang-up. A
    // serial port ignores the modem's carrier for the kernel's sake (CLOCAL): the door
    // watches DCD itself and must still be able to drop DTR after the caller went.
    termios raw = mode;
    raw.c_iflag &= ~static_cast<tcflag_t>(IGNBRK | BRKINT | PARMRK | ISTRIP | INLCR | IGNCR | ICRNL | IXON | IXOFF |
                                          IXANY);
    raw.c_oflag &= ~static_cast<tcflag_t>(OPOST);
    raw.c_lflag &= ~static_cast<tcflag_t>(ECHO | ECHONL | ICANON | ISIG | IEXTEN);
    raw.c_cflag &= ~static_cast<tcflag_t>(CSIZE | PARENB);
    raw.c_cflag |= CS8 | CREAD;
    if (serial) raw.c_cflag |= CLOCAL;
    raw.c_cc[VMIN] = 1;
    raw.c_cc[VTIME] = 0;
    set_terminal(fd, raw);
}

void HostLine::receive_failed(int error)
{
    if (error == EAGAIN || error == EWOULDBLOCK || error == EINTR) return;
    receive_gone_ = true;  // EIO: the pty's master side closed; others: the line is dead
}

void HostLine::transmit_failed(int error)
{
    if (error == EAGAIN || error == EWOULDBLOCK || error == EINTR) return;
    transmit_gone_ = true;  // EPIPE, EIO, ECONNRESET
}

std::size_t HostLine::receive(std::uint8_t* bytes, std::uint8_t* errors, std::size_t room)
{
    if (receive_gone_ || released_ || in_.fd < 0 || room == 0) return 0;
    if (in_.access == Access::POLL_FIRST) {
        pollfd p{in_.fd, POLLIN, 0};
        if (poll(&p, 1, 0) <= 0 || !(p.revents & (POLLIN | POLLHUP | POLLERR))) return 0;
    }
    ssize_t n = in_.access == Access::SOCKET ? recv(in_.fd, bytes, room, MSG_DONTWAIT) : read(in_.fd, bytes, room);
    if (n > 0) {
        std::memset(errors, 0, static_cast<std::size_t>(n));
        return static_cast<std::size_t>(n);
    }
    if (n == 0) receive_gone_ = true;  // EOF: the other side closed (VMIN 1 on a tty)
    else receive_failed(errno);
    return 0;
}

std::size_t HostLine::transmit(const std::uint8_t* bytes, std::size_t count)
{
    if (transmit_gone_ || released_ || out_.fd < 0) return count;
    ssize_t n = -1;
    switch (out_.access) {
    case Access::SOCKET: n = send(out_.fd, bytes, count, MSG_DONTWAIT | MSG_NOSIGNAL); break;
    case Access::NONBLOCKING: n = write(out_.fd, bytes, count); break;
    case Access::POLL_FIRST: {
        pollfd p{out_.fd, POLLOUT, 0};
        if (poll(&p, 1, 0) <= 0) return 0;
        if (p.revents & (POLLERR | POLLHUP | POLLNVAL)) {
            transmit_gone_ = true;
            return count;
        }
        if (!(p.revents & POLLOUT)) return 0;
        // Up to PIPE_BUF bytes fit a pipe that polled writable without blocking.
        n = write(out_.fd, bytes, count < PIPE_BUF ? count : PIPE_BUF);
        break;
    }
    }
    if (n > 0) ++write_calls_;
    if (n >= 0) return static_cast<std::size_t>(n);
    transmit_failed(errno);
    return transmit_gone_ ? count : 0;
}

std::uint8_t HostLine::modem_status()
{
    bool gone = receive_gone_ || transmit_gone_ || released_ || hung_up_by_host_;
    if (modem_fd_ < 0) return static_cast<std::uint8_t>(LINE_CTS | LINE_DSR | (gone ? 0 : LINE_DCD));
    long long now = monotonic_ns();
    if (!status_valid_ || now - status_read_at_ >= MODEM_STATUS_INTERVAL_NS) {
        int bits = 0;
        if (released_ || ioctl(modem_fd_, TIOCMGET, &bits) != 0) bits = TIOCM_CTS | TIOCM_DSR;
        cached_status_ = static_cast<std::uint8_t>(
            ((bits & TIOCM_CAR) ? LINE_DCD : 0) | ((bits & TIOCM_CTS) ? LINE_CTS : 0) |
            ((bits & TIOCM_DSR) ? LINE_DSR : 0) | ((bits & TIOCM_RNG) ? LINE_RI : 0));
        status_read_at_ = now;
        status_valid_ = true;
    }
    std::uint8_t status = cached_status_;
    if (gone) status &= static_cast<std::uint8_t>(~LINE_DCD);
    return status;
}

void HostLine::set_modem_control(std::uint8_t lines)
{
    lines &= LINE_DTR | LINE_RTS;
    std::uint8_t before = control_;
    control_ = lines;
    if (released_ || before == lines) return;
    if (modem_fd_ >= 0) {
        int bits = 0;
        if (ioctl(modem_fd_, TIOCMGET, &bits) == 0) {
            bits &= ~(TIOCM_DTR | TIOCM_RTS);
            if (lines & LINE_DTR) bits |= TIOCM_DTR;
            if (lines & LINE_RTS) bits |= TIOCM_RTS;
            ioctl(modem_fd_, TIOCMSET, &bits);
        }
        status_valid_ = false;
        return;
    }
    // A socket has no modem, but dropping DTR means hanging the caller up: the
    // connection is shut down, and the BBS finds its caller gone as after a modem's
    // hang-up. A pty or a pipe has nothing to hang up.
    bool dtr_dropped = (before & LINE_DTR) && !(lines & LINE_DTR);
    if (dtr_dropped && (in_.access == Access::SOCKET || out_.access == Access::SOCKET)) {
        if (in_.access == Access::SOCKET) shutdown(in_.fd, SHUT_RDWR);
        if (out_.access == Access::SOCKET) shutdown(out_.fd, SHUT_RDWR);
        receive_gone_ = true;
        transmit_gone_ = true;
    }
}

void HostLine::poll_result(short revents)
{
    if (revents & (POLLHUP | POLLERR | POLLNVAL)) receive_gone_ = true;
    if (revents & (POLLERR | POLLNVAL)) transmit_gone_ = true;
}

void HostLine::release()
{
    if (released_) return;
    released_ = true;
    for (const SavedTerminal& t : terminals_) set_terminal(t.fd, t.mode);
    if (modem_fd_ >= 0) {
        int bits = 0;
        if (ioctl(modem_fd_, TIOCMGET, &bits) == 0) {
            bits = (bits & ~(TIOCM_DTR | TIOCM_RTS)) | (found_modem_bits_ & (TIOCM_DTR | TIOCM_RTS));
            ioctl(modem_fd_, TIOCMSET, &bits);
        }
    }
    for (int fd : owned_) close(fd);
    owned_.clear();
    terminals_.clear();
}

// One end of an inherited descriptor. A tty is opened again by its name for a
// description of our own (when that fails the shared one is polled); the terminal is
// taken over either way.
HostEnd inherited_end(HostLine& line, int fd)
{
    if (is_socket(fd)) return {fd, Access::SOCKET};
    if (isatty(fd)) {
        const char* name = ttyname(fd);
        int own = name ? open(name, O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC) : -1;
        if (own >= 0) {
            line.own(own);
            line.take_terminal(own);
            return {own, Access::NONBLOCKING};
        }
        line.take_terminal(fd);
    }
    return {fd, Access::POLL_FIRST};
}

bool same_file(int a, int b)
{
    struct stat sa {};
    struct stat sb {};
    if (fstat(a, &sa) != 0 || fstat(b, &sb) != 0) return false;
    return sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino && sa.st_rdev == sb.st_rdev;
}

}  // namespace

std::unique_ptr<Line> open_device_line(const std::string& path, std::string& error)
{
    int fd = open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        error = describe_errno(path);
        return nullptr;
    }
    auto line = std::make_unique<HostLine>(false);
    line->own(fd);
    if (isatty(fd)) line->take_terminal(fd);
    line->set_ends({fd, Access::NONBLOCKING}, {fd, Access::NONBLOCKING});
    return line;
}

std::unique_ptr<Line> open_fd_line(int fd, std::string& error)
{
    if (fcntl(fd, F_GETFL) == -1) {
        error = describe_errno("fd:" + std::to_string(fd));
        return nullptr;
    }
    auto line = std::make_unique<HostLine>(false);
    HostEnd end = inherited_end(*line, fd);
    line->set_ends(end, end);
    return line;
}

std::unique_ptr<Line> open_stdio_line(std::string& error)
{
    if (fcntl(STDIN_FD, F_GETFL) == -1 || fcntl(STDOUT_FD, F_GETFL) == -1) {
        error = describe_errno("stdio");
        return nullptr;
    }
    auto line = std::make_unique<HostLine>(true);
    HostEnd in = inherited_end(*line, STDIN_FD);
    HostEnd out = same_file(STDIN_FD, STDOUT_FD) && isatty(STDIN_FD) ? in : inherited_end(*line, STDOUT_FD);
    line->set_ends(in, out);
    return line;
}

}  // namespace pc
