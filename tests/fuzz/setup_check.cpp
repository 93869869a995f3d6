// The set-up check on a board of any content. QUIZZEL.CNF is read as the door reads it (the
// same script and answers lines, the same level, a runtime error exactly when the check finds
// no number), and the whole check gives one line a fault, the checks before a call a part of
// them, and writes nothing.
//
// Input: QUIZZEL.CNF, PCBOARD.DAT, the security-level file and the script, separated by a
// byte FFh (missing parts are empty files).
#include "launcher/setup_check.h"

#include <string>
#include <string_view>
#include <vector>

#include "app/questionnaire.h"
#include "app/quiz_state.h"
#include "bbs_fuzz_env.h"

namespace {

constexpr char PART_SEPARATOR = '\xFF';
constexpr std::size_t CNF_LINE_CHARS = 64;

std::vector<std::string> parts_of(std::string_view input, std::size_t count)
{
    std::vector<std::string> parts;
    while (parts.size() + 1 < count) {
        std::size_t at = input.find(PART_SEPARATOR);
        if (at == std::string_view::npos) break;
        parts.emplace_back(input.substr(0, at));
        input.remove_prefix(at + 1);
    }
    parts.emplace_back(input);
    parts.resize(count);
    return parts;
}

// The door's reading of QUIZZEL.CNF against the check's.
void compare_with_the_door(const std::string& cnf)
{
    fuzz_env::fresh_state();
    fixtures::write_host_file(fuzz_env::drive_c() + "/QUIZZEL.CNF", cnf);
    quiz = QuizState{};
    std::int16_t result = load_questionnaire_config("C:\\QUIZZEL.CNF");
    launcher::QuestionnaireLines read = launcher::read_questionnaire_lines(launcher::split_lines(cnf));
    if (result == IO_INVALID_NUMERIC_FORMAT) {
        if (read.level_line == 0 || read.level_ok) __builtin_trap();
    } else if (result != 0 || (read.level_line != 0 && !read.level_ok) || quiz.upgrade_level != read.level) {
        __builtin_trap();
    }
    if (quiz.script_file.view() != std::string_view(read.script_line).substr(0, CNF_LINE_CHARS)) __builtin_trap();
    if (quiz.answers_file.view() != std::string_view(read.answers_line).substr(0, CNF_LINE_CHARS)) __builtin_trap();
}

bool one_line(const std::string& fault) { return !fault.empty() && fault.find_first_of("\r\n") == std::string::npos; }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    fuzz_env::boot_once();
    static fixtures::TempDrive outside("quizzel-fuzz-check");
    static const std::string config = outside.dir() + "/quizzel-door.conf";
    static const std::string nodes = outside.dir() + "/nodes";
    static const bool configured = (fixtures::write_host_file(config, "board = " + fuzz_env::drive_c() + "\nnodes = " +
                                                                          nodes + "\ndoor = /bin/true\n"),
                                    ::mkdir((fuzz_env::drive_c() + "/QUIZ").c_str(), 0777), true);
    (void)configured;

    std::vector<std::string> parts = parts_of(fuzz_env::bytes(data, size), 4);
    compare_with_the_door(parts[0]);
    fixtures::write_host_file(fuzz_env::pcb_file("PCBOARD.DAT"), parts[1]);
    fixtures::write_host_file(fuzz_env::pcb_file("LEVELS"), parts[2]);
    fixtures::write_host_file(fuzz_env::drive_c() + "/QUIZ/SAMPLE.QUZ", parts[3]);

    launcher::LaunchOptions options;
    options.config_file = config;
    launcher::Setup setup;
    launcher::LaunchError error;
    if (!launcher::read_setup(options, setup, error)) __builtin_trap();  // the board is all there
    std::vector<std::string> full = launcher::check_setup(setup, 1, launcher::CheckScope::FULL);
    std::vector<std::string> call = launcher::check_setup(setup, 1, launcher::CheckScope::CALL);
    for (const std::string& fault : full)
        if (!one_line(fault)) __builtin_trap();
    // Before a call the check looks for fewer faults, in the same order.
    std::size_t at = 0;
    for (const std::string& fault : call) {
        while (at < full.size() && full[at] != fault) ++at;
        if (at == full.size()) __builtin_trap();
    }
    if (fixtures::host_file_exists(nodes)) __builtin_trap();
    return 0;
}
