// The line reader on arbitrary bytes: every reading primitive, in an order and with sizes that
// the input chooses, up to the end of the file and past it; and the line splitter on a text
// file with its own small buffer.
//
// Input: one control byte (bit 0: ';' as the comment character), then the file. The file's own
// bytes also pick the next operation, so any mix of operations comes up.
#include "kit/bbs/readbas.h"

#include "bbs_fuzz_env.h"

namespace {

void check_line(const BoundedString<255>& s, std::size_t limit)
{
    if (s.length() > limit) __builtin_trap();
}

void read_some(std::string_view file)
{
    openfile("C:\\PCB\\FUZZ.TXT");
    if (!door.life.ok_flag) __builtin_trap();
    HeapString text = nullptr;
    std::size_t pick = 0;
    for (int op = 0; op < 4000; ++op) {
        bool at_end = readbas_eof();
        pick = pick * 31 +
               (file.empty() ? 0 : static_cast<std::uint8_t>(file[static_cast<std::size_t>(op) % file.size()]));
        auto size = static_cast<std::uint16_t>(pick % 300);
        switch (pick % 11) {
        case 0: check_line(read_line(size), 255); break;
        case 1: check_line(read_string_line(size), 255); break;
        case 2: (void)read_int_line(); break;
        case 3: (void)read_bool_line(); break;
        case 4:
            read_text_line(text);
            check_line(heap_str(text), 254);
            break;
        case 5: skip_lines(static_cast<std::int16_t>(pick % 4)); break;
        case 6: check_line(read_token(size), 255); break;
        case 7: check_line(read_path_token(), 65); break;
        case 8: (void)read_int_token(); break;
        case 9: check_line(read_line(256), 255); break;
        default: {
            BoundedString<255> s = read_line(256);
            strip_comment(s);
            break;
        }
        }
        // Past the end every read gives the end-of-file line.
        if (at_end && !is_eof_line(read_line(256))) __builtin_trap();
        if (at_end && op > 40) break;
    }
    free_str(text);
    closefile();
    if (door.readbas.readbas_buffer != nullptr) __builtin_trap();
}

void split_own(std::size_t seed)
{
    TextFile f;
    assign_text(f, "C:\\PCB\\FUZZ.TXT");
    if (text_reset(f) != 0) __builtin_trap();
    BoundedString<255> line;
    for (int i = 0; i < 4000; ++i) {
        auto n = static_cast<std::uint16_t>((seed + static_cast<std::size_t>(i) * 7) % 300);
        read_buffered_line(f, line, n);
        if (line.length() > (n == 0 ? 1u : std::min<std::size_t>(n - 1u, 255u)) && !is_eof_line(line)) __builtin_trap();
        if (is_eof_line(line) && f.buf_pos >= f.buf_end) break;
    }
    text_close(f);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    fuzz_env::boot_once();
    fuzz_env::fresh_state();
    if (size < 1) return 0;
    door.readbas.comment_char = (data[0] & 1) ? ';' : '#';
    std::string_view file = fuzz_env::bytes(data + 1, size - 1);
    fixtures::write_host_file(fuzz_env::pcb_file("FUZZ.TXT"), file);
    read_some(file);
    split_own(size);
    return 0;
}
