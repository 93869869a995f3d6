// Any bytes as DOOR32.SYS: the launcher either refuses the file with a one-line reason or
// takes a caller whose fields are in range, and a PCBOARD.SYS and a USERS record made for that
// caller have their fixed sizes.
#include "launcher/door32_sys_file.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "formats/pcboard_sys.h"
#include "launcher/pcboard_sys_file.h"
#include "launcher/user_record.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    std::string file(reinterpret_cast<const char*>(data), size);
    launcher::Caller caller;
    std::string error = launcher::parse_door32_sys(file, caller);
    if (error.find('\n') != std::string::npos || error.find('\r') != std::string::npos) std::abort();
    if (!error.empty()) return 0;
    if (caller.name.empty() || caller.node < 1 || caller.node > 255 || caller.minutes_left < 0) std::abort();
    if (caller.comm != launcher::CommType::STDIO && caller.comm_handle < 0) std::abort();
    if (caller.port_speed.size() > 5) std::abort();
    if (launcher::make_pcboard_sys(caller, {23, 59}).size() != formats::pcboard_sys::SIZE) std::abort();
    if (launcher::make_user_record(caller).size() != launcher::USER_RECORD_SIZE) std::abort();
    return 0;
}
