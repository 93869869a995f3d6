// door_report: what the door tells quizzel-door over its report channel (PC_REPORT, see
// the door's pc/report_channel.h), one line at a time: "end REASON", "fatal MESSAGE",
// "diag LINE", "host LINE". Lines of another kind, and more than MAX_REPORT_LINES of them,
// are not kept.
#pragma once

#include <ctime>
#include <string>
#include <string_view>
#include <vector>

namespace launcher {

constexpr std::size_t MAX_REPORT_LINES = 200;

struct ReportLine {
    std::time_t when = 0;
    bool host = false;  // the door's own message (host), else a diagnostic line (diag)
    std::string text;
};

struct DoorReport {
    std::string end;                // how the call ended; "" when the door did not say
    std::string fatal;              // the fatal path's message; "" when none
    std::vector<ReportLine> lines;  // diag and host lines, as they came
    std::string pending;            // a line not yet ended

    // The host lines, each with its '\n'.
    std::string host_text() const;
};

// Takes bytes read from the channel at `when`: every whole line in them, and what is left
// over for the next bytes.
void take_report_bytes(DoorReport& report, std::string_view bytes, std::time_t when);

}  // namespace launcher
