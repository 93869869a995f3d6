// Display and help files on arbitrary bytes, with arbitrary answers typed at their prompts, and
// translation tables on arbitrary bytes. A LOCAL run at the console with no terminal; the clock
// steps a second per idle call, so a display out of answers ends at the keyboard time-out.
// Every display must end, and give back its DOS memory and its file handle.
//
// Input: a control byte, then three parts each preceded by its length (two bytes for the
// display file and the table, one for the keys), then what is typed ahead (input_line).
//   control bits 0-1: mode 1, 2, 4, 4; bit 2: ANSI graphics; bit 3: pages of 23 lines;
//   bit 4: a small DOS arena (blocks of 16 bytes); bits 5-7: the caller's security level.
// The display bytes are also the help file DURMORE, so a "?" at a More prompt opens them.
// The keys are the caller's answers: no 0 bytes, which would make them the sysop's keys.
#include "kit/display/display_file.h"

#include <cstdlib>
#include <string>

#include "bbs_fuzz_env.h"
#include "fixtures/door_machine.h"
#include "fixtures/host_files.h"
#include "kit/dos/dos_files.h"
#include "kit/dos/memory_blocks.h"
#include "pc/keyboard.h"
#include "pc/memory.h"

namespace {

constexpr std::int16_t LEVELS[8] = {0, 5, 10, 50, 100, 1200, -5, 32767};
constexpr DisplayMode MODES[4] = {DISPLAY_SHOW, DISPLAY_LOGOFF, DISPLAY_HELP, DISPLAY_HELP};

// Drive C: of the run, removed when the fuzzer ends.
const std::string& drive()
{
    static fixtures::TempDrive drive("quizzel-fuzz-display");
    return drive.dir();
}

void boot()
{
    fixtures::boot_door(drive(), {"CFG", "C:\\", "LOCAL"});
    kit_startup();
    fixtures::write_host_file(drive() + "/FSEC", ",*.*,0,\r\n");
}

// The next part of the input: its length in `width` bytes, then its bytes.
std::string_view take(std::string_view& rest, int width)
{
    std::size_t n = 0;
    for (int i = 0; i < width && !rest.empty(); ++i) {
        n = n * 256 + static_cast<std::uint8_t>(rest.front());
        rest.remove_prefix(1);
    }
    std::string_view part = rest.substr(0, n);
    rest.remove_prefix(part.size());
    return part;
}

void put(const char* name, std::string_view bytes) { fixtures::write_host_file(drive() + "/" + name, bytes); }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static bool booted = (boot(), true);
    (void)booted;
    if (size < 1) return 0;
    std::string_view rest = fuzz_env::bytes(data, size);
    auto control = static_cast<std::uint8_t>(rest.front());
    rest.remove_prefix(1);
    std::string_view display = take(rest, 2);
    std::string_view keys = take(rest, 1);
    std::string_view table = take(rest, 2);

    fuzz_env::fresh_state();
    pc::set_clock_step(1000);
    pc::set_dos_memory(control & 0x10 ? 64 : pc::DEFAULT_DOS_MEMORY);
    pc::reset_keyboard();
    door.life.local_call = true;
    door.config.keyboard_timeout = 1;
    door.sys.user_name = "JOHN SMITH";
    door.sys.ansi_graphics = (control & 0x04) != 0;
    door.user.set_byte(USR_PAGE_LENGTH, control & 0x08 ? 23 : 0);
    door.user.security_level = LEVELS[control >> 5];
    savestr(door.config.download_security_path, "C:\\FSEC");
    put("DISPLAY", display);
    put("DURMORE", display);
    put("DURXMORE", table);

    const std::int32_t memory = dos_maxavail();
    const std::int16_t handle = fuzz_env::free_handle("C:\\FSEC");

    // Typed characters only: a 0 byte would start an extended key, and those are the sysop's
    // function keys (chat, shell), not answers.
    std::string typed(keys);
    std::erase(typed, '\0');
    pc::keyboard_push(typed);
    door.input.input_line = rest;
    display_file("DISPLAY", MODES[control & 0x03]);
    // The table on its own, on a word of what was typed ahead.
    door.life.forced_logoff = false;
    door.out.line_count = 1;
    door.input.input_line = rest;
    translate_command("DURXMORE");

    if (dos_maxavail() != memory || fuzz_env::free_handle("C:\\FSEC") != handle) __builtin_trap();
    pc::set_dos_memory(pc::DEFAULT_DOS_MEMORY);
    return 0;
}
