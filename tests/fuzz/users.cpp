// A USERS file of any content: the caller's record loaded with the expiry and conference rules,
// then written back, which must leave the file exactly as it was.
//
// Input: six control bytes (expiry switch, max_conference, conference security, which record),
// then the file, padded with zeros to a whole number of records (at least one).
#include "kit/bbs/users.h"

#include "bbs_fuzz_env.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    fuzz_env::boot_once();
    fuzz_env::fresh_state();
    if (size < 6) return 0;
    std::string file(fuzz_env::bytes(data + 6, size - 6));
    file.resize(std::max<std::size_t>(1, (file.size() + USERS_RECORD_SIZE - 1) / USERS_RECORD_SIZE) *
                USERS_RECORD_SIZE);
    const auto records = file.size() / USERS_RECORD_SIZE;
    fixtures::write_host_file(fuzz_env::pcb_file("USERS"), file);

    door.config.expiry_enforced = data[0] & 1;
    door.user.max_conference = static_cast<std::int16_t>(data[1] | data[2] << 8);
    door.user.conference_info.conference_added_security = static_cast<std::int16_t>(data[3] | data[4] << 8);
    door.sys.set_int16(SYS_USER_NUMBER, static_cast<std::int32_t>(1 + data[5] % records));
    savestr(door.config.users_path, "C:\\PCB\\USERS");

    load_user();
    const auto& user = door.user;
    if (user.current_conference != 0 && (user.current_conference < 0 || user.current_conference > user.max_conference))
        __builtin_trap();
    // Whatever the conference added, the write-back takes away again.
    const bool added = user.current_conference != 0;
    const auto base = static_cast<std::int16_t>(user.security_level -
                                                (added ? user.conference_info.conference_added_security : 0));
    if (base != user.byte(USR_SECURITY_LEVEL) && base != user.byte(USR_EXPIRED_LEVEL)) __builtin_trap();
    save_user();
    if (user.current_conference != 0 || user.security_level != base) __builtin_trap();
    if (fixtures::read_host_file(fuzz_env::pcb_file("USERS")) != file) __builtin_trap();
    (void)expert_mode();
    return 0;
}
