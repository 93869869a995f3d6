// PCBOARD.DAT: the BBS's configuration, one setting per line, meaning fixed by the line number.
// Read once at start-up, strictly by position, lines 1 to 150; never written.
#include "kit/bbs/pcboard_dat.h"

#include "kit/bbs/readbas.h"
#include "kit/door_state.h"
#include "kit/dos/fatal.h"
#include "kit/dos/text_file.h"
#include "kit/util/heap_string.h"
#include "kit/util/numbers.h"
#include "kit/util/paths.h"
#include "kit/util/strings.h"

namespace {

constexpr std::int16_t LAST_LINE = 150;
constexpr std::int16_t FIRST_MACRO_LINE = 97;
constexpr std::int16_t LAST_MACRO_LINE = 106;

// Line 1 of the layout this door was tested with carries "14" at characters 21-22.
void check_version(const BoundedString<255>& line)
{
    if (line.at1(21) == '1' && line.at1(22) == '4') return;
    io_check(text_write(std_output, "Warning: not tested with this version of PCBoard!\r\n"));
}

// Line 52 names the port ("COM2"); "NONE" has an 'E' where the port digit would be.
std::uint16_t port_from_line(const BoundedString<255>& line)
{
    char c = line.at1(4);
    if (c == '\0' || c == 'E') return 0;
    return static_cast<std::uint16_t>(c - '0');
}

// Lines 110 (colour) and 111 (attribute) make the default colour, "0;1" standing in for a bare
// "1", and the sysop's screen takes it at once.
void set_default_colour(const BoundedString<255>& colour, const BoundedString<255>& attribute)
{
    BoundedString<255> attr = attribute;
    if (attr == "1") attr = "0;1";
    BoundedString<12> normal(attr + ";" + colour);
    door.out.colour_table[0] = normal;
    BoundedString<20> seq("\x1b[");
    seq += normal;
    seq += "m";
    io_check(text_write(std_output, seq));
    io_check(text_flush(std_output));
}

struct ColourLines {
    BoundedString<255> colour;     // line 110
    BoundedString<255> attribute;  // line 111
};

void read_config_line(std::int16_t line, ColourLines& colours)
{
    auto& c = door.config;
    if (line >= FIRST_MACRO_LINE && line <= LAST_MACRO_LINE) {
        read_text_line(c.sysop_macros[line - FIRST_MACRO_LINE]);
        return;
    }
    switch (line) {
    case 2: read_text_line(c.sysop_name); break;
    case 5: c.local_graphics = read_bool_line(); break;
    case DAT_USERS_LINE: read_text_line(c.users_path); break;
    case 30: read_text_line(c.caller_log_path); break;
    case DAT_LIMITS_LINE: read_text_line(c.limits_path); break;
    case DAT_DOWNLOAD_SECURITY_LINE: read_text_line(c.download_security_path); break;
    case 41: read_text_line(c.node_status_path); break;
    case 47: read_text_line(c.exit_display_file); break;
    case 52:
        skip_line();
        door.serial.com_port = port_from_line(door.input.work_line);
        break;
    case 56: read_text_line(c.offhook_command); break;
    case 57: door.serial.ignore_cts = read_bool_line(); break;
    case 61: c.offhook_on_logoff = read_bool_line(); break;
    case 71: c.allow_all_chars = read_bool_line(); break;
    case 78: c.mark_sysop_flag = read_bool_line(); break;
    case 81: c.expiry_enforced = read_bool_line(); break;
    case 89: c.keyboard_timeout = read_int_line(); break;
    case 90: c.network_mode = read_bool_line(); break;
    case 91: read_text_line(c.node_id); break;
    case 93: c.node_poll_seconds = read_int_line(); break;
    case 94: read_text_line(c.board_name); break;
    case 96: c.archive_ext = read_line(5); break;
    case 108:
        skip_line();
        door.user.max_conference = 0;  // conference data is not loaded: only the main board
        break;
    case 110: colours.colour = read_line(11); break;
    case 111: colours.attribute = read_line(5); break;
    case 112: c.event_active = read_bool_line(); break;
    case 113: c.event_time = read_string_line(8); break;
    case 114: c.event_lead_minutes = read_int_line(); break;
    case 116: c.event_keeps_limit = read_bool_line(); break;
    case 119: c.printer_port = read_int_line(); break;
    default: skip_line(); break;
    }
}

}  // namespace

BoundedString<50> pcboard_dat_path() { return path_join(door.life.system_dir, "PCBOARD.DAT"); }

void fatal_dat_file_error(std::uint16_t code, std::int16_t line, const BoundedString<255>& name)
{
    // Trimmed as the DOS calls trim a name: an end-of-file mark names nothing either.
    BoundedString<255> trimmed = name;
    trim_right(trimmed);
    if (!trimmed.empty()) fatal_open_error(code);
    BoundedString<128> where("no file named on line ");
    where += int_str(line);
    where += " of ";
    where += pcboard_dat_path();
    fatal_open_error(code, where);
}

void read_pcboard_dat()
{
    BoundedString<50> path = pcboard_dat_path();
    openfile(path);
    if (!door.life.ok_flag) fatal_open_error(108);

    door.input.work_line = read_string_line(256);
    check_version(door.input.work_line);
    ColourLines colours;
    for (std::int16_t line = 2; line <= LAST_LINE; ++line) read_config_line(line, colours);
    set_default_colour(colours.colour, colours.attribute);
    closefile();

    auto& c = door.config;
    if (c.network_mode) append_str(c.caller_log_path, heap_str(c.node_id));  // one log per node
    door.serial.seven_bit = door.sys.flag(SYS_GRAPHICS_MODE) == '7';
}
