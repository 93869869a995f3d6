// pcboard_sys_file: the caller from PCBOARD.SYS, and a PCBOARD.SYS for a caller.
#include "pcboard_sys_file.h"

#include <cstdint>
#include <cstdlib>
#include <ctime>

#include "drop_text.h"
#include "pc/clock_setting.h"
#include "record_fields.h"

namespace launcher {

namespace {

constexpr std::size_t DISPLAY_FLAG = 0;
constexpr std::size_t PRINTER_FLAG = 2;
constexpr std::size_t PAGE_BELL_FLAG = 4;
constexpr std::size_t ALARM_FLAG = 6;
constexpr std::size_t SYSOP_FLAG = 8;
constexpr std::size_t ERROR_CORRECTED = 9;
constexpr std::size_t GRAPHICS = 11;
constexpr std::size_t PORT_SPEED = 13;        // 5
constexpr std::size_t CONNECT_SPEED = 18;     // 5
constexpr std::size_t USER_NUMBER = 23;       // 16-bit
constexpr std::size_t FIRST_NAME = 25;        // 15
constexpr std::size_t PASSWORD = 40;          // 12, upper-case
constexpr std::size_t LOGON_MINUTE = 52;      // 16-bit
constexpr std::size_t PRIOR_USE = 54;         // 16-bit
constexpr std::size_t LOGON_TIME = 56;        // 5, HH:MM
constexpr std::size_t MINUTES_ALLOWED = 61;   // 16-bit
constexpr std::size_t DOWNLOAD_K = 63;        // 16-bit
constexpr std::size_t CONFERENCE_ADDED = 76;  // 16-bit
constexpr std::size_t CREDIT_MINUTES = 78;    // 16-bit
constexpr std::size_t CALLER_NAME = 84;       // 25
constexpr std::size_t MINUTES_LEFT = 109;     // 16-bit
constexpr std::size_t NODE = 111;             // one byte
constexpr std::size_t CONFERENCE = 142;       // 16-bit
constexpr int DOWNLOAD_UNLIMITED = 32767;

std::string text_at(std::string_view f, std::size_t off, std::size_t width)
{
    std::string s(f.substr(off, width));
    while (!s.empty() && static_cast<unsigned char>(s.back()) <= ' ') s.pop_back();
    return s;
}

}  // namespace

ClockTime door_clock_now()
{
    ClockTime t;
    const char* setting = std::getenv("PC_CLOCK");
    pc::ClockSetting start;
    if (setting && pc::parse_clock_setting(setting, start)) return {start.hour, start.minute};
    std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    t.hour = local.tm_hour;
    t.minute = local.tm_min;
    return t;
}

std::string parse_pcboard_sys(std::string_view file, Caller& caller)
{
    if (file.size() < PCBOARD_SYS_MIN_SIZE)
        return std::to_string(file.size()) + " bytes, at least " + std::to_string(PCBOARD_SYS_MIN_SIZE) + " expected";
    if (file.size() > PCBOARD_SYS_MAX_SIZE)
        return std::to_string(file.size()) + " bytes, at most " + std::to_string(PCBOARD_SYS_MAX_SIZE) + " expected";
    if (byte_at(file, CALLER_NAME) <= ' ') return "no caller in it (the name at offset 84 is blank)";
    std::string_view number = file.substr(USER_NUMBER, 2);
    if (number == "  " || number == "-1") return "no caller in it (the user number at offset 23 is not set)";
    caller.name = text_at(file, CALLER_NAME, 25);
    caller.user_number = int16_at(file, USER_NUMBER);
    caller.graphics = static_cast<char>(file[GRAPHICS]);
    caller.port_speed = text_at(file, PORT_SPEED, 5);
    caller.connect_speed = text_at(file, CONNECT_SPEED, 5);
    caller.minutes_left = int16_at(file, MINUTES_LEFT);
    caller.node = static_cast<int>(byte_at(file, NODE));
    caller.comm = CommType::STDIO;
    caller.local = caller.connect_speed.starts_with("L");
    return {};
}

std::string make_pcboard_sys(const Caller& c, ClockTime now)
{
    std::string r(PCBOARD_SYS_SIZE, ' ');
    put_text(r, DISPLAY_FLAG, "-1", 2);
    put_text(r, PRINTER_FLAG, " 0", 2);
    put_text(r, PAGE_BELL_FLAG, " 0", 2);
    put_text(r, ALARM_FLAG, " 0", 2);
    r[SYSOP_FLAG] = ' ';
    put_text(r, ERROR_CORRECTED, " 0", 2);
    r[GRAPHICS] = c.graphics;
    put_text(r, PORT_SPEED, c.port_speed, 5);
    put_text(r, CONNECT_SPEED, c.connect_speed, 5);
    put_word(r, USER_NUMBER, c.user_number);
    put_text(r, FIRST_NAME, c.name.substr(0, c.name.find(' ')), 15);
    put_text(r, PASSWORD, upper(c.password), 12);
    put_word(r, LOGON_MINUTE, now.hour * 60 + now.minute);
    put_word(r, PRIOR_USE, 0);
    put_text(r, LOGON_TIME, two_digits(now.hour) + ":" + two_digits(now.minute), 5);
    put_word(r, MINUTES_ALLOWED, c.minutes_left);
    put_word(r, DOWNLOAD_K, DOWNLOAD_UNLIMITED);
    put_word(r, CONFERENCE_ADDED, 0);
    put_word(r, CREDIT_MINUTES, 0);
    put_text(r, CALLER_NAME, c.name, 25);
    put_word(r, MINUTES_LEFT, c.minutes_left);
    r[NODE] = static_cast<char>(c.node & 0xFF);
    put_word(r, CONFERENCE, c.conference);
    return r;
}

void set_pcboard_sys_user_number(std::string& image, int n)
{
    if (image.size() >= USER_NUMBER + 2) put_word(image, USER_NUMBER, n);
}

}  // namespace launcher

