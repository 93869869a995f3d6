// line: which host line a PC_COMn setting names.
#include "pc/line.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "pc/line_host.h"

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

// "fd:N" with N a plain decimal number; false for anything else.
bool parse_fd(std::string_view setting, int& fd)
{
    if (!setting.starts_with("fd:") || setting.size() == 3 || setting.size() > 12) return false;
    long value = 0;
    for (char c : setting.substr(3)) {
        if (c < '0' || c > '9') return false;
        value = value * 10 + (c - '0');
    }
    if (value > 0x7FFFFFFF) return false;
    fd = static_cast<int>(value);
    return true;
}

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

// What may follow the line, after a comma: no options yet.
std::string option_problem(std::string_view option)
{
    if (option.empty()) return "an empty option after a comma";
    return "unknown option " + std::string(option);
}

}  // namespace

std::string line_setting_problem(std::string_view setting)
{
    std::string_view line = setting.substr(0, setting.find(','));
    if (line.size() < setting.size()) {
        std::string_view options = setting.substr(line.size() + 1);
        while (true) {
            std::string_view option = options.substr(0, options.find(','));
            std::string problem = option_problem(option);
            if (!problem.empty()) return problem;
            if (option.size() == options.size()) break;
            options.remove_prefix(option.size() + 1);
        }
    }
    if (line.empty()) return "no line named";
    if (line == "none") return {};
    if (line == "stdio") {
        if (!descriptor_open(0) || !descriptor_open(1)) return "standard input or output is not open";
        return {};
    }
    int fd = -1;
    if (parse_fd(line, fd)) {
        if (!descriptor_open(fd)) return "descriptor " + std::to_string(fd) + " is not open";
        return {};
    }
    if (line.starts_with("fd:")) return "not a descriptor number";
    return device_problem(std::string(line));
}

std::unique_ptr<Line> open_host_line(std::string_view setting, std::string& error)
{
    error.clear();
    if (setting.empty()) {
        error = "no line named";
        return nullptr;
    }
    if (setting == "none") return std::make_unique<NullLine>();
    if (setting == "stdio") return open_stdio_line(error);
    int fd = -1;
    if (parse_fd(setting, fd)) return open_fd_line(fd, error);
    if (setting.starts_with("fd:")) {
        error = "not a descriptor number: " + std::string(setting);
        return nullptr;
    }
    return open_device_line(std::string(setting), error);
}

}  // namespace pc
