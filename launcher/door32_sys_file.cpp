// door32_sys_file: the caller and the line from DOOR32.SYS.
#include "door32_sys_file.h"

#include <vector>

#include "drop_text.h"

namespace launcher {

namespace {

constexpr int LINE_COMM_TYPE = 1;
constexpr int LINE_COMM_HANDLE = 2;
constexpr int LINE_BAUD = 3;
constexpr int LINE_USER_NUMBER = 5;
constexpr int LINE_REAL_NAME = 6;
constexpr int LINE_ALIAS = 7;
constexpr int LINE_LEVEL = 8;
constexpr int LINE_MINUTES_LEFT = 9;
constexpr int LINE_EMULATION = 10;
constexpr int LINE_NODE = 11;

constexpr int EMULATION_ASCII = 0;
constexpr int EMULATION_MAX = 4;

}  // namespace

// All eight numbers go into locals before the caller is touched, so a bad one leaves the caller as
// it was. A missing name is found later, when caller.name has already been emptied. Fields this
// format lacks, such as the city, keep what they held before the call.
std::string parse_door32_sys(std::string_view file, Caller& caller)
{
    std::vector<TextLine> lines = split_lines(file);
    if (static_cast<int>(lines.size()) < DOOR32_SYS_LINES)
        return std::to_string(lines.size()) + " lines, " + std::to_string(DOOR32_SYS_LINES) + " expected";
    auto text = [&lines](int n) { return trim(lines[static_cast<std::size_t>(n - 1)].text); };
    // An empty answer means the number was stored, so each call below can assign and test in one
    // line and the first bad line ends the parse.
    auto number = [&](int n, long low, long high, long& value, const char* what) -> std::string {
        return parse_number(text(n), low, high, value) ? std::string() : number_error(n, what, text(n), low, high);
    };

    long type = 0, handle = -1, baud = 0, user = 0, level = 0, minutes = 0, emulation = 0, node = 0;
    if (!parse_number(text(LINE_COMM_TYPE), 0, 2, type))
        return line_error(LINE_COMM_TYPE, "comm type \"" + shown(text(LINE_COMM_TYPE)) + "\" is not 0, 1 or 2");
    std::string error;
    if (!(error = number(LINE_COMM_HANDLE, -1, 0x7FFFFFFF, handle, "comm handle")).empty()) return error;
    // The range lets -1 through because a local call has no descriptor. Type 0 with handle -1 is
    // accepted, while type 2 with -1 stops here.
    if (type != 0 && handle < 0) return line_error(LINE_COMM_HANDLE, "no descriptor for comm type " + std::to_string(type));
    if (!(error = number(LINE_BAUD, 0, 999999999, baud, "baud rate")).empty()) return error;
    if (!(error = number(LINE_USER_NUMBER, 0, 999999999, user, "user number")).empty()) return error;
    if (!(error = number(LINE_LEVEL, -32768, 32767, level, "security level")).empty()) return error;
    if (!(error = number(LINE_MINUTES_LEFT, 0, 32767, minutes, "minutes left")).empty()) return error;
    if (!(error = number(LINE_EMULATION, EMULATION_ASCII, EMULATION_MAX, emulation, "emulation")).empty()) return error;
    if (!(error = number(LINE_NODE, 1, 255, node, "node")).empty()) return error;

    caller.name = text(LINE_REAL_NAME);
    if (caller.name.empty()) caller.name = text(LINE_ALIAS);
    if (caller.name.empty()) return line_error(LINE_REAL_NAME, "no caller name (nor an alias on line 7)");
    caller.comm = type == 0 ? CommType::STDIO : type == 1 ? CommType::SERIAL : CommType::TELNET;
    caller.comm_handle = static_cast<int>(handle);
    caller.local = type == 0;
    // A rate of 0 leaves both speeds at what they held. Others keep their first five characters,
    // the most these fields hold: 9600 stays "9600", 115200 becomes "11520".
    if (baud > 0) caller.port_speed = caller.connect_speed = std::to_string(baud).substr(0, 5);
    caller.user_number = static_cast<int>(user);
    caller.level = static_cast<int>(level);
    caller.minutes_left = static_cast<int>(minutes);
    // Emulations 1 to 4 all count as ANSI; '7' is never set from this format.
    caller.graphics = emulation == EMULATION_ASCII ? 'N' : 'Y';
    caller.node = static_cast<int>(node);
    return {};
}

}  // namespace launcher
