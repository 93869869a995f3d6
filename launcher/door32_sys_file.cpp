// door32_sys_file: the caller and the line from DOOR32.SYS.
#include "door32_sys_file.h"

#include <vector>

#include "drop_text.h"
#include "formats/drop_lines.h"

namespace launcher {

namespace {

namespace d = formats::door32_sys;

}  // namespace

// Checks every number before it sets the first field of the caller, so a bad number leaves the
// caller as it was. Answers "" when all is well, otherwise what is wrong.
std::string parse_door32_sys(std::string_view file, Caller& caller)
{
    std::vector<TextLine> lines = split_lines(file);
    // The lines are indexed directly below, so a short file must be turned away first. Extra lines
    // at the end do no harm.
    if (static_cast<int>(lines.size()) < DOOR32_SYS_LINES)
        return std::to_string(lines.size()) + " lines, " + std::to_string(DOOR32_SYS_LINES) + " expected";
    auto text = [&lines](const formats::Line& l) { return trim(lines[l.index()].text); };
    // Fills `value` and answers "" when the number lies from `low` to `high`, both included;
    // otherwise answers the error for that line.
    auto number = [&](const formats::Line& l, long low, long high, long& value, const char* what) -> std::string {
        return parse_number(text(l), low, high, value) ? std::string()
                                                       : number_error(l.number, what, text(l), low, high);
    };

    long type = 0, handle = -1, baud = 0, user = 0, level = 0, minutes = 0, emulation = 0, node = 0;
    if (!parse_number(text(d::COMM_TYPE), d::COMM_LOCAL, d::COMM_TELNET, type))
        return line_error(d::COMM_TYPE.number, "comm type \"" + shown(text(d::COMM_TYPE)) + "\" is not 0, 1 or 2");
    std::string error;
    if (!(error = number(d::COMM_HANDLE, -1, 0x7FFFFFFF, handle, "comm handle")).empty()) return error;
    // A handle of -1 passes the range check because a local call has no need of one; with a serial
    // or telnet type it is refused here.
    if (type != d::COMM_LOCAL && handle < 0)
        return line_error(d::COMM_HANDLE.number, "no descriptor for comm type " + std::to_string(type));
    if (!(error = number(d::BAUD_RATE, 0, 999999999, baud, "baud rate")).empty()) return error;
    if (!(error = number(d::USER_NUMBER, 0, 999999999, user, "user number")).empty()) return error;
    if (!(error = number(d::SECURITY_LEVEL, -32768, 32767, level, "security level")).empty()) return error;
    if (!(error = number(d::MINUTES_LEFT, 0, 32767, minutes, "minutes left")).empty()) return error;
    if (!(error = number(d::EMULATION, d::EMULATION_ASCII, d::EMULATION_MAX, emulation, "emulation")).empty())
        return error;
    // Node 0 is refused, since 0 in Caller stands for a node that was not given.
    if (!(error = number(d::NODE, 1, 255, node, "node")).empty()) return error;

    caller.name = text(d::REAL_NAME);
    // text() trims, so a real name of blanks alone also falls back to the alias.
    if (caller.name.empty()) caller.name = text(d::ALIAS);
    if (caller.name.empty()) return line_error(d::REAL_NAME.number, "no caller name (nor an alias on line 7)");
    // The type was limited to three values above, so what is left over here can only be telnet.
    caller.comm = type == d::COMM_LOCAL    ? CommType::STDIO
                  : type == d::COMM_SERIAL ? CommType::SERIAL
                                           : CommType::TELNET;
    caller.comm_handle = static_cast<int>(handle);
    caller.local = type == d::COMM_LOCAL;
    // A rate of 0 keeps the default of 38400. The speeds hold five characters, so 115200 is cut to
    // "11520".
    if (baud > 0) caller.port_speed = caller.connect_speed = std::to_string(baud).substr(0, 5);
    caller.user_number = static_cast<int>(user);
    caller.level = static_cast<int>(level);
    caller.minutes_left = static_cast<int>(minutes);
    caller.graphics = emulation == d::EMULATION_ASCII ? 'N' : 'Y';
    caller.node = static_cast<int>(node);
    return {};
}

}  // namespace launcher
