// PCBOARD.SYS of any length and content: read, taken over when it names a caller, and written
// back. What comes back must be the bytes that went in (the first 1144 of them), with only the
// conference number and, after a forced logoff, the blanked caller changed.
//
// Input: one control byte (bit 0: forced logoff; the rest: the USERS conference byte), then the
// file.
#include "kit/bbs/pcboard_sys.h"

#include <cstring>

#include "bbs_fuzz_env.h"
#include "formats/field.h"

namespace {

// The record names a logged-in caller (otherwise the door would end the run).
bool names_a_caller(std::string_view file)
{
    if (formats::byte_at(file, SYS_CALLER_NAME) <= ' ') return false;
    std::string_view number = formats::text_at(file, SYS_USER_NUMBER);
    return number != "  " && number != "-1";
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    fuzz_env::boot_once();
    fuzz_env::fresh_state();
    if (size < 1) return 0;
    const bool logoff = data[0] & 1;
    const auto conference = static_cast<std::uint8_t>(data[0] >> 1);
    std::string_view file = fuzz_env::bytes(data + 1, size - 1);
    fixtures::write_host_file(fuzz_env::pcb_file("PCBOARD.SYS"), file);

    read_pcboard_sys();
    if (door.sys.pcboard_sys_len != std::min<std::size_t>(file.size(), PCBOARD_SYS_SIZE)) __builtin_trap();
    if (!names_a_caller(file)) return 0;
    load_pcboard_sys();
    door.user.set_byte(USR_CONFERENCE_BYTE, conference);
    if (logoff) write_pcboard_sys_logoff();
    else write_pcboard_sys();

    std::string expected(file.substr(0, PCBOARD_SYS_SIZE + PCBOARD_SYS_EXT_SIZE));
    if (logoff)
        for (std::size_t i = SYS_CALLER_BLOCK.offset; i < SYS_CALLER_BLOCK.end() && i < expected.size(); ++i)
            expected[i] = ' ';
    // The conference number goes back as far as the file reaches, a byte of it too.
    const std::size_t at = SYS_CONFERENCE_NUMBER.offset;
    if (expected.size() > at) expected[at] = static_cast<char>(conference);
    if (expected.size() > at + 1) expected[at + 1] = 0;
    if (fixtures::read_host_file(fuzz_env::pcb_file("PCBOARD.SYS")) != expected) __builtin_trap();
    return 0;
}
