// call_report: the call's lines gathered, its messages routed, the log written at the end.
#include "call_report.h"

#include "error_route.h"
#include "on_raise.h"
#include "pc/process.h"
#include "user_record.h"

namespace launcher {

namespace {

constexpr const char* PREFIX = "quizzel-door: ";

// A text without a line end comes back whole: find() answers npos, which substr() takes as "to the
// end".
std::string first_line(const std::string& text) { return text.substr(0, text.find('\n')); }

// Each line of `text` with the prefix before it.
std::string prefixed(const std::string& text)
{
    std::string out;
    // Stepping past each line end means that "a\nb" and "a\nb\n" both give two prefixed lines,
    // each closed with its own line end. An empty text gives nothing, while an empty line in the
    // middle still gets its prefix.
    for (std::size_t at = 0; at < text.size();) {
        std::size_t end = text.find('\n', at);
        if (end == std::string::npos) end = text.size();
        out += PREFIX + text.substr(at, end - at) + "\n";
        at = end + 1;
    }
    return out;
}

// How the call ended, from the door's word and its exit status.
std::string door_end_text(const DoorReport& report, int status)
{
    // The order decides which account wins: a fatal message comes before the door's own word, and
    // the exit status is read only when the door left neither.
    if (!report.fatal.empty()) return "fatal: " + report.fatal;
    if (!report.end.empty()) return report.end;
    std::string host = first_line(report.host_text());
    if (status == pc::EXIT_BAD_SETTING && !host.empty()) return "the door refused to start: " + host;
    // The signal is carried as an offset, so a status of EXIT_SIGNAL_BASE + 9 reads "signal 9".
    if (status >= pc::EXIT_SIGNAL_BASE)
        return "the door was ended by signal " + std::to_string(status - pc::EXIT_SIGNAL_BASE);
    return "the door ended without saying how (exit " + std::to_string(status) + ")";
}

// Where a raised level went.
std::string level_where(const HandBackPlan& back, bool handed_back, const std::string& error)
{
    if (handed_back) return "handed back to " + back.target_path;
    if (!error.empty()) return "not handed back: " + error;
    std::string kept = "kept in " + back.record_path;
    // Record numbers are shown from 1, so index 41 is told as record 42.
    kept += " record " + std::to_string(back.record_index + 1);
    if (back.target == HandBackTarget::NONE) return kept;
    return kept + ", not handed back (the BBS has level " + std::to_string(back.bbs_level) + ")";
}

}  // namespace

// The steady clock keeps the length of the call right even when the system's time is set during
// it.
CallReport::CallReport() : started_(std::chrono::steady_clock::now()) {}

void CallReport::learn(const LaunchPlan& plan)
{
    log_path_ = plan.log_path;
    // The facts must be in place before the detail() below, which uses their node and the caller's
    // name.
    facts_ = plan.call;
    set_caller_line(plan.local, plan.caller_fd);
    const BoardRecord& record = plan.board_record;
    if (!record.replaced.empty())
        detail(std::time(nullptr), "record " + std::to_string(record.index + 1) + " of " + record.path + " was " +
                                       record.replaced + "'s: made anew for " + facts_.user_name);
}

// The node is written into the line at once, so a detail added before learn() keeps "node ?" even
// when the node is learnt later.
void CallReport::detail(std::time_t when, const std::string& text) { lines_ += detail_line(when, facts_.node, text); }

int CallReport::refuse(int code, const std::string& message)
{
    tell_sysop(prefixed(message), Audience::CALLER_WAITS);
    // The sysop is told the whole message; the call's line in the log carries only its first line.
    outcome_.how = "refused: " + first_line(message);
    // The log is written here already, so a refused call needs no finish() of its own; a second
    // one would append its lines again.
    return finish(code);
}

void CallReport::door_ended(const DoorReport& report, int status)
{
    // These lines keep the time the door reported them, not the time they are gathered here.
    for (const ReportLine& line : report.lines) detail(line.when, line.text);
    std::string host = report.host_text();
    if (!host.empty()) tell_sysop(host, Audience::CALLER_WAITS);
    outcome_.how = door_end_text(report, status);
}

void CallReport::settle_level(const LaunchPlan& plan, int status, bool handed_back, const std::string& error)
{
    const HandBackPlan& back = plan.hand_back;
    // Without a record both levels stay at -1, and call_line() then leaves the level out.
    if (back.record_path.empty()) return;
    outcome_.level_before = back.record_level_before;
    std::string record;
    std::string why = read_user_record(back.record_path, back.record_index, record);
    if (!why.empty()) {
        // level_after stays at -1 here, so the log shows the level before the call, followed by
        // this reason.
        outcome_.level_where = "level after the call not known: " + why;
        return;
    }
    outcome_.level_after = user_record_level(record);
    // An unchanged or lowered level needs no word on where it went and runs no command;
    // call_line() still shows a lowered one as "20 -> 10".
    if (outcome_.level_after <= outcome_.level_before) return;
    outcome_.level_where = level_where(back, handed_back, error);
    // The place of the raised level is noted before this check, so it is logged even when the
    // door's end was not orderly and no command runs.
    if (plan.on_raise.empty() || status != pc::EXIT_ORDERLY) return;
    RaiseFacts facts{facts_.user_number, facts_.user_name, outcome_.level_before, outcome_.level_after, facts_.node};
    outcome_.on_raise = run_on_raise(plan.on_raise, facts, plan.on_raise_timeout);
    if (outcome_.on_raise != ON_RAISE_DONE) fault(outcome_.on_raise);
}

void CallReport::note(const std::string& text) { detail(std::time(nullptr), text); }

void CallReport::fault(const std::string& message) { tell_sysop(prefixed(message), Audience::SYSOP_ONLY); }

int CallReport::finish(int code)
{
    outcome_.exit_code = code;
    auto took = std::chrono::steady_clock::now() - started_;
    // duration_cast drops the fraction, so half a second is added first to round: 72.6 s becomes
    // 73, 72.4 s stays 72.
    outcome_.seconds = std::chrono::duration_cast<std::chrono::seconds>(took + std::chrono::milliseconds(500)).count();
    // The path is empty until learn() has set one, so a call that ends before that writes no log.
    if (log_path_.empty()) return code;
    std::string why = append_to_log(log_path_, lines_ + call_line(std::time(nullptr), facts_, outcome_));
    if (!why.empty()) tell_sysop(PREFIX + std::string("cannot write the log of calls: ") + why, Audience::SYSOP_ONLY);
    return code;
}

}  // namespace launcher
