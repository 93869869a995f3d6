// A door with its serial port on the virtual PC: a scripted line behind the UART, the
// machine's clock in step mode (each idle call moves it on 10 ms, so a five-second wait
// runs in milliseconds), the kit's state fresh, a temporary drive C:.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "fixtures/door_test.h"
#include "kit/door_state.h"
#include "kit/serial/com_driver.h"
#include "pc/boot.h"
#include "pc/clock.h"
#include "pc/cpu.h"
#include "pc/idle.h"
#include "pc/line.h"
#include "pc/pic.h"
#include "pc/uart.h"

class SerialFixture : public fixtures::DoorTest {
protected:
    static constexpr std::int64_t STEP_MS = 10;

    void SetUp() override
    {
        reset_door_state();
        boot();
        pc::set_clock(1991, 4, 1, 14, 0, 0);
        pc::set_clock_step(STEP_MS);
    }

    // A remote caller on `com` over the UART path (bios: the BIOS path), port opened.
    pc::ScriptedLine& open_port(int com = 1, bool bios = false) { return call_on_com(com, bios); }

    // Lets the machine run: idle calls move bytes between the line and the driver.
    static void run(int idles = 3)
    {
        for (int i = 0; i < idles; ++i) pc::int15_idle();
    }
    // Everything the caller received so far.
    std::string sent()
    {
        run();
        return line_->sent();
    }

    static std::uint8_t uart(std::uint16_t offset)
    {
        return pc::inb(static_cast<std::uint16_t>(door.serial.com_base + offset));
    }
};
