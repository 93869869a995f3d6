// File copy and move with a buffer sized to the DOS memory left; whether the caller may be
// shown a requested file, by the BBS's file-security list (levels and passwords).
#include "kit/bbs/file_requests.h"

#include <algorithm>

#include "kit/bbs/caller_log.h"
#include "kit/bbs/pcboard_dat.h"
#include "kit/bbs/readbas.h"
#include "kit/door_state.h"
#include "kit/dos/dos_files.h"
#include "kit/dos/fatal.h"
#include "kit/dos/memory_blocks.h"
#include "kit/dos/text_file.h"
#include "kit/input/line_editor.h"
#include "kit/input/prompts.h"
#include "kit/output/output_core.h"
#include "kit/util/paths.h"
#include "kit/util/strings.h"
#include "pc/files.h"

namespace {

constexpr std::int32_t COPY_BUFFER_MAX = 32768;
constexpr std::int32_t COPY_MEMORY_RESERVE = 2048;  // left to DOS for whatever runs next

// The latest DOS error, or the given code when the call left none.
std::int16_t failure_code(std::int16_t otherwise)
{
    return static_cast<std::int16_t>(door.dos.last_dos_error ? door.dos.last_dos_error : otherwise);
}

// The copy itself: 0 when the destination holds the whole source, otherwise an I/O result
// saying why not. Every failure but a missing source has been told or reported on the way.
// The destination (EVENT.BAT for the BBS) is replaced whole or not at all: the copy goes to a
// new file beside it, which takes its place only once it is complete.
std::int16_t copy_result(const BoundedString<65>& source, const BoundedString<65>& destination)
{
    std::int16_t in = dos_open(source, pc::OPEN_READ);
    if (in == -1) return failure_code(pc::DOS_FILE_NOT_FOUND);
    BoundedString<255> fresh = replacement_name(destination);
    std::int16_t out = dos_create_replacement(fresh);
    if (out == -1) {
        std::int16_t code = failure_code(pc::DOS_ACCESS_DENIED);
        dos_close(in);
        return code;
    }
    std::int32_t size = std::min(COPY_BUFFER_MAX, dos_maxavail() - COPY_MEMORY_RESERVE);
    if (size <= 0) {
        display_and_log("Can't allocate COPY_FILE buffer!", true);
        dos_close(in);
        dos_close(out);
        return pc::DOS_INSUFFICIENT_MEMORY;
    }
    std::uint8_t* buffer = nullptr;
    dos_getmem(buffer, static_cast<std::uint16_t>(size));

    // The loop ends after a short read (the end of the file) or a short write (the disk is
    // full); a file of whole buffers ends with a read of nothing and a write of nothing.
    std::int16_t result = 0;
    for (;;) {
        std::int32_t got = dos_read(in, buffer, static_cast<std::uint16_t>(size));
        if (got < 0) {
            result = failure_code(IO_DISK_READ_ERROR);
            break;
        }
        dos_write(out, buffer, static_cast<std::uint16_t>(got));
        if (door.dos.short_write) {
            result = IO_DISK_WRITE_ERROR;
            break;
        }
        if (got != size) break;
    }
    dos_freemem(buffer);
    dos_close(in);
    dos_close(out);
    if (result == 0 && dos_replace(fresh, destination) != 0) {
        // Reported as the create of the destination would have been (a read-only one).
        result = failure_code(IO_DISK_WRITE_ERROR);
        set_dos_file_name(destination);
        report_dos_error(OP_CREAT);
    }
    if (result != 0) dos_delete(fresh);
    if (result == IO_DISK_WRITE_ERROR)
        display_and_log(BoundedString<128>(BoundedString<255>("Sorry, no disk space for ") + destination.view()), true);
    return result;
}

}  // namespace

void copy_file(const BoundedString<65>& source, const BoundedString<65>& destination)
{
    copy_result(source, destination);
}

std::int16_t move_file(const BoundedString<65>& source, const BoundedString<65>& destination)
{
    if (dos_rename(source, destination) != 0) {
        // Across drives, or onto an existing file: copy, then delete the source. A copy that
        // did not complete keeps the source, the only whole copy there is.
        std::int16_t result = copy_result(source, destination);
        if (result == 0) dos_delete(source);
        return result;
    }
    // Rewriting the first byte gives the moved file the current date and time.
    std::int16_t handle = dos_open(destination, pc::OPEN_READ_WRITE);
    if (handle == -1) return failure_code(pc::DOS_FILE_NOT_FOUND);
    std::uint8_t first = 0;
    std::int32_t got = dos_read(handle, &first, 1);
    dos_seek(handle, 0, pc::SEEK_FROM_START);
    // A file of no bytes has no first byte: the read fails as a read past the end does.
    std::int16_t result = got < 0 ? failure_code(IO_DISK_READ_ERROR) : got == 0 ? IO_DISK_READ_ERROR : 0;
    if (got == 1) {
        dos_write(handle, &first, 1);
        if (door.dos.short_write) result = failure_code(IO_DISK_WRITE_ERROR);
    }
    dos_close(handle);
    return result;
}

bool check_password(const BoundedString<128>& name, std::int16_t level, const BoundedString<65>& password,
                    const BoundedString<128>& refusal)
{
    auto& macro = door.macro;
    if (door.user.security_level < level) {
        macro.param3_text = name;
        display_and_log(BoundedString<128>(refusal + " ($3$)"), true);
        pause_if_needed();
        return false;
    }
    if (password.empty()) return true;

    macro.param3_text = name;
    out_expand("$YELLOW$Enter password for ($3$) access: ");
    BoundedString<255> typed;
    line_input(typed, 20, false);
    out_newline();
    if (typed.empty() || door.life.forced_logoff) return false;
    upcase_str(typed);
    if (typed == password) return true;

    // What was typed is neither shown nor logged.
    macro.param4_text = name;
    display_and_log("Incorrect password ($3$) for ($4$)", true);
    pause_if_needed();
    return false;
}

bool check_file_request(const BoundedString<128>& file_name, const BoundedString<50>& list_path)
{
    const BoundedString<128> refusal("Insufficient Download Security for");
    BoundedString<50> directory = dir_part(file_name);
    BoundedString<50> name = strip_path(file_name);

    openfile(list_path);
    if (!door.life.ok_flag) fatal_dat_file_error(701, DAT_DOWNLOAD_SECURITY_LINE, list_path);

    while (!readbas_eof()) {
        BoundedString<65> entry_dir = read_path_token();
        BoundedString<65> entry_spec = read_path_token();
        std::int16_t entry_level = read_int_token();
        BoundedString<65> entry_password = read_path_token();
        if (entry_password == "FREE" || entry_password == "NOTIME") entry_password.clear();

        if (!entry_dir.empty() && !(entry_dir == directory)) continue;
        BoundedString<128> shown = (entry_spec.empty() || entry_spec == "*.*") ? BoundedString<128>(name)
                                                                               : BoundedString<128>(entry_spec);
        if (wildcard_match(entry_spec, name)) {
            bool granted = check_password(shown, entry_level, entry_password, refusal);
            closefile();
            return granted;
        }
    }
    closefile();
    return true;
}
