// Any bytes as what a door writes on quizzel-door's report channel, in chunks of any size:
// at most the kept number of lines, every kept text a single line.
#include "launcher/door_report.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    std::string_view bytes(reinterpret_cast<const char*>(data), size);
    launcher::DoorReport report;
    // The first byte chooses how the bytes arrive: reads of 1 to 256 bytes.
    std::size_t chunk = size > 0 ? static_cast<std::size_t>(data[0]) + 1 : 1;
    for (std::size_t at = 0; at < bytes.size(); at += chunk)
        launcher::take_report_bytes(report, bytes.substr(at, chunk), 1);
    if (report.lines.size() > launcher::MAX_REPORT_LINES) std::abort();
    for (const launcher::ReportLine& line : report.lines)
        if (line.text.find('\n') != std::string::npos) std::abort();
    if (report.end.find('\n') != std::string::npos || report.fatal.find('\n') != std::string::npos) std::abort();
    return 0;
}
