// The machine the BBS-file fuzz targets run on: a temporary directory as drive C: with the
// system directory C:\PCB, no console, and the kit's module initialisations run once. Each
// input starts from the kit's initial state again.
#pragma once

#include <sys/stat.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "fixtures/door_machine.h"
#include "fixtures/host_files.h"
#include "kit/door_state.h"
#include "kit/dos/dos_files.h"
#include "kit/dos/text_file.h"
#include "kit/lifecycle/startup.h"
#include "kit/util/heap_string.h"
#include "pc/boot.h"
#include "pc/clock.h"

namespace fuzz_env {

// Drive C: of the run, removed when the fuzzer ends.
inline const std::string& drive_c()
{
    static fixtures::TempDrive drive("quizzel-fuzz");
    return drive.dir();
}

inline std::int16_t discard(TextFile& f)
{
    f.buf_pos = 0;
    return 0;
}

// Host path of PCB\name on drive C:.
inline std::string pcb_file(std::string_view name) { return drive_c() + "/PCB/" + std::string(name); }

inline void boot_once()
{
    static bool booted = false;
    if (booted) return;
    booted = true;
    ::mkdir((drive_c() + "/PCB").c_str(), 0777);
    fixtures::boot_door(drive_c(), {"C:\\QUIZZEL.CNF", "C:\\PCB"});
    kit_startup();
}

// Gives back what an input left on the heap, then starts from the initial state.
inline void fresh_state()
{
    auto& c = door.config;
    for (HeapString* s : {&c.sysop_name, &c.users_path, &c.caller_log_path, &c.limits_path, &c.download_security_path,
                          &c.node_status_path, &c.exit_display_file, &c.offhook_command, &c.node_id, &c.board_name})
        free_str(*s);
    for (HeapString& s : c.sysop_macros) free_str(s);
    reset_door_state();
    init_kit_state();
    std_output.inout_func = discard;
    std_output.flush_func = discard;
    pc::set_clock(2026, 3, 5, 12, 0, 0);
}

// A handle number that is free when no file of the door is open: the one the DOS layer gives
// an open of `existing` (a file that is there). An input that left a file open moves it on.
inline std::int16_t free_handle(const char* existing)
{
    std::int16_t h = dos_open(existing, 0);
    dos_close(h);
    return h;
}

inline std::string_view bytes(const std::uint8_t* data, std::size_t size)
{
    return std::string_view(reinterpret_cast<const char*>(data), size);
}

}  // namespace fuzz_env
