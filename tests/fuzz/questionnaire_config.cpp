// The questionnaire configuration file of any content: the driver line, the script and answers
// paths and the level, read as the program reads them. A file that cannot be read gives an I/O
// result (the program turns it into a runtime error); either way the file is closed again.
//
// Input: the file.
#include <string>

#include "app/questionnaire.h"
#include "app/quiz_state.h"
#include "bbs_fuzz_env.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    fuzz_env::boot_once();
    fuzz_env::fresh_state();
    static const bool probe = (fixtures::write_host_file(fuzz_env::pcb_file("PROBE"), ""), true);
    (void)probe;
    fixtures::write_host_file(fuzz_env::pcb_file("QUIZZEL.CNF"), fuzz_env::bytes(data, size));
    const std::int16_t handle = fuzz_env::free_handle("C:\\PCB\\PROBE");

    quiz = QuizState{};
    std::int16_t result = load_questionnaire_config("C:\\PCB\\QUIZZEL.CNF");
    if (result != 0 && result != IO_INVALID_NUMERIC_FORMAT) __builtin_trap();  // the file is there
    if (quiz.config_line1.length() > 64 || quiz.script_file.length() > 64 || quiz.answers_file.length() > 64)
        __builtin_trap();
    if (fuzz_env::free_handle("C:\\PCB\\PROBE") != handle) __builtin_trap();
    return 0;
}
