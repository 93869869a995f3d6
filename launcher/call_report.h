// call_report: one call's account, from quizzel-door's start to its end. It gathers what the
// log of calls says of the call (call_log.h) as the launch goes on, tells the sysop what went
// wrong the way error_route.h says, and at the end writes the call's lines to the log:
//
//   a refused launch ... refuse(): the message for the sysop, the caller's neutral notice
//   the door's end ..... door_ended(): how it says the call ended, its fatal message, its
//                        diagnostic lines and its own messages (which go to the sysop)
//   the level .......... settle_level(): the door's record before and after, where a
//                        raised level went, and the on_raise command run for it
//   a later fault ...... fault(): for the sysop only (the call itself is over): a hand-back
//                        that failed, an on_raise that did not do its work
//   the end ............ finish(): the log written; a log that cannot be written costs one
//                        line for the sysop, never the call or its exit code
#pragma once

#include <chrono>
#include <ctime>
#include <string>

#include "call_log.h"
#include "door_report.h"
#include "launch.h"

namespace launcher {

class CallReport {
public:
    CallReport();

    // The log's place and the call's facts, as far as planning got.
    void learn(const LaunchPlan& plan);
    // The launch ends before the door ran: `message` (one or more lines) for the sysop, the
    // caller told that the sysop knows. Answers code (after finish).
    int refuse(int code, const std::string& message);
    // How the call ended when no door ran for it.
    void set_how(const std::string& how) { outcome_.how = how; }
    // The door's end: its exit status and what it reported.
    void door_ended(const DoorReport& report, int status);
    // After the hand-back (`handed_back` whether the BBS's file was written, `error` why it
    // was not when it failed): the level and, for a raise after an orderly end, on_raise.
    void settle_level(const LaunchPlan& plan, int status, bool handed_back, const std::string& error);
    // A fault once the door has run (the call line in the log tells it too): for the sysop,
    // never the caller.
    void fault(const std::string& message);
    // A line for the log of calls only, before the call's own line (a set-up fault that spoilt
    // the call without stopping it, say).
    void note(const std::string& text);
    // Writes the call's lines to the log. Answers code, the launcher's exit code.
    int finish(int code);

private:
    void detail(std::time_t when, const std::string& text);

    std::chrono::steady_clock::time_point started_;
    std::string log_path_;
    CallFacts facts_;
    CallOutcome outcome_;
    std::string lines_;  // the details so far, each with its line end
};

}  // namespace launcher
