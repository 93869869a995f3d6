// The names of the caller's per-call files and of the file-out log, formed once per run after
// the user record and PCBOARD.DAT are known.
#include "kit/bbs/door_files.h"

#include "kit/door_state.h"
#include "kit/util/numbers.h"
#include "kit/util/paths.h"
#include "pc/env.h"

void build_door_file_names()
{
    // The BBS numbers each caller's scratch and mail archives by this byte of the user record.
    door.names.caller_file_number = word_str(door.user.byte(USR_FILE_NUMBER));
    door.names.scratch_name = concat_path(door.names.caller_file_number, door.config.archive_ext, "");
    door.names.mail_name = door.names.scratch_name;
    door.names.door_res_path = path_join("", "$DOOR.RES");

    // CAPFILE is the sysop's own choice of name: taken as typed, not upper-cased or completed.
    door.out.file_out_name = pc::getenv("CAPFILE");
    if (door.out.file_out_name.empty()) {
        door.out.file_out_name = "DEBUG";
        if (door.config.network_mode) door.out.file_out_name += heap_view(door.config.node_id);
        door.out.file_out_name += ".OUT";
    }
}
