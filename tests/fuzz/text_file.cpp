// The standard text layer on arbitrary file bytes: every text file the door reads (the
// questionnaire configuration, scripts, the line reader's files) goes through it. The first
// input byte picks the reads, the rest is the file: lines of both capacities, integers (the
// configuration's fourth line), single characters, line skips, to the end of the file.
#include "kit/dos/text_file.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "fixtures/door_machine.h"
#include "fixtures/host_files.h"
#include "kit/door_state.h"
#include "pc/boot.h"

namespace {

// Drive C: of the run, removed when the fuzzer ends.
fixtures::TempDrive board("fuzz-text");
const std::string& board_dir = board.dir();

void boot() { fixtures::boot_door(board_dir); }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static bool booted = (boot(), true);
    (void)booted;
    if (size == 0) return 0;
    std::uint8_t plan = data[0];
    fixtures::write_host_file(board_dir + "/INPUT.TXT",
                              std::string_view(reinterpret_cast<const char*>(data + 1), size - 1));

    TextFile f;
    assign_text(f, "C:\\INPUT.TXT");
    if (text_reset(f) != 0) std::abort();
    // Each read consumes at least one byte or reaches the end, so the loop is bounded.
    for (std::size_t step = 0; !text_eof(f) && step <= size + 8; ++step) {
        std::int32_t value = 0;
        char c = 0;
        BoundedString<64> short_line;
        BoundedString<255> long_line;
        switch ((plan >> ((step % 4) * 2)) & 3) {
        case 0: text_readln(f, short_line); break;
        case 1: text_readln(f, long_line); break;
        case 2:
            // A word that is no number gives 106; skip its line as the configuration reader
            // would have ended the run.
            if (text_read_int(f, value) != 0) text_skip_line(f);
            break;
        case 3: text_read_char(f, c); break;
        }
        if (short_line.length() > 64 || long_line.length() > 255) std::abort();
    }
    text_close(f);
    return 0;
}
