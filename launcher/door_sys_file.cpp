// door_sys_file: the caller from DOOR.SYS, and the level written back on its line 15.
#include "door_sys_file.h"

#include <cctype>
#include <vector>

#include "drop_text.h"

namespace launcher {

namespace {

constexpr int LINE_COM_PORT = 1;
constexpr int LINE_RATE = 2;
constexpr int LINE_NODE = 4;
constexpr int LINE_DTE_RATE = 5;
constexpr int LINE_NAME = 10;
constexpr int LINE_CITY = 11;
constexpr int LINE_HOME_PHONE = 12;
constexpr int LINE_DATA_PHONE = 13;
constexpr int LINE_PASSWORD = 14;
constexpr int LINE_TIMES_ON = 16;
constexpr int LINE_LAST_DATE = 17;
constexpr int LINE_MINUTES_LEFT = 19;
constexpr int LINE_GRAPHICS = 20;
constexpr int LINE_SCREEN_LENGTH = 21;
constexpr int LINE_EXPERT = 22;
constexpr int LINE_EXPIRY = 25;
constexpr int LINE_USER_NUMBER = 26;
constexpr int LINE_UPLOADS = 28;
constexpr int LINE_DOWNLOADS = 29;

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

// Port, node, level and minutes are checked strictly and stop the parse before the caller is
// touched. An empty name also stops it, but after caller.name is set. The remaining fields fall
// back to a default or keep their old value, so a sloppy BBS does not keep its caller out.
std::string parse_door_sys(std::string_view file, Caller& caller)
{
    std::vector<TextLine> lines = split_lines(file);
    if (static_cast<int>(lines.size()) < DOOR_SYS_MIN_LINES)
        return std::to_string(lines.size()) + " lines, at least " + std::to_string(DOOR_SYS_MIN_LINES) + " expected";
    auto text = [&lines](int n) { return trim(lines[static_cast<std::size_t>(n - 1)].text); };

    long port = 0, node = 0, level = 0, minutes = 0;
    if (!parse_com_port(text(LINE_COM_PORT), port))
        return line_error(LINE_COM_PORT, "\"" + shown(text(LINE_COM_PORT)) + "\" is not COM0: to COM99:");
    if (!parse_number(text(LINE_NODE), 1, 255, node)) return number_error(LINE_NODE, "node", text(LINE_NODE), 1, 255);
    if (!parse_number(text(DOOR_SYS_LEVEL_LINE), -32768, 32767, level))
        return number_error(DOOR_SYS_LEVEL_LINE, "security level", text(DOOR_SYS_LEVEL_LINE), -32768, 32767);
    if (!parse_number(text(LINE_MINUTES_LEFT), 0, 32767, minutes))
        return number_error(LINE_MINUTES_LEFT, "minutes left", text(LINE_MINUTES_LEFT), 0, 32767);
    caller.name = text(LINE_NAME);
    if (caller.name.empty()) return line_error(LINE_NAME, "no caller name");

    std::string graphics = upper(text(LINE_GRAPHICS));
    caller.graphics = graphics == "GR" ? 'Y' : graphics == "7E" ? '7' : 'N';
    std::string rate = text(LINE_RATE), dte = text(LINE_DTE_RATE);
    // The number is only a test here; what is stored is the text itself, cut to five characters. A
    // rate that is 0 or no number leaves the earlier speed standing.
    if (loose_number(rate, 999999999) > 0) caller.connect_speed = rate.substr(0, 5);
    if (loose_number(dte, 999999999) > 0) caller.port_speed = dte.substr(0, 5);
    caller.node = static_cast<int>(node);
    caller.level = static_cast<int>(level);
    caller.minutes_left = static_cast<int>(minutes);
    caller.city = text(LINE_CITY);
    caller.home_phone = text(LINE_HOME_PHONE);
    caller.data_phone = text(LINE_DATA_PHONE);
    caller.password = text(LINE_PASSWORD);
    caller.times_on = loose_number(text(LINE_TIMES_ON), 65535);
    caller.last_date_on = yymmdd(text(LINE_LAST_DATE));
    int screen = loose_number(text(LINE_SCREEN_LENGTH), 255);
    // A screen length of 0, or one that is no number up to 255, keeps the page length the caller
    // already had, 23 by default.
    if (screen > 0) caller.page_length = screen;
    caller.expert = upper(text(LINE_EXPERT)) == "Y";
    caller.expiry_date = yymmdd(text(LINE_EXPIRY));
    caller.user_number = loose_number(text(LINE_USER_NUMBER), 999999999);
    caller.uploads = loose_number(text(LINE_UPLOADS), 65535);
    caller.downloads = loose_number(text(LINE_DOWNLOADS), 65535);
    // Whatever the port number, the line is taken to be on standard input and output, because the
    // fields read here name no descriptor. The port only decides `local` below.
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
