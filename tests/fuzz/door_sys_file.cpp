// Any bytes as DOOR.SYS: the launcher either refuses the file with a one-line reason or takes
// a caller in range; and the file with its level line rewritten differs from it in that line
// alone, reads back the new level, and keeps whatever follows a Ctrl-Z.
#include "launcher/door_sys_file.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "launcher/drop_text.h"
#include "launcher/user_record.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    std::string file(reinterpret_cast<const char*>(data), size);
    launcher::Caller caller;
    std::string error = launcher::parse_door_sys(file, caller);
    if (error.find('\n') != std::string::npos || error.find('\r') != std::string::npos) std::abort();
    if (error.empty()) {
        if (caller.name.empty() || caller.node < 1 || caller.node > 255) std::abort();
        if (caller.last_date_on.size() != 0 && caller.last_date_on.size() != 6) std::abort();
        if (launcher::make_user_record(caller).size() != launcher::USER_RECORD_SIZE) std::abort();
    }

    // The lines survive being split and joined byte for byte.
    std::size_t eof = file.find('\x1a');
    std::string before_eof = file.substr(0, eof);
    if (launcher::join_lines(launcher::split_lines(file)) != before_eof) std::abort();

    int level = static_cast<int>(size % 300);
    std::string rewritten = launcher::door_sys_with_level(file, level);
    int read_back = -1;
    if (!launcher::door_sys_level(rewritten, read_back) || read_back != level) std::abort();
    auto old_lines = launcher::split_lines(file);
    auto new_lines = launcher::split_lines(rewritten);
    if (new_lines.size() < launcher::DOOR_SYS_LEVEL_LINE || new_lines.size() < old_lines.size()) std::abort();
    for (std::size_t i = 0; i < old_lines.size(); ++i) {
        if (i + 1 == launcher::DOOR_SYS_LEVEL_LINE) continue;
        if (old_lines[i].text != new_lines[i].text) std::abort();
    }
    if (eof != std::string::npos && rewritten.substr(rewritten.size() - (size - eof)) != file.substr(eof)) std::abort();
    return 0;
}
