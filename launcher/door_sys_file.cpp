// door_sys_file: the caller from DOOR.SYS, and the level written back on its line 15.
#include "door_sys_file.h"

#include <cctype>
#include <vector>

#include "drop_text.h"
#include "formats/drop_lines.h"

namespace launcher {

namespace {

namespace d = formats::door_sys;

// "COMn:" (the colon may be missing); n 0 means the caller sits at the BBS's console.
bool parse_com_port(const std::string& text, long& port)
{
    std::string t = upper(text);
    if (!t.empty() && t.back() == ':') t.pop_back();
    // "com1:" becomes "COM1", and the "1" after the prefix is parsed as port 1. The size test
    // refuses a bare "COM" before substr is reached.
    return t.size() > 3 && t.compare(0, 3, "COM") == 0 && parse_number(t.substr(3), 0, 99, port);
}

// A date MM/DD/YY (or MM-DD-YY) as YYMMDD; "" when it is none (empty, zeros, malformed).
std::string yymmdd(const std::string& date)
{
    // Both separators must be the same character. "12/31/99" passes and comes out as "991231", a
    // form in which dates of one century sort as text.
    if (date.size() != 8 || (date[2] != '/' && date[2] != '-') || date[5] != date[2]) return {};
    for (std::size_t i : {0u, 1u, 3u, 4u, 6u, 7u})
        if (!std::isdigit(static_cast<unsigned char>(date[i]))) return {};
    // Only month and day are tested for "00", since year 00 is a real year: "01/01/00" gives
    // "000101".
    if (date.substr(0, 2) == "00" || date.substr(3, 2) == "00") return {};
    return date.substr(6, 2) + date.substr(0, 2) + date.substr(3, 2);
}

// A number of a field the door only shows: 0 when it is not one.
int loose_number(const std::string& text, long high)
{
    // A number above `high` also gives 0 and is not clamped: 70000 with a limit of 65535 answers
    // 0. Callers pass limits that fit an int, which the cast relies on.
    long v = 0;
    return parse_number(text, 0, high, v) ? static_cast<int>(v) : 0;
}

}  // namespace

std::string parse_door_sys(std::string_view file, Caller& caller)
{
    std::vector<TextLine> lines = split_lines(file);
    if (static_cast<int>(lines.size()) < DOOR_SYS_MIN_LINES)
        return std::to_string(lines.size()) + " lines, at least " + std::to_string(DOOR_SYS_MIN_LINES) + " expected";
    auto text = [&lines](const formats::Line& l) { return trim(lines[l.index()].text); };

    long port = 0, node = 0, level = 0, minutes = 0;
    if (!parse_com_port(text(d::COM_PORT), port))
        return line_error(d::COM_PORT.number, "\"" + shown(text(d::COM_PORT)) + "\" is not COM0: to COM99:");
    if (!parse_number(text(d::NODE), 1, 255, node)) return number_error(d::NODE.number, "node", text(d::NODE), 1, 255);
    if (!parse_number(text(d::SECURITY_LEVEL), -32768, 32767, level))
        return number_error(d::SECURITY_LEVEL.number, "security level", text(d::SECURITY_LEVEL), -32768, 32767);
    if (!parse_number(text(d::MINUTES_LEFT), 0, 32767, minutes))
        return number_error(d::MINUTES_LEFT.number, "minutes left", text(d::MINUTES_LEFT), 0, 32767);
    caller.name = text(d::USER_NAME);
    if (caller.name.empty()) return line_error(d::USER_NAME.number, "no caller name");

    std::string graphics = upper(text(d::GRAPHICS));
    caller.graphics = graphics == "GR" ? 'Y' : graphics == "7E" ? '7' : 'N';
    std::string rate = text(d::LINE_RATE), dte = text(d::DTE_RATE);
    if (loose_number(rate, 999999999) > 0) caller.connect_speed = rate.substr(0, 5);
    if (loose_number(dte, 999999999) > 0) caller.port_speed = dte.substr(0, 5);
    caller.node = static_cast<int>(node);
    caller.level = static_cast<int>(level);
    caller.minutes_left = static_cast<int>(minutes);
    caller.city = text(d::CITY);
    caller.home_phone = text(d::HOME_PHONE);
    caller.data_phone = text(d::DATA_PHONE);
    caller.password = text(d::PASSWORD);
    caller.times_on = loose_number(text(d::TIMES_ON), 65535);
    caller.last_date_on = yymmdd(text(d::LAST_DATE_ON));
    int screen = loose_number(text(d::SCREEN_LENGTH), 255);
    if (screen > 0) caller.page_length = screen;
    caller.expert = upper(text(d::EXPERT)) == "Y";
    caller.expiry_date = yymmdd(text(d::EXPIRY_DATE));
    caller.user_number = loose_number(text(d::USER_NUMBER), 999999999);
    caller.uploads = loose_number(text(d::UPLOADS), 65535);
    caller.downloads = loose_number(text(d::DOWNLOADS), 65535);
    caller.comm = CommType::STDIO;
    caller.local = port == 0;
    return {};
}

// The old line is not looked at, so a level that was missing or malformed is replaced too. A file
// with fewer than 15 lines is extended by with_lines.
std::string door_sys_with_level(std::string_view file, int level)
{
    return with_lines(file, {{DOOR_SYS_LEVEL_LINE, std::to_string(level)}});
}

bool door_sys_level(std::string_view file, int& level)
{
    std::vector<TextLine> lines = split_lines(file);
    long v = 0;
    // The size test must come first, as it guards the index in the second half. On false, `level`
    // keeps its old value.
    if (static_cast<int>(lines.size()) < DOOR_SYS_LEVEL_LINE ||
        !parse_number(lines[DOOR_SYS_LEVEL_LINE - 1].text, -32768, 32767, v))
        return false;
    level = static_cast<int>(v);
    return true;
}

}  // namespace launcher
