// Any bytes as the BBS's PCBOARD.SYS and USERS.SYS: each is refused with a one-line reason or
// read into a caller, and the records made from it have their fixed sizes; a level handed back
// changes bytes 39, 145 and 146 alone.
//
// Input: two bytes give the length of the PCBOARD.SYS part; the rest is USERS.SYS.
#include "launcher/users_sys_file.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "formats/pcboard_sys.h"
#include "formats/users_sys.h"
#include "launcher/pcboard_sys_file.h"
#include "launcher/user_record.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size < 2) return 0;
    std::size_t split = (data[0] | (data[1] << 8)) % (size - 1);
    std::string pcboard(reinterpret_cast<const char*>(data) + 2, split);
    std::string users(reinterpret_cast<const char*>(data) + 2 + split, size - 2 - split);

    launcher::Caller caller;
    std::string error = launcher::parse_pcboard_sys(pcboard, caller);
    if (error.find('\n') != std::string::npos) std::abort();
    if (error.empty() && (caller.name.empty() || caller.node > 255)) std::abort();
    error = launcher::parse_users_sys(users, caller);
    if (error.find('\n') != std::string::npos) std::abort();
    if (!error.empty()) return 0;
    if (users.size() != formats::users_sys::SIZE) std::abort();
    if (launcher::make_user_record(caller).size() != launcher::USER_RECORD_SIZE) std::abort();
    if (launcher::make_pcboard_sys(caller, {0, 0}).size() != formats::pcboard_sys::SIZE) std::abort();
    if (caller.last_date_on.size() != 0 && caller.last_date_on.size() != 6) std::abort();

    int level = launcher::users_sys_level(users) + 1;
    std::string back = launcher::users_sys_with_level(users, level);
    for (std::size_t i = 0; i < users.size(); ++i)
        if (i != 39 && i != 145 && i != 146 && back[i] != users[i]) std::abort();
    if (launcher::users_sys_level(back) != static_cast<std::int16_t>(level)) std::abort();
    return 0;
}
