// A machine with drive C: on a fresh host directory, the kit's hooks installed, and text
// streams that keep what is written to them (diag_out, the local console) so tests can read it
// back.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "fixtures/door_test.h"
#include "kit/door_state.h"
#include "kit/dos/text_file.h"
#include "kit/lifecycle/startup.h"
#include "pc/boot.h"
#include "pc/env.h"

namespace dos_test {

inline std::string diag_text;  // what went to diag_out; standard output goes to fixtures::console_text

inline std::int16_t keep_diag(TextFile& f)
{
    diag_text.append(reinterpret_cast<const char*>(text_buffer(f)), f.buf_pos);
    f.buf_pos = 0;
    return 0;
}

class Machine : public fixtures::DoorTest {
protected:
    Machine() : DoorTest("kit_dos") {}

    TextFile diag;

    void SetUp() override
    {
        boot();
        install_kit_hooks();
        diag.mode = TextMode::output;
        diag.inout_func = keep_diag;
        diag.flush_func = keep_diag;
        door.out.diag_out = &diag;
        fixtures::capture_console();
        diag_text.clear();
    }
};

}  // namespace dos_test
