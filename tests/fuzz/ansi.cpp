// Arbitrary bytes through the ANSI interpreter and the console window, cut into writes of
// standard output at arbitrary points.
//
// Input: one control byte, then the text. Control bits: 0 a 43-row screen, 1 monochrome,
// 2 the status rows' text window instead of the whole screen, 3 through the standard-output
// driver slot instead of ansi_write, 4-7 the length of each write less one.
#include "kit/console/ansi.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>

#include "kit/console/local_screen.h"
#include "kit/door_state.h"
#include "kit/dos/text_file.h"
#include "pc/boot.h"
#include "pc/video.h"

namespace {

void write_through_driver(std::string_view piece)
{
    std::memcpy(std_output.own_buffer, piece.data(), piece.size());
    std_output.buf_ptr = nullptr;
    std_output.buf_pos = static_cast<std::uint16_t>(piece.size());
    std_output.flush_func(std_output);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static bool booted = (pc::boot_for_test({}, {{"PC_CONSOLE", "none"}}), true);
    (void)booted;
    if (size == 0) return 0;
    std::uint8_t control = data[0];
    std::string_view text(reinterpret_cast<const char*>(data + 1), size - 1);

    pc::configure_video((control & 1) ? 43 : 25, (control & 2) != 0);
    reset_door_state();
    local_init();
    ansi_install(std_output);
    if (control & 4) text_window(door.console.text_rows);
    std::size_t piece = static_cast<std::size_t>(control >> 4) + 1;
    for (std::size_t at = 0; at < text.size(); at += piece) {
        std::string_view part = text.substr(at, std::min(piece, text.size() - at));
        if (control & 8) write_through_driver(part);
        else ansi_write(part);
    }

    // Whatever came, the cursor stays inside the window and the parameters in range.
    int column = 0, row = 0;
    pc::screen_cursor(column, row);
    const ConsoleState& c = door.console;
    if (column < c.win_left || column > c.win_right || row < c.win_top || row > c.win_bottom) __builtin_trap();
    if (c.param_count > 10) __builtin_trap();
    return 0;
}
