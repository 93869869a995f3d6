// The script runner and the answers file on long scripts answered at length: hundreds of
// questions and more (past the 200 that are asked, past any 16-bit count of question lines)
// and as many answers, from a small input. A LOCAL run; the answers come from an input file
// (the sysop's Alt-I), which has no buffer to fill, and then the keyboard time-out on a stepping
// clock ends whatever is left.
//
// Input: two bytes of the script's repeat count (little-endian), one byte of the answers'
// repeat count, then four parts separated by 0 bytes: the script's start (the header and what
// comes before the repeated part), the script part that is repeated, the answers' start (the
// consent, say) and the answers part that is repeated. The script is cut at MAX_SCRIPT bytes
// and the answers at MAX_ANSWER_BYTES.
//
// When a record was written it is whole: the separator and the From line first, then a
// "Q: "/"A: " pair for every question line of the script, the first ones with the answers.
#include <string>
#include <string_view>

#include "app/questionnaire.h"
#include "app/quiz_state.h"
#include "bbs_fuzz_env.h"
#include "kit/dos/text_file.h"

namespace {

constexpr std::size_t MAX_SCRIPT = 1 << 20;
constexpr std::size_t MAX_ANSWER_BYTES = 1 << 16;
const std::string STARS(62, '*');

std::string_view next_part(std::string_view& rest)
{
    std::size_t end = rest.find('\0');
    std::string_view part = rest.substr(0, end);
    rest.remove_prefix(end == std::string_view::npos ? rest.size() : end + 1);
    return part;
}

std::string repeated(std::string_view start, std::string_view part, std::size_t times, std::size_t limit)
{
    std::string out(start.substr(0, limit));
    for (std::size_t i = 0; i < times && !part.empty() && out.size() < limit; ++i) out.append(part);
    if (out.size() > limit) out.resize(limit);
    return out;
}

// The question lines of a script as the runner and the record see them: after the five header
// lines, every line whose first character is neither ';' nor '\'. Lines end at CR LF, CR or LF;
// a Ctrl-Z ends the data.
std::size_t question_lines(std::string_view script)
{
    script = script.substr(0, script.find('\x1a'));
    std::size_t lines = 0;
    std::size_t questions = 0;
    std::size_t at = 0;
    while (at < script.size()) {
        std::size_t end = script.find_first_of("\r\n", at);
        if (end == std::string_view::npos) end = script.size();
        char first = end > at ? script[at] : '\0';
        if (++lines > 5 && first != ';' && first != '\\') ++questions;
        at = end;
        if (at < script.size() && script[at] == '\r') {
            ++at;
            if (at < script.size() && script[at] == '\n') ++at;
        } else if (at < script.size()) {
            ++at;  // a lone LF
        }
    }
    return questions;
}

std::size_t count_of(std::string_view text, std::string_view what)
{
    std::size_t n = 0;
    for (std::size_t at = text.find(what); at != std::string_view::npos; at = text.find(what, at + what.size())) ++n;
    return n;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    fuzz_env::boot_once();
    if (size < 3) return 0;
    std::string_view rest = fuzz_env::bytes(data, size);
    std::size_t script_times = static_cast<std::uint8_t>(rest[0]) | static_cast<std::uint8_t>(rest[1]) << 8;
    std::size_t answer_times = static_cast<std::uint8_t>(rest[2]);
    rest.remove_prefix(3);
    std::string_view script_start = next_part(rest);
    std::string_view script_part = next_part(rest);
    std::string_view answers_start = next_part(rest);
    std::string_view answers_part = next_part(rest);
    const std::string script = repeated(script_start, script_part, script_times, MAX_SCRIPT);
    fixtures::write_host_file(fuzz_env::pcb_file("SCRIPT"), script);
    fixtures::write_host_file(fuzz_env::pcb_file("TYPED"),
                              repeated(answers_start, answers_part, answer_times, MAX_ANSWER_BYTES));
    std::remove(fuzz_env::pcb_file("ANSWERS").c_str());

    fuzz_env::fresh_state();
    pc::set_clock_step(1000);
    door.life.local_call = true;
    door.config.keyboard_timeout = 1;
    door.out.sysop_keys_enabled = false;
    door.out.line_count = 0;
    door.sys.user_name = "JOHN SMITH";
    for (auto& entry : quiz.answer_store) free_str(entry);
    quiz = QuizState{};
    assign_text(door.input.input_file, "C:\\PCB\\TYPED");
    door.input.input_file_open = text_reset(door.input.input_file) == 0;

    run_questionnaire("C:\\PCB\\SCRIPT", "C:\\PCB\\ANSWERS");

    if (door.input.input_file_open) text_close(door.input.input_file);
    door.input.input_file_open = false;
    for (auto& entry : quiz.answer_store) free_str(entry);
    if (quiz.answer_count < 0 || quiz.answer_count > MAX_ANSWERS) __builtin_trap();

    std::string record = fixtures::read_host_file(fuzz_env::pcb_file("ANSWERS"));
    if (quiz.completed != !record.empty()) __builtin_trap();  // written exactly when completed
    if (record.empty()) return 0;
    if (record.compare(0, STARS.size() + 8, STARS + "\r\nFrom: ") != 0) __builtin_trap();
    if (record.size() < 2 || record.compare(record.size() - 2, 2, "\r\n") != 0) __builtin_trap();
    if (count_of(record, "\r\nQ: ") != question_lines(script)) __builtin_trap();
    return 0;
}
