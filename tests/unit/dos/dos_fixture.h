// A machine with drive C: on a fresh host directory, and text streams that keep what is
// written to them (diag_out, the local console) so tests can read it back.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <string_view>

#include "fixtures/door_test.h"
#include "fixtures/host_files.h"
#include "kit/door_state.h"
#include "kit/dos/text_file.h"
#include "pc/env.h"

namespace dos_test {

inline std::string diag_text;  // what went to diag_out; standard output goes to fixtures::console_text

inline std::int16_t keep_diag(TextFile& f)
{
    diag_text.append(reinterpret_cast<const char*>(text_buffer(f)), f.buf_pos);
    f.buf_pos = 0;
    return 0;
}

class Machine : public ::testing::Test {
protected:
    fixtures::TempDrive drive{"kit_dos"};
    TextFile diag;

    void boot(const pc::EnvList& extra = {})
    {
        pc::EnvList env = {{"PC_DRIVE_C", drive.dir()}, {"PC_CONSOLE", "none"}};
        env.insert(env.end(), extra.begin(), extra.end());
        pc::boot_for_test({}, env);
    }

    void SetUp() override
    {
        boot();
        diag.mode = TextMode::output;
        diag.inout_func = keep_diag;
        diag.flush_func = keep_diag;
        door.out.diag_out = &diag;
        fixtures::capture_console();
        diag_text.clear();
    }

    // Files on C:.
    std::string host_path(std::string_view name) const { return drive.host_path(name); }
    std::string read_host_file(std::string_view name) const { return drive.read_host_file(name); }
    void write_host_file(std::string_view name, std::string_view bytes) const { drive.write_host_file(name, bytes); }
    bool host_file_exists(std::string_view name) const { return drive.host_file_exists(name); }
};

}  // namespace dos_test
