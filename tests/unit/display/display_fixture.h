// A LOCAL door at the console for the display-file and help tests: a temporary directory as
// drive C: (the current directory, where display files are looked for), the clock stepping a
// second per idle call so that a test out of keys ends at the keyboard time-out, and
// everything sent to the caller copied to C:\CAPTURE.OUT. The caller has no ANSI unless a test
// says so, so what the caller saw is exactly the bytes the code under test sent.
#pragma once

#include <gtest/gtest.h>

#include <unistd.h>

#include <cstddef>
#include <string>
#include <string_view>

#include "fixtures/door_test.h"
#include "kit/bbs/users.h"
#include "kit/door_state.h"
#include "kit/lifecycle/startup.h"
#include "kit/output/output_core.h"
#include "kit/util/heap_string.h"
#include "pc/boot.h"
#include "pc/clock.h"
#include "pc/keyboard.h"

class DisplayFixture : public fixtures::DoorTest {
protected:
    DisplayFixture() : DoorTest("quizzel-display") {}

    void SetUp() override
    {
        // A display that never ends is a fault of its own: it fails here instead of hanging.
        alarm(60);
        boot({"CFG", "C:\\", "LOCAL"});
        kit_startup();
        pc::set_clock(1991, 4, 1, 14, 7, 0);
        pc::set_clock_step(1000);
        door.config.keyboard_timeout = 1;
        door.sys.user_name = "JOHN SMITH";
        door.user.security_level = 10;
        door.out.line_count = 1;
        start_file_out_capture();
        ASSERT_TRUE(door.out.file_out_open);
    }

    void TearDown() override { alarm(0); }

    // Pages of `lines` lines: the More prompt comes after that many.
    void page_length(std::uint8_t lines) { door.user.set_byte(USR_PAGE_LENGTH, lines); }
    // The caller log is C:\CALLER.LOG from here on.
    void use_caller_log() { savestr(door.config.caller_log_path, "C:\\CALLER.LOG"); }
    std::string caller_log() const { return read_host_file("CALLER.LOG"); }

    static std::size_t count(const std::string& text, std::string_view what)
    {
        std::size_t n = 0;
        for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
        return n;
    }
};
