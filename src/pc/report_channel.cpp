// report_channel: plain lines to the launcher's pipe, never waiting for it.
#include "pc/report_channel.h"

#include <errno.h>
#include <fcntl.h>
#include <unistd.h>

#include "pc/cp437.h"
#include "pc/env.h"
#include "pc/line_setting.h"
#include "pc/terminal.h"

namespace pc {

namespace {

constexpr const char* SETTING = "PC_REPORT";

struct Channel {
    int fd = -1;
    std::size_t sent = 0;  // bytes so far this run
};
Channel channel;

bool descriptor_writable(int fd)
{
    // The access mode is a small field, not a bit per right, so it is masked and compared;
    // write-only and read-write both pass.
    int flags = fcntl(fd, F_GETFL);
    return flags != -1 && (flags & O_ACCMODE) != O_RDONLY;
}

void give_up()
{
    // The descriptor stays open: it is the launcher's, and closing it here could let a file
    // opened later take its number while the setting still names it.
    channel.fd = -1;
}

}  // namespace

std::string report_setting_problem(std::string_view value)
{
    LineSetting setting;
    if (!parse_line_setting(value, setting).empty() || setting.fd < 0 || setting.utf8_in || setting.utf8_out ||
        setting.telnet)
        return "not fd:N (the descriptor of a pipe to write the report to)";
    if (fcntl(setting.fd, F_GETFD) == -1) return "descriptor " + std::to_string(setting.fd) + " is not open";
    if (!descriptor_writable(setting.fd))
        return "descriptor " + std::to_string(setting.fd) + " is not open for writing";
    return {};
}

void open_report_channel()
{
    // Cleared first, so that every early return below leaves no channel and the byte count starts
    // again at 0.
    channel = Channel{};
    std::string value = getenv(SETTING);
    if (value.empty() || !report_setting_problem(value).empty()) return;
    LineSetting setting;
    parse_line_setting(value, setting);
    int fd = setting.fd;
    int flags = fcntl(fd, F_GETFL);
    // O_NONBLOCK is added to the flags already set; it belongs to the open file description, so
    // other holders of the same one see it too.
    if (flags == -1 || fcntl(fd, F_SETFL, flags | O_NONBLOCK) == -1) return;
    fcntl(fd, F_SETFD, FD_CLOEXEC);
    channel.fd = fd;
}

bool report_channel_open() { return channel.fd >= 0; }

void report_line(std::string_view kind, std::string_view utf8_text)
{
    if (channel.fd < 0) return;
    std::string line(kind);
    line += ' ';
    // The cut comes before the filter, so control characters left out still count towards the
    // limit. Bytes from 0x80 up pass, which keeps multi-byte UTF-8 characters.
    for (char c : utf8_text.substr(0, REPORT_LINE_LIMIT)) {
        auto u = static_cast<unsigned char>(c);
        if (u >= 0x20 && u != 0x7F) line += c;
    }
    line += '\n';
    // A line that would pass the limit is dropped whole, but the channel stays open: with 65530
    // bytes sent, a 10-byte line is lost and a later 6-byte one still goes.
    if (channel.sent + line.size() > REPORT_CHANNEL_LIMIT) return;
    ssize_t n;
    do n = ::write(channel.fd, line.data(), line.size());
    while (n < 0 && errno == EINTR);
    // EAGAIN means a full pipe and costs just this line. Other errors, such as EPIPE once the
    // reader is gone, end the channel.
    if (n < 0 && errno != EAGAIN) give_up();
    if (n > 0) channel.sent += static_cast<std::size_t>(n);
}

void report_call_end(std::string_view cp437_reason) { report_line("end", cp437_plain_text(cp437_reason)); }

void report_fatal(std::string_view cp437_message) { report_line("fatal", cp437_plain_text(cp437_message)); }

void report_diagnostic(std::string_view cp437_line)
{
    if (terminal_attached()) return;
    report_line("diag", cp437_plain_text(cp437_line));
}

}  // namespace pc
