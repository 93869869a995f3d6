// PCBOARD.SYS: read whole at start-up (144-byte main block, up to 1000 bytes carried unread),
// checked for a logged-in caller, and written back at exit with exactly the bytes that were
// read, so that whatever the BBS keeps in fields we do not know survives the door run.
#include "kit/bbs/pcboard_sys.h"

#include <cstring>

#include "kit/door_state.h"
#include "kit/dos/dos_files.h"
#include "kit/dos/fatal.h"
#include "kit/dos/record_files.h"
#include "kit/util/strings.h"

namespace {

// A text field of the image, trailing codes 0-32 removed.
template <std::size_t N>
BoundedString<N> trimmed_field(const formats::Field& f)
{
    BoundedString<N> s(door.sys.text(f));
    trim_right(s);
    return s;
}

// Reads up to count bytes; a read that fails after the retries counts as nothing read.
std::uint16_t read_block(std::int16_t handle, std::uint8_t* block, std::uint16_t count)
{
    std::int32_t n = dos_read(handle, block, count);
    return n > 0 ? static_cast<std::uint16_t>(n) : 0;
}

// The BBS leaves a blank or "-1" user number, or no name, when no caller is logged in.
bool caller_logged_in()
{
    if (static_cast<unsigned char>(door.sys.flag(SYS_CALLER_NAME)) <= ' ') return false;
    std::string_view number = door.sys.text(SYS_USER_NUMBER);
    return number != "  " && number != "-1";
}

}  // namespace

void read_pcboard_sys()
{
    auto& sys = door.sys;
    std::int16_t handle = open_or_fail(door.life.pcboard_sys_path, 0, 9990);
    std::memset(sys.pcboard_sys, 0, sizeof sys.pcboard_sys);
    sys.pcboard_sys_len = read_block(handle, sys.pcboard_sys, PCBOARD_SYS_SIZE);
    sys.pcboard_sys_ext_len = read_block(handle, sys.pcboard_sys_ext, PCBOARD_SYS_EXT_SIZE);
    dos_close(handle);
}

void load_pcboard_sys()
{
    read_pcboard_sys();
    auto& sys = door.sys;
    if (!caller_logged_in()) {
        // The batch file would otherwise run the door again for a caller who is not there.
        char mode = door.life.mode_letter;
        if (mode == '-' || mode == 'N' || mode == 'R') dos_delete(door.life.door_bat_path);
        door.macro.param6_word = sys.word(SYS_USER_NUMBER);
        fatal_error("Not Logged In or Invalid User Number in PCBOARD.SYS! U=$6W$");
    }
    door.life.local_call = sys.flag(SYS_CONNECT_SPEED) == 'L';
    sys.caller_baud = trimmed_field<8>(SYS_CONNECT_SPEED);
    sys.ansi_graphics = sys.flag(SYS_GRAPHICS_MODE) == 'Y';
    sys.first_name = trimmed_field<20>(SYS_CALLER_FIRST_NAME);
    sys.language = trimmed_field<4>(SYS_LANGUAGE_EXT);
}

void write_pcboard_sys()
{
    auto& sys = door.sys;
    sys.set_int16(SYS_CONFERENCE_NUMBER, door.user.byte(USR_CONFERENCE_BYTE));
    // A file shorter than the main block goes back just as short, so the conference number at
    // 142 reaches it only as far as the file did. The BBS gets the file whole or keeps the one
    // it wrote: created anew in place, a full disk would leave it empty.
    replace_whole(door.life.pcboard_sys_path, 112,
                  {{sys.pcboard_sys, sys.pcboard_sys_len}, {sys.pcboard_sys_ext, sys.pcboard_sys_ext_len}});
}

void write_pcboard_sys_logoff()
{
    // Bytes 9 to 127 hold the caller; blanks there tell the BBS that nobody is on the node.
    door.sys.set_text(SYS_CALLER_BLOCK, "");
    write_pcboard_sys();
}
