// pcboard_sys_file: the caller from PCBOARD.SYS, and a PCBOARD.SYS for a caller.
#include "pcboard_sys_file.h"

#include <cstdint>
#include <cstdlib>
#include <ctime>

#include "drop_text.h"
#include "formats/field.h"
#include "kit/util/numbers.h"
#include "pc/clock_setting.h"

namespace launcher {

namespace {

namespace sys = formats::pcboard_sys;

// A text field without its trailing blanks and control characters.
std::string trimmed(std::string_view f, const formats::Field& field)
{
    // The result owns its characters, so a Caller filled from it stays valid after the file's
    // bytes are gone.
    return std::string(formats::trimmed_text_at(f, field));
}

}  // namespace

ClockTime door_clock_now()
{
    ClockTime t;
    const char* setting = std::getenv("PC_CLOCK");
    pc::ClockSetting start;
    // The parse is tried only when the variable is set, and start is used only when the parse
    // succeeds; otherwise the host's time below is taken.
    if (setting && pc::parse_clock_setting(setting, start)) return {start.hour, start.minute};
    std::time_t now = std::time(nullptr);
    std::tm local{};
    // localtime_r fills the local struct, not the static buffer that localtime shares between its
    // callers.
    localtime_r(&now, &local);
    t.hour = local.tm_hour;
    t.minute = local.tm_min;
    return t;
}

std::string parse_pcboard_sys(std::string_view file, Caller& caller)
{
    // Every refusal comes before the first assignment, so a file that is turned down leaves the
    // caller as it was. Both size limits are inclusive.
    if (file.size() < PCBOARD_SYS_MIN_SIZE)
        return std::to_string(file.size()) + " bytes, at least " + std::to_string(PCBOARD_SYS_MIN_SIZE) + " expected";
    if (file.size() > PCBOARD_SYS_MAX_SIZE)
        return std::to_string(file.size()) + " bytes, at most " + std::to_string(PCBOARD_SYS_MAX_SIZE) + " expected";
    if (formats::byte_at(file, sys::CALLER_NAME) <= ' ') return "no caller in it (the name at offset 84 is blank)";
    // Compared as text before it is read as a number, because both fillers would pass as one: two
    // blanks are 20h 20h, little-endian 8224, and "-1" is 2Dh 31h, 12589. Those two values
    // therefore count as not set.
    std::string_view number = formats::text_at(file, sys::USER_NUMBER);
    if (number == "  " || number == "-1") return "no caller in it (the user number at offset 23 is not set)";
    caller.name = trimmed(file, sys::CALLER_NAME);
    caller.user_number = formats::int16_at(file, sys::USER_NUMBER);
    caller.graphics = formats::char_at(file, sys::GRAPHICS_MODE);
    caller.port_speed = trimmed(file, sys::PORT_SPEED);
    caller.connect_speed = trimmed(file, sys::CONNECT_SPEED);
    caller.minutes_left = formats::int16_at(file, sys::MINUTES_LEFT);
    caller.node = formats::byte_at(file, sys::NODE);
    // Set whatever the file holds; no field of it chooses the comm type.
    caller.comm = CommType::STDIO;
    // Only the first character decides, and an empty connect speed counts as not local.
    caller.local = caller.connect_speed.starts_with("L");
    return {};
}

std::string make_pcboard_sys(const Caller& c, ClockTime now)
{
    std::string r(sys::SIZE, ' ');  // the sysop flag and the bytes no field names stay blank
    formats::put_text(r, sys::DISPLAY_FLAG, sys::SWITCH_ON);
    formats::put_text(r, sys::PRINTER_FLAG, sys::SWITCH_OFF);
    formats::put_text(r, sys::PAGE_BELL_FLAG, sys::SWITCH_OFF);
    formats::put_text(r, sys::ALARM_FLAG, sys::SWITCH_OFF);
    formats::put_text(r, sys::ERROR_CORRECTED_FLAG, sys::SWITCH_OFF);
    formats::put_text(r, sys::GRAPHICS_MODE, std::string(1, c.graphics));
    formats::put_text(r, sys::PORT_SPEED, c.port_speed);
    formats::put_text(r, sys::CONNECT_SPEED, c.connect_speed);
    formats::put_int16(r, sys::USER_NUMBER, c.user_number);
    // Without a blank in the name, find gives npos and substr takes the whole name: "ANN LEE"
    // gives "ANN", "ANN" stays "ANN".
    formats::put_text(r, sys::CALLER_FIRST_NAME, c.name.substr(0, c.name.find(' ')));
    formats::put_text(r, sys::PASSWORD, upper(c.password));
    // Minutes since midnight: 13:05 is 13 * 60 + 5 = 785. LOGON_TIME below is written from the
    // same `now`, as "13:05", so the two fields agree.
    formats::put_int16(r, sys::LOGON_MINUTE, now.hour * 60 + now.minute);
    formats::put_int16(r, sys::PRIOR_USE_MINUTES, 0);
    formats::put_text(r, sys::LOGON_TIME, two_digits(now.hour).str() + ":" + two_digits(now.minute).str());
    formats::put_int16(r, sys::MINUTES_ALLOWED, c.minutes_left);
    formats::put_int16(r, sys::DOWNLOAD_K_ALLOWED, sys::DOWNLOAD_UNLIMITED);
    formats::put_int16(r, sys::CONFERENCE_ADDED_MINUTES, 0);
    formats::put_int16(r, sys::CREDIT_MINUTES, 0);
    formats::put_text(r, sys::CALLER_NAME, c.name);
    // The same figure as MINUTES_ALLOWED, since the minutes of prior use are written as 0.
    formats::put_int16(r, sys::MINUTES_LEFT, c.minutes_left);
    formats::put_byte(r, sys::NODE, static_cast<std::uint32_t>(c.node));
    formats::put_int16(r, sys::CONFERENCE_NUMBER, c.conference);
    return r;
}

void set_pcboard_sys_user_number(std::string& image, int n)
{
    formats::put_int16(image, sys::USER_NUMBER, n);  // a file too short for it keeps its bytes
}

}  // namespace launcher
