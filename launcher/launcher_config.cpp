// launcher_config: the sysop's one small file, read line by line.
#include "launcher_config.h"

#include <cctype>
#include <set>
#include <vector>

#include "drop_text.h"

namespace launcher {

namespace {

// Stores one setting in c. Returns an empty string on success, else a message without the line
// number, which parse_launcher_config puts in front. It relies on that caller for a key already in
// lower case and a value that is trimmed and not empty.
std::string set_choice(const std::string& key, const std::string& value, LauncherConfig& c)
{
    // Only the fixed words are compared in lower case; paths and commands are stored from value,
    // since case matters in host file names.
    std::string v = lower(value);
    if (key == "board") c.board = value;
    else if (key == "config") c.config = value;
    else if (key == "pcboard_dat") c.pcboard_dat = value;
    else if (key == "nodes") c.nodes = value;
    else if (key == "door") c.door = value;
    else if (key == "log") c.log = value;
    else if (key == "on_raise") {
        std::string error = parse_on_raise(value, c.on_raise);
        if (!error.empty()) return "on_raise: " + error;
    } else if (key == "on_raise_timeout") {
        long seconds = 0;
        if (!parse_number(value, 1, MAX_ON_RAISE_TIMEOUT, seconds))
            return "on_raise_timeout \"" + shown(value) + "\" is not a number of seconds from 1 to " +
                   std::to_string(MAX_ON_RAISE_TIMEOUT);
        // The range check comes before the narrowing, so only a number from 1 to
        // MAX_ON_RAISE_TIMEOUT reaches the cast.
        c.on_raise_timeout = static_cast<int>(seconds);
    } else if (key == "dropfile") {
        if (v == "auto") c.dropfile = DropChoice::AUTO;
        else if (v == "pcboard.sys") c.dropfile = DropChoice::PCBOARD_SYS;
        else if (v == "door32.sys") c.dropfile = DropChoice::DOOR32_SYS;
        else if (v == "door.sys") c.dropfile = DropChoice::DOOR_SYS;
        else return "dropfile \"" + shown(value) + "\" is not auto, PCBOARD.SYS, DOOR32.SYS or DOOR.SYS";
    } else if (key == "max_drop_age") {
        // Unlike the timeout above, 0 is accepted here.
        if (!parse_number(value, 0, MAX_MAX_DROP_AGE, c.max_drop_age))
            return "max_drop_age \"" + shown(value) + "\" is not a number of seconds from 0 to " +
                   std::to_string(MAX_MAX_DROP_AGE);
    } else if (key == "users") {
        if (v == "node") c.users = UsersChoice::NODE;
        else if (v == "board") c.users = UsersChoice::BOARD;
        else return "users \"" + shown(value) + "\" is not node or board";
    } else if (key == "line") {
        std::string error = pc::parse_line_setting(value, c.line_setting);
        if (!error.empty()) return "line: " + error;
        c.line_text = value;
        std::string host = lower(c.line_setting.host);
        // Any host other than the words auto and local, in either case, counts as a given line.
        c.line = host == "auto" ? LineChoice::AUTO : host == "local" ? LineChoice::LOCAL : LineChoice::GIVEN;
    } else if (key.size() == 7 && key.compare(0, 6, "drive_") == 0 && key[6] >= 'a' && key[6] <= 'z') {
        // Drives are keyed by capital letter: drive_d = /srv/d becomes drives['D'] = "/srv/d".
        char letter = static_cast<char>(std::toupper(static_cast<unsigned char>(key[6])));
        if (letter == 'C') return "drive_c is the board: set board instead";
        if (letter == NODE_DRIVE) return "drive_n is the node's own directory and cannot be set";
        c.drives[letter] = value;
    } else {
        return "unknown setting \"" + shown(key) + "\"";
    }
    return {};
}

}  // namespace

// Returns an empty string when the whole text is accepted, else the first fault. After a fault,
// config holds the settings read so far and must not be used.
std::string parse_launcher_config(std::string_view text, LauncherConfig& config)
{
    config = LauncherConfig{};
    std::set<std::string> seen;
    std::vector<TextLine> lines = split_lines(text);
    for (std::size_t i = 0; i < lines.size(); ++i) {
        std::string where = "line " + std::to_string(i + 1) + ": ";
        std::string line = trim(lines[i].text);
        // A # opens a comment only at the start of a line; after a value it is part of that value.
        if (line.empty() || line.front() == '#') continue;
        // The first = splits the line, so "on_raise = run a=b" keeps "run a=b" as its value.
        std::size_t eq = line.find('=');
        if (eq == std::string::npos) return where + "\"" + shown(line) + "\" is not a setting (name = value)";
        std::string key = lower(trim(line.substr(0, eq)));
        std::string value = trim(line.substr(eq + 1));
        // Keys are compared in lower case, so Board and board clash.
        if (!seen.insert(key).second) return where + key + " is set twice";
        if (value.empty()) return where + key + " has no value";
        std::string error = set_choice(key, value, config);
        if (!error.empty()) return where + error;
        if (key == "line") config.line_at = static_cast<int>(i + 1);
    }
    // Empty values were refused above, so an empty board here means it was never set.
    if (config.board.empty()) return "no board (the setting board = the board's directory)";
    return {};
}

}  // namespace launcher
