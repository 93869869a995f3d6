// line: which host line a PC_COMn setting names.
#include "pc/line.h"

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

}  // namespace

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
