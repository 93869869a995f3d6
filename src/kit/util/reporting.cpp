// The bottom layer's reports, through the hooks the kit's start-up installs.
#include "kit/util/reporting.h"

#include "pc/process.h"
#include "pc/report_channel.h"

ReportHooks report_hooks;

void runtime_error(std::uint16_t code)
{
    if (report_hooks.runtime_error) report_hooks.runtime_error(code);
    // The hook ends the run; should it come back, the run ends all the same.
    pc::terminate(pc::EXIT_FATAL);
}

void diagnostic_line(std::string_view line)
{
    trace_line(line);
    pc::report_diagnostic(line);
}

void trace_line(std::string_view line)
{
    if (report_hooks.diagnostic) report_hooks.diagnostic(line);
}
