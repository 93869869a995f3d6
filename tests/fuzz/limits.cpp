// The security-level file of any content, searched for the caller's level.
//
// Input: two bytes of the level to look up, then the file.
#include "app/upgrade.h"
#include "bbs_fuzz_env.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    fuzz_env::boot_once();
    fuzz_env::fresh_state();
    if (size < 2) return 0;
    door.user.security_level = static_cast<std::int16_t>(data[0] | data[1] << 8);
    fixtures::write_host_file(fuzz_env::pcb_file("LEVELS"), fuzz_env::bytes(data + 2, size - 2));
    savestr(door.config.limits_path, "C:\\PCB\\LEVELS");

    apply_level_limits();
    if (door.readbas.readbas_buffer != nullptr) __builtin_trap();
    return 0;
}
