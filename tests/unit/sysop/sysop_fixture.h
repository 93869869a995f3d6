// A door at the sysop's console, for the sysop-console tests: a temporary directory as drive
// C: (the current directory, where display files are looked for), the machine's clock set and
// stepping a second per idle call, the status line open, and everything sent to the caller
// copied to C:\CAPTURE.OUT. A test runs as LOCAL (the default) or puts a caller on COM1 over
// the scripted test line with call_remote(). The caller has no ANSI, so what the caller saw
// is exactly the text the code under test sent.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <string_view>

#include "fixtures/door_test.h"
#include "kit/console/local_screen.h"
#include "kit/door_state.h"
#include "kit/lifecycle/startup.h"
#include "kit/output/output_core.h"
#include "kit/serial/com_driver.h"
#include "kit/sysop/status_line.h"
#include "kit/util/heap_string.h"
#include "pc/boot.h"
#include "pc/clock.h"
#include "pc/idle.h"
#include "pc/keyboard.h"
#include "pc/line.h"
#include "pc/uart.h"
#include "pc/video.h"

class SysopFixture : public fixtures::DoorTest {
protected:
    SysopFixture() : DoorTest("quizzel-sysop") {}

    void SetUp() override
    {
        boot({"CFG", "C:\\", "LOCAL"}, {{"COMSPEC", "C:\\SHELL.SH"}});
        kit_startup();
        pc::set_clock(1991, 4, 1, 14, 7, 0);
        pc::set_clock_step(1000);  // every idle call is a second: time-outs come quickly
        // A test that runs out of keys ends with the keyboard time-out instead of hanging.
        door.config.keyboard_timeout = 1;
        door.life.local_mode = true;
        door.life.mode_letter = 'K';
        door.life.door_name = "Quizzel";
        door.life.start_dir = "C:\\";
        door.sys.user_name = "JOHN SMITH";
        door.sys.set_text(SYS_ALARM_FLAG, "-1");
        door.sys.set_int16(SYS_LOGON_MINUTE, 14 * 60);
        door.sys.set_int16(SYS_MINUTES_ALLOWED, 60);
        for (const formats::Field& minutes : {SYS_PRIOR_USE_MINUTES, SYS_CONFERENCE_ADDED_MINUTES, SYS_CREDIT_MINUTES})
            door.sys.set_int16(minutes, 0);
        savestr(door.config.caller_log_path, "C:\\CALLER.LOG");
        open_status_line();
        start_file_out_capture();
        ASSERT_TRUE(door.out.file_out_open);
        door.out.line_count = 1;
    }

    void TearDown() override
    {
        if (line_) com_close();
    }

    // A caller on COM1: keys the caller types arrive over the scripted line, and what the
    // caller receives is caller_received().
    pc::ScriptedLine& call_remote()
    {
        door.life.local_mode = false;
        door.life.mode_letter = '-';
        return call_on_com();
    }

    std::string caller_log() const { return read_host_file("CALLER.LOG"); }

    static void press(std::uint8_t scan) { pc::keyboard_push(std::string{'\0', static_cast<char>(scan)}); }

    static bool contains(const std::string& haystack, std::string_view needle)
    {
        return haystack.find(needle) != std::string::npos;
    }
};
