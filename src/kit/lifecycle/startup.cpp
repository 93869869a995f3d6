// The frame of every door run.
//
//   process start .... kit_startup (the bottom layer's hooks, then each module's own
//                      initialisation, in a fixed order),
//                      init_kit_state (DoorState defaults and the command line)
//   door start-up .... init_door, read_driver_line (remote runs), local_login (LOCAL runs)
//   shutdown ......... close_door, end_door
//
// The order of every step is deliberate: later steps read what earlier ones set, and the BBS
// expects its files back in a particular state (see close_door).
#include "kit/lifecycle/startup.h"

#include <cstring>
#include <string>

#include "kit/bbs/caller_log.h"
#include "kit/bbs/door_files.h"
#include "kit/bbs/pcboard_dat.h"
#include "kit/bbs/pcboard_sys.h"
#include "kit/bbs/time_limits.h"
#include "kit/bbs/users.h"
#include "kit/console/ansi.h"
#include "kit/console/local_screen.h"
#include "kit/display/macros.h"
#include "kit/door_state.h"
#include "kit/dos/dos_files.h"
#include "kit/dos/fatal.h"
#include "kit/dos/text_file.h"
#include "kit/input/key_wait.h"
#include "kit/lifecycle/exit_report.h"
#include "kit/output/output_core.h"
#include "kit/serial/com_driver.h"
#include "kit/serial/modem.h"
#include "kit/sysop/status_line.h"
#include "kit/util/dates.h"
#include "kit/util/heap_string.h"
#include "kit/util/paths.h"
#include "kit/util/reporting.h"
#include "kit/util/strings.h"
#include "pc/env.h"
#include "pc/process.h"
#include "pc/report_channel.h"

namespace {

constexpr std::uint16_t CONFIG_FILE_OPEN_CODE = 10000;

// The trace switch: diagnostics go to standard output until a file-out copy is opened.
// DURDEBUG is compared exactly, as batch files set it.
void trace_init()
{
    door.out.diag_out = nullptr;
    door.out.debug_trace = pc::getenv("DURDEBUG") == "ON";
}

// Command-line parameter i (from 1); empty beyond the last one.
std::string param(int i) { return i <= pc::param_count() ? pc::param_str(i) : std::string(); }

// A drive root given as the system directory ("C:\") loses its backslash, so that names
// joined to it get exactly one. Only a trailing separator is dropped: a three-letter
// directory such as PCB is a directory, not a root.
BoundedString<50> system_dir_param(const std::string& p)
{
    BoundedString<50> dir = p;
    if (dir.length() == 3 && (dir.back() == '\\' || dir.back() == '/')) dir.pop_back();
    return dir;
}

void write_usage()
{
    io_check(text_writeln(std_output));
    io_check(text_writeln(std_output, USAGE_LINE));
    io_check(text_writeln(std_output, USAGE_EXAMPLE_LINE));
}

// The first line of the file-out copy: when and at what speed the call began, and who.
void write_file_out_header()
{
    BoundedString<255> line = date_str();
    line += ' ';
    line += time_str();
    line += " (";
    line += door.sys.caller_baud;
    line += ") ";
    line += door.sys.user_name;
    check_file_out(text_writeln(door.out.file_out, line.view()));
}

// How the call ended, in the words of the host's record of calls: the first reason for a
// forced logoff, or what the program made of the call.
BoundedString<100> call_end_text()
{
    switch (door.life.logoff_reason) {
    case LogoffReason::TIME_LIMIT: return "time limit";
    case LogoffReason::KEYBOARD_LIMIT: return "keyboard limit";
    case LogoffReason::CARRIER_LOST: return "carrier lost";
    case LogoffReason::INPUT_ERRORS: return "input errors";
    case LogoffReason::SYSOP_LOCK_OUT: return "sysop lock-out";
    case LogoffReason::SYSOP_DISCONNECT: return "sysop disconnect";
    case LogoffReason::NONE: break;
    }
    if (door.life.forced_logoff) return "logged off";
    return door.life.call_outcome.empty() ? BoundedString<100>("returned") : door.life.call_outcome;
}

}  // namespace

void install_kit_hooks()
{
    report_hooks.runtime_error = fatal_runtime_error;
    report_hooks.diagnostic = diag_writeln;
    fatal_hooks = FatalHooks{.expand_macros = expand_macros,
                             .out_newline = out_newline,
                             .out_line = out_line,
                             .display_and_log = display_and_log,
                             .com_close = com_close,
                             .close_file_out = close_file_out,
                             .local_key_waiting = local_key_waiting};
    serial_hooks.output_wait_check = output_wait_check;
}

void kit_startup()
{
    install_kit_hooks();
    local_init();
    ansi_install(std_output);
    trace_init();
    dos_files_init();
    util_init();
    init_kit_state();
    macros_init();
    com_init_rings();
    door.out.file_out_open = false;
}

void init_kit_state()
{
    door.life.kit_version = KIT_VERSION;

    std::memset(door.sys.pcboard_sys, ' ', PCBOARD_SYS_SIZE);
    std::memset(door.sys.pcboard_sys_ext, 0, PCBOARD_SYS_EXT_SIZE);
    std::memset(door.user.user_record, 0, USERS_RECORD_SIZE);
    door.sys.caller_baud.clear();
    door.sys.user_name.clear();
    door.sys.first_name.clear();
    door.sys.language.clear();
    door.life.start_dir.clear();
    door.input.input_line.clear();
    door.out.line_count = 0;
    door.life.call_phase = CALL_PHASE_ON;

    // What a LOCAL run keeps, since it never reads PCBOARD.SYS.
    door.sys.set_text(SYS_DISPLAY_FLAG, SYS_SWITCH_ON);
    door.sys.set_text(SYS_PORT_SPEED, "19200");
    door.sys.set_text(SYS_CONNECT_SPEED, "Local");

    door.life.param_count = static_cast<std::int16_t>(pc::param_count());
    door.life.config_file = param(1);
    door.life.system_dir = system_dir_param(param(2));
    door.input.work_line = param(3);
    if (!door.input.work_line.empty()) {
        door.life.mode_letter = door.input.work_line.front();
        door.life.suppress_more = door.input.work_line.length() == 2 && door.input.work_line[1] == 'G';
    }

    savestr(door.config.caller_log_path, "");

    door.life.door_bat_path = path_join(door.life.system_dir, "$DOOR.BAT");
    door.life.pcboard_sys_path = path_join(door.life.system_dir, "PCBOARD.SYS");

    door.life.comspec = pc::getenv("COMSPEC");
}

void init_door()
{
    door.life.door_name = "Zandor";
    install_error_hooks();

    if (door.life.param_count < 2) {
        write_usage();
        fatal_error(" Invalid command parameters");
    }

    door.life.local_mode = param(door.life.param_count) == "LOCAL";
    if (door.life.local_mode) {
        local_login();
    } else {
        load_pcboard_sys();
        read_pcboard_dat();
        read_driver_line();
        load_user();
    }

    status_normal();
    com_open();
    check_carrier();
    open_status_line();

    door.life.home_dir = door.life.start_dir;
    build_door_file_names();

    door.out.file_out_open = door.out.debug_trace;
    if (door.out.file_out_open) open_file_out();

    door.input.input_line.clear();
    door.input.work_line.clear();

    if (door.out.file_out_open) write_file_out_header();

    check_event(1);
}

void read_driver_line()
{
    door.life.start_dir = dos_current_dir();
    door.serial.bios_com = true;
    if (door.life.config_file == "NONE") return;

    TextFile config;
    assign_text(config, door.life.config_file);
    door.life.ok_flag = text_reset(config) == 0;
    if (!door.life.ok_flag) fatal_open_error(CONFIG_FILE_OPEN_CODE);

    BoundedString<255> line;
    io_check(text_readln(config, line));
    upcase_str(line);
    // Only the first character counts, so " INTERRUPT" keeps the BIOS services.
    if (!door.life.local_call && (line.front() == 'I' || line.front() == 'H')) door.serial.bios_com = false;
    io_check(text_close(config));
}

void local_login()
{
    door.life.mode_letter = 'K';
    door.life.start_dir = dos_current_dir();
    door.sys.caller_baud = "Local";
    door.sys.first_name = "SYSOP";

    BoundedString<8> now = time_str();
    door.sys.set_text(SYS_LOGON_TIME, now.view());
    door.sys.set_text(SYS_ALARM_FLAG, SYS_SWITCH_ON);
    door.sys.set_int16(SYS_USER_NUMBER, 1);

    door.sys.ansi_graphics = false;
    door.sys.set_int16(SYS_LOGON_MINUTE, minutes_now());
    door.sys.set_int16(SYS_MINUTES_ALLOWED, 120);
    door.sys.set_int16(SYS_PRIOR_USE_MINUTES, 0);
    door.sys.set_int16(SYS_CONFERENCE_ADDED_MINUTES, 0);
    door.sys.set_int16(SYS_CREDIT_MINUTES, 0);
    door.sys.set_flag(SYS_GRAPHICS_MODE, 'N');

    read_pcboard_dat();
    load_user();

    if (door.config.local_graphics) {
        door.sys.ansi_graphics = true;
        door.sys.set_flag(SYS_GRAPHICS_MODE, 'Y');
    }
}

void close_door(bool show_banner)
{
    door.life.shutting_down = true;
    if (show_banner) {
        out_newline();
        out_expand("$GRAY$<ZANDOR " + door.life.banner_version + ">$WHITE$");
        out_newline();
        out_newline();
    }

    if (!door.life.local_mode) {
        if (!door.life.forced_logoff) {
            if (show_banner) out_line("Returning to system.  Please wait...");
        } else {
            exit_report();
            hang_up();
            if (door.life.event_ran || door.config.offhook_on_logoff) modem_off_hook();
        }
    }

    save_user();

    // A LOCAL run never read PCBOARD.SYS, so it must not write it; after a forced logoff the
    // BBS must find no caller in it.
    if (door.life.local_mode) close_status_line();
    else if (door.life.forced_logoff) write_pcboard_sys_logoff();
    else write_pcboard_sys();

    pc::report_call_end(call_end_text().view());
    com_close();
    close_file_out();
    pc::terminate(pc::EXIT_ORDERLY);
}

void end_door() { close_door(true); }
