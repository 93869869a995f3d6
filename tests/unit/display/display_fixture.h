// A LOCAL door at the console for the display-file and help tests: a temporary directory as
// drive C: (the current directory, where display files are looked for), the clock stepping a
// second per idle call so that a test out of keys ends at the keyboard time-out, and
// everything sent to the caller copied to C:\CAPTURE.OUT. The caller has no ANSI unless a test
// says so, so what the caller saw is exactly the bytes the code under test sent.
#pragma once

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <unistd.h>

#include "fixtures/door_test.h"
#include "fixtures/host_files.h"
#include "kit/bbs/users.h"
#include "kit/door_state.h"
#include "kit/lifecycle/startup.h"
#include "kit/output/output_core.h"
#include "kit/util/heap_string.h"
#include "pc/clock.h"
#include "pc/env.h"
#include "pc/keyboard.h"

class DisplayFixture : public ::testing::Test {
protected:
    fixtures::TempDrive drive{"quizzel-display"};
    std::string dir{drive.dir()};

    void SetUp() override
    {
        // A display that never ends is a fault of its own: it fails here instead of hanging.
        alarm(60);
        pc::boot_for_test({"CFG", "C:\\", "LOCAL"}, {{"PC_DRIVE_C", dir}, {"PC_CONSOLE", "none"}});
        kit_startup();
        pc::set_clock(1991, 4, 1, 14, 7, 0);
        pc::set_clock_step(1000);
        door.config.keyboard_timeout = 1;
        door.sys.user_name = "JOHN SMITH";
        door.user.security_level = 10;
        door.out.line_count = 1;
        fixtures::start_file_out_capture();
        ASSERT_TRUE(door.out.file_out_open);
    }

    void TearDown() override { alarm(0); }

    void file(std::string_view name, std::string_view bytes) { fixtures::write_host_file(host(name), bytes); }
    std::string host(std::string_view name) const { return fixtures::host_path(dir, name); }

    // Pages of `lines` lines: the More prompt comes after that many.
    void page_length(std::uint8_t lines) { door.user.user_record[USR_PAGE_LENGTH] = lines; }
    void caller_log() { savestr(door.config.caller_log_path, "C:\\CALLER.LOG"); }
    std::string log() const { return fixtures::read_host_file(host("CALLER.LOG")); }

    // Starts the file-out copy again, empty; with trace, the DOS-call trace goes there too.
    void restart_file_out_capture(bool trace = false) const { fixtures::restart_file_out_capture(drive, trace); }

    // What the caller saw so far; the file-out copy ends there.
    std::string file_out_captured() const { return fixtures::file_out_captured(drive); }

    static std::size_t count(const std::string& text, std::string_view what)
    {
        std::size_t n = 0;
        for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
        return n;
    }
};
