// line: which host line a PC_COMn setting names.
#include "pc/line.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "pc/line_host.h"
#include "pc/line_setting.h"
#include "pc/telnet_line.h"
#include "pc/utf8_line.h"

namespace pc {

namespace {

// "none": a port with nothing plugged in. No carrier, nothing arrives, output vanishes.
// The handshake lines read as on, as on a plug with them looped back, so a polled
// sender does not sit out a time-out for every byte.
class NullLine final : public Line {
public:
    std::size_t receive(std::uint8_t*, std::uint8_t*, std::size_t) override { return 0; }
    std::size_t transmit(const std::uint8_t*, std::size_t count) override { return count; }
    std::uint8_t modem_status() override { return LINE_CTS | LINE_DSR; }
    void set_modem_control(std::uint8_t) override {}
};

bool descriptor_open(int fd) { return fcntl(fd, F_GETFL) != -1; }

// A device path the door can open for reading and writing.
std::string device_problem(const std::string& path)
{
    struct stat info {};
    if (stat(path.c_str(), &info) != 0) return "no such file or device";
    if (S_ISDIR(info.st_mode)) return "a directory, not a device";
    if (access(path.c_str(), R_OK | W_OK) != 0) return "cannot be opened for reading and writing";
    return {};
}

}  // namespace

std::string line_setting_problem(std::string_view text)
{
    LineSetting setting;
    std::string problem = parse_line_setting(text, setting);
    if (!problem.empty()) return problem;
    if (setting.host == "none") return {};
    if (setting.host == "stdio") {
        if (!descriptor_open(0) || !descriptor_open(1)) return "standard input or output is not open";
        return {};
    }
    if (setting.fd >= 0) {
        if (!descriptor_open(setting.fd)) return "descriptor " + std::to_string(setting.fd) + " is not open";
        return {};
    }
    return device_problem(setting.host);
}

std::unique_ptr<Line> open_host_line(std::string_view text, std::string& error)
{
    LineSetting setting;
    error = parse_line_setting(text, setting);
    if (!error.empty()) return nullptr;
    std::unique_ptr<Line> line;
    if (setting.host == "none") line = std::make_unique<NullLine>();
    else if (setting.host == "stdio") line = open_stdio_line(error);
    else if (setting.fd >= 0) line = open_fd_line(setting.fd, error);
    else line = open_device_line(setting.host, error);
    if (!line) return nullptr;
    // Telnet next to the wire, UTF-8 next to the UART: the telnet layer sees the bytes as
    // they travel, the UTF-8 layer the caller's characters inside them.
    if (setting.telnet) line = make_telnet_line(std::move(line));
    if (setting.utf8_in || setting.utf8_out) line = make_utf8_line(std::move(line), setting.utf8_in, setting.utf8_out);
    return line;
}

void Line::hang_up_by_host()
{
    hung_up_by_host_ = true;
    if (has_modem()) return;
    receive_gone_ = true;
    transmit_gone_ = true;
}

}  // namespace pc
