// A machine with drive C: on a fresh host directory, and text streams that keep what is
// written to them (diag_out, the local console) so tests can read it back.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "fixtures/host_files.h"
#include "kit/door_state.h"
#include "kit/dos/text_file.h"
#include "pc/env.h"

namespace dos_test {

inline std::string diag_text;     // what went to diag_out
inline std::string console_text;  // what went to standard output

inline std::int16_t keep_diag(TextFile& f)
{
    diag_text.append(reinterpret_cast<const char*>(text_buffer(f)), f.buf_pos);
    f.buf_pos = 0;
    return 0;
}

inline std::int16_t keep_console(TextFile& f)
{
    console_text.append(reinterpret_cast<const char*>(text_buffer(f)), f.buf_pos);
    f.buf_pos = 0;
    return 0;
}

inline std::string read_host(const std::filesystem::path& p)
{
    std::ifstream in(p, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

inline void write_host(const std::filesystem::path& p, const std::string& bytes)
{
    std::ofstream(p, std::ios::binary) << bytes;
}

class Machine : public ::testing::Test {
protected:
    fixtures::TempDrive drive{"kit_dos"};
    std::filesystem::path dir{drive.dir()};
    TextFile diag;

    void boot(const pc::EnvList& extra = {})
    {
        pc::EnvList env = {{"PC_DRIVE_C", dir.string()}, {"PC_CONSOLE", "none"}};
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
        std_output.inout_func = keep_console;
        std_output.flush_func = keep_console;
        diag_text.clear();
        console_text.clear();
    }

    std::string host(const std::string& name) { return read_host(dir / name); }
    void put_host(const std::string& name, const std::string& bytes) { write_host(dir / name, bytes); }
};

}  // namespace dos_test
