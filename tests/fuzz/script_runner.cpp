// The script runner on arbitrary script files answered by arbitrary keys.
//
// Input: the script's bytes, a 0 byte, then the keys the sysop types at the local keyboard.
// The keyboard time-out on a stepping clock ends every run whose keys run out, so each input
// finishes in a bounded number of idle calls.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "app/questionnaire.h"
#include "app/quiz_state.h"
#include "fixtures/door_machine.h"
#include "fixtures/host_files.h"
#include "kit/door_state.h"
#include "kit/lifecycle/startup.h"
#include "kit/util/heap_string.h"
#include "pc/boot.h"
#include "pc/clock.h"
#include "pc/keyboard.h"

namespace {

// Drive C: of the run, removed when the fuzzer ends.
fixtures::TempDrive board("fuzz-script");
const std::string& board_dir = board.dir();

void boot()
{
    fixtures::boot_door(board_dir, {"CFG", "C:\\", "LOCAL"});
    kit_startup();
    pc::set_clock(1991, 4, 1, 14, 7, 0);
    pc::set_clock_step(1000);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static bool booted = (boot(), true);
    (void)booted;

    std::string_view input(reinterpret_cast<const char*>(data), size);
    std::size_t split = input.find('\0');
    std::string_view script = input.substr(0, split);
    std::string_view keys = split == std::string_view::npos ? std::string_view() : input.substr(split + 1);
    if (keys.size() > pc::KEY_BUFFER_SIZE) keys = keys.substr(0, pc::KEY_BUFFER_SIZE);
    fixtures::write_host_file(board_dir + "/SCRIPT.TXT", script);
    std::remove((board_dir + "/ANSWERS.TXT").c_str());

    // A fresh call each time; sysop keys off, so no byte can start a shell or a chat.
    door.life.forced_logoff = false;
    door.config.keyboard_timeout = 1;
    door.out.sysop_keys_enabled = false;
    door.out.line_count = 0;
    door.out.type_ahead.clear();
    for (auto& entry : quiz.answer_store) free_str(entry);
    quiz = QuizState{};
    pc::reset_keyboard();
    pc::keyboard_push(keys);

    run_questionnaire("C:\\SCRIPT.TXT", "C:\\ANSWERS.TXT");
    for (auto& entry : quiz.answer_store) free_str(entry);
    return 0;
}
