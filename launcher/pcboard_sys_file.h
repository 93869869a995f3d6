// pcboard_sys_file: PCBOARD.SYS, the exchange record the door takes its caller from: the
// one a BBS wrote into the node directory, or one the launcher writes from another drop
// file. Its layout: formats/pcboard_sys.h.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "caller.h"
#include "formats/pcboard_sys.h"

namespace launcher {

// The older BBSes wrote 128 bytes; fewer cannot hold the caller.
constexpr std::size_t PCBOARD_SYS_MIN_SIZE = formats::pcboard_sys::OLD_SIZE;
// The door carries 1000 bytes after the main block; a larger file is not one.
constexpr std::size_t PCBOARD_SYS_MAX_SIZE = formats::pcboard_sys::SIZE + formats::pcboard_sys::EXTENSION_SIZE;

// The time of day the call is taken to have begun (the door's clock: PC_CLOCK when it holds
// a start time the door takes, pc/clock_setting.h, else the host's local time).
struct ClockTime {
    int hour = 0;
    int minute = 0;
};
ClockTime door_clock_now();

// Checks the BBS's file and fills the caller from it (name, user number, graphics, speeds,
// minutes left, node). Answers "" or what is wrong ("100 bytes, at least 128 expected").
std::string parse_pcboard_sys(std::string_view file, Caller& caller);
// A PCBOARD.SYS of 144 bytes for the caller, the call begun at `now` with the minutes the
// BBS gave it.
std::string make_pcboard_sys(const Caller& caller, ClockTime now);
// The user number field of an image set to n.
void set_pcboard_sys_user_number(std::string& image, int n);

}  // namespace launcher
