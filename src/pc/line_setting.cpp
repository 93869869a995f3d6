// line_setting: the host line and its options, from one PC_COMn text.
#include "pc/line_setting.h"

#include <cctype>

namespace pc {

namespace {

std::string_view trimmed(std::string_view text)
{
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.remove_suffix(1);
    return text;
}

// Only a is lowered, so b must be given in lower case; "UTF8" matches "utf8".
bool same_word(std::string_view a, std::string_view b)
{
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(a[i])) != b[i]) return false;
    return true;
}

// "fd:N" with N a plain decimal number; false for anything else.
bool parse_fd(std::string_view setting, int& fd)
{
    // At most nine digits may follow the prefix, so value stays below 1000000000 and the sum
    // cannot overflow even a 32-bit long.
    if (!setting.starts_with("fd:") || setting.size() == 3 || setting.size() > 12) return false;
    long value = 0;
    for (char c : setting.substr(3)) {
        if (c < '0' || c > '9') return false;
        value = value * 10 + (c - '0');
    }
    if (value > 0x7FFFFFFF) return false;
    fd = static_cast<int>(value);
    return true;
}

}  // namespace

std::string printable(std::string_view text)
{
    constexpr std::size_t MAX_SHOWN = 40;
    std::string out;
    // The cast keeps bytes from 128 up out of the control range where char is signed, so they pass
    // unchanged.
    for (char c : text.substr(0, MAX_SHOWN)) out += (static_cast<unsigned char>(c) < 32 || c == 127) ? '?' : c;
    if (text.size() > MAX_SHOWN) out += "...";
    return out;
}

std::string parse_line_setting(std::string_view setting, LineSetting& out)
{
    // After an error, out still holds what was read before it.
    out = LineSetting{};
    std::size_t comma = setting.find(',');
    std::string_view host = trimmed(setting.substr(0, comma));
    if (host.empty()) return "no line named";
    out.host = std::string(host);
    if (host.starts_with("fd:") && !parse_fd(host, out.fd)) return "not a descriptor number";

    while (comma != std::string_view::npos) {
        // comma indexes the text as it stands now, so the cut comes before the next find:
        // "fd:5,telnet" has it at 4 and leaves "telnet". A trailing comma leaves an empty text,
        // which still gets one pass and is refused as an empty option.
        setting.remove_prefix(comma + 1);
        comma = setting.find(',');
        std::string_view option = trimmed(setting.substr(0, comma));
        if (same_word(option, "utf8")) out.utf8_in = true;
        else if (same_word(option, "utf8out")) out.utf8_out = true;
        else if (same_word(option, "telnet")) out.telnet = true;
        else if (option.empty()) return "an empty option after a comma";
        else return "unknown option " + printable(option);
    }
    return {};
}

}  // namespace pc
