// PCBOARD.DAT of any content, read by line number to the end of line 150.
//
// Input: one control byte (bit 0: ';' instead of '#' as the comment character; bits 1-2: the
// caller's graphics mode), then the file.
#include "kit/bbs/pcboard_dat.h"

#include "bbs_fuzz_env.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    fuzz_env::boot_once();
    fuzz_env::fresh_state();
    if (size < 1) return 0;
    door.readbas.comment_char = (data[0] & 1) ? ';' : '#';
    static const char modes[] = {'Y', 'N', '7', ' '};
    door.sys.set_flag(SYS_GRAPHICS_MODE, modes[(data[0] >> 1) & 3]);
    fixtures::write_host_file(fuzz_env::pcb_file("PCBOARD.DAT"), fuzz_env::bytes(data + 1, size - 1));

    read_pcboard_dat();
    if (door.readbas.readbas_buffer != nullptr) __builtin_trap();
    if (door.serial.seven_bit != (door.sys.flag(SYS_GRAPHICS_MODE) == '7')) __builtin_trap();
    if (door.out.colour_table[0].length() > 12) __builtin_trap();
    return 0;
}
