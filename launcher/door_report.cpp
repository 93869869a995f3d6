// door_report: the channel's lines, sorted by kind.
#include "door_report.h"

namespace launcher {

namespace {

// A line longer than the door ever sends is cut here, so a stray writer cannot grow it.
constexpr std::size_t MAX_LINE = 4096;

void take_line(DoorReport& report, std::string_view line, std::time_t when)
{
    std::size_t blank = line.find(' ');
    std::string_view kind = line.substr(0, blank);
    std::string text(blank == std::string_view::npos ? std::string_view() : line.substr(blank + 1));
    if (kind == "end") {
        report.end = text;
    } else if (kind == "fatal") {
        report.fatal = text;
    } else if ((kind == "diag" || kind == "host") && report.lines.size() < MAX_REPORT_LINES) {
        // A diagnostic line of the door begins with a blank of its own.
        if (kind == "diag") text.erase(0, text.find_first_not_of(' '));
        report.lines.push_back({when, kind == "host", text});
    }
}

}  // namespace

std::string DoorReport::host_text() const
{
    std::string text;
    for (const ReportLine& l : lines)
        if (l.host) text += l.text + "\n";
    return text;
}

void take_report_bytes(DoorReport& report, std::string_view bytes, std::time_t when)
{
    for (char c : bytes) {
        if (c != '\n') {
            if (report.pending.size() < MAX_LINE) report.pending += c;
            continue;
        }
        take_line(report, report.pending, when);
        report.pending.clear();
    }
}

}  // namespace launcher
