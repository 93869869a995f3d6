// What the kit's bottom layer reports: its own run-time errors (the heap exhausted, an MBF
// value out of range, an I/O error of a text file) and its diagnostic lines (failed DOS calls,
// traces, a heap running low). Both are handled above it, on the fatal path and in the
// diagnostics stream, so they reach there through these hooks, which the kit's start-up
// installs (install_kit_hooks): util, dos, console and serial call nothing above them.
#pragma once

#include <cstdint>
#include <string_view>

struct ReportHooks {
    // Ends the run on the fatal path as "Runtime error: <code> PC=0000:0000"; never returns.
    void (*runtime_error)(std::uint16_t code) = nullptr;
    // Writes one line to the diagnostics stream; never fails.
    void (*diagnostic)(std::string_view line) = nullptr;
};
extern ReportHooks report_hooks;

// A run-time error raised by the kit itself, through report_hooks.runtime_error. Before one is
// installed nobody is there to report it: the run ends at once with the fatal exit code.
[[noreturn]] void runtime_error(std::uint16_t code);
// One line through report_hooks.diagnostic (dropped while none is installed), and to the
// host's record of the call (pc/report_channel.h) while nobody sits at the console.
void diagnostic_line(std::string_view line);
// A trace line (DURDEBUG's): through report_hooks.diagnostic only.
void trace_line(std::string_view line);
