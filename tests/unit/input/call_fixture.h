// A door on a call, for the input tests: a temporary drive C:, the caller on COM1 over the
// scripted test line, the sysop's keyboard and the local screen of the virtual PC, the
// machine's clock set, a caller with an hour left. The local display is off and the caller
// has no ANSI, so what the caller receives (caller_received()) is exactly the bytes the code
// under test sent.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "fixtures/door_test.h"
#include "kit/console/ansi.h"
#include "kit/console/local_screen.h"
#include "kit/door_state.h"
#include "kit/lifecycle/startup.h"
#include "kit/serial/com_driver.h"
#include "kit/util/dates.h"
#include "pc/boot.h"
#include "pc/clock.h"
#include "pc/idle.h"
#include "pc/keyboard.h"
#include "pc/line.h"
#include "pc/uart.h"

class CallFixture : public fixtures::DoorTest {
protected:
    // 14:00:00 on the machine's clock, minute 840 of the day.
    static constexpr std::int16_t START_MINUTE = 840;

    void SetUp() override
    {
        boot();
        install_kit_hooks();
        local_init();
        ansi_install(std_output);
        pc::set_clock(1991, 4, 1, 14, 0, 0);
        door.sys.set_flag(SYS_DISPLAY_FLAG, ' ');
        door.sys.set_flag(SYS_ALARM_FLAG, ' ');
        door.sys.set_int16(SYS_LOGON_MINUTE, START_MINUTE);
        door.sys.set_int16(SYS_MINUTES_ALLOWED, 60);
        door.out.line_count = 1;
        call_on_com(1, bios_path());
        active_ = this;
        line_->set_responder([](pc::ScriptedLine& l, std::string_view chunk) {
            if (active_) active_->on_chunk(l, chunk);
        });
    }

    void TearDown() override
    {
        active_ = nullptr;
        com_close();
    }

    // What the caller types, all at once (it waits in the receive ring).
    void caller_types(std::string_view keys) { line_->inject(keys); }

    // The caller types `keys` once `wait_for` has appeared in what it received since the
    // previous reply: a caller who reacts to the door.
    void caller_replies(std::string wait_for, std::string keys)
    {
        replies_.emplace_back(std::move(wait_for), std::move(keys));
    }

    // Seconds since midnight on the machine's clock at which each chunk holding c went out.
    std::vector<std::int32_t> times_of(char c) const
    {
        std::vector<std::int32_t> t;
        for (const auto& [sec, chunk] : chunks_)
            for (char x : chunk)
                if (x == c) t.push_back(sec);
        return t;
    }
    std::int32_t time_of(std::string_view text) const
    {
        for (const auto& [sec, chunk] : chunks_)
            if (chunk.find(text) != std::string::npos) return sec;
        return -1;
    }

    pc::ScriptedLine& line() { return *line_; }

    // The serial path: the UART's interrupt driver, as the sample board uses, unless a test
    // asks for the polled BIOS service.
    virtual bool bios_path() const { return false; }

private:
    void on_chunk(pc::ScriptedLine& l, std::string_view chunk)
    {
        chunks_.emplace_back(static_cast<std::int32_t>(pc::ms_since_midnight() / 1000), std::string(chunk));
        seen_ += chunk;
        while (!replies_.empty() && seen_.find(replies_.front().first) != std::string::npos) {
            seen_.clear();
            l.inject(replies_.front().second);
            replies_.erase(replies_.begin());
        }
    }

    static inline CallFixture* active_ = nullptr;
    std::vector<std::pair<std::string, std::string>> replies_;
    std::string seen_;
    std::vector<std::pair<std::int32_t, std::string>> chunks_;
};
