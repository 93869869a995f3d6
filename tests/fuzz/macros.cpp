// expand_macros on arbitrary text, with arbitrary values in the message slots and the caller's
// names (values may hold tokens of their own, which is where passes and limits matter).
//
// Input: the text, then the values of $2$, $3$, $4$, the first name, the user name and the board
// name, separated by 0 bytes; whatever follows the sixth 0 fills the numeric slots and the
// graphics switch.
#include "kit/display/macros.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>

#include "kit/console/ansi.h"
#include "kit/console/local_screen.h"
#include "kit/door_state.h"
#include "kit/util/heap_string.h"
#include "pc/boot.h"

namespace {

std::string_view next_part(std::string_view& rest)
{
    std::size_t end = rest.find('\0');
    std::string_view part = rest.substr(0, end);
    rest = end == std::string_view::npos ? std::string_view() : rest.substr(end + 1);
    return part;
}

void boot()
{
    pc::boot_for_test({}, {{"PC_CONSOLE", "none"}});
    local_init();
    ansi_install(std_output);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static bool booted = (boot(), true);
    (void)booted;
    reset_door_state();
    // Nothing to the local screen, no caller to wait for: @WAIT@ returns at once.
    std::memset(door.sys.pcboard_sys, ' ', PCBOARD_SYS_SIZE);
    door.life.local_call = true;
    door.life.forced_logoff = true;

    std::string_view rest(reinterpret_cast<const char*>(data), size);
    BoundedString<255> text = next_part(rest);
    door.macro.param2_text = next_part(rest);
    door.macro.param3_text = next_part(rest);
    door.macro.param4_text = next_part(rest);
    door.sys.first_name = next_part(rest);
    door.sys.user_name = next_part(rest);
    std::string_view board = next_part(rest);
    if (!board.empty()) savestr(door.config.board_name, board);

    std::uint8_t numbers[13] = {};
    if (!rest.empty()) std::memcpy(numbers, rest.data(), std::min(rest.size(), sizeof numbers));
    door.macro.param5_word = static_cast<std::uint16_t>(numbers[0] | numbers[1] << 8);
    door.macro.param6_word = static_cast<std::uint16_t>(numbers[2] | numbers[3] << 8);
    door.macro.param7_long = static_cast<std::int32_t>(
        static_cast<std::uint32_t>(numbers[4]) | static_cast<std::uint32_t>(numbers[5]) << 8 |
        static_cast<std::uint32_t>(numbers[6]) << 16 | static_cast<std::uint32_t>(numbers[7]) << 24);
    std::memcpy(door.macro.param8_single, numbers + 8, 4);
    door.sys.ansi_graphics = numbers[12] & 1;

    expand_macros(text);
    free_str(door.config.board_name);
    return 0;
}
