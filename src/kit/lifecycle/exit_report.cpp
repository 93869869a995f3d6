// The BBS's end-of-call bookkeeping, done by the door itself when the call ends with a forced
// logoff: the BBS gets the caller back already gone, so nobody else would bring the daily
// minutes up to date, log the end of the call or start the scheduled event.
#include "kit/lifecycle/exit_report.h"

#include <cstring>

#include "kit/bbs/caller_log.h"
#include "kit/bbs/file_requests.h"
#include "kit/bbs/time_limits.h"
#include "kit/display/display_file.h"
#include "kit/door_state.h"
#include "kit/dos/dos_files.h"
#include "kit/output/colour.h"
#include "kit/output/output_core.h"
#include "kit/util/dates.h"
#include "kit/util/heap_string.h"
#include "kit/util/paths.h"

namespace {

constexpr const char* LOG_SEPARATOR = "**************************************************************";

// The caller's daily usage in the USERS record: a new day starts from zero, and a call that
// crossed midnight counts only its minutes since midnight for the new day.
std::int16_t update_daily_minutes()
{
    auto& user = door.user;
    BoundedString<6> today = year_str();
    today += month_str();
    today += day_str();
    if (user.text(USR_LAST_DATE_ON) != today.view()) {
        user.set_text(USR_LAST_DATE_ON, today.view());
        user.set_int16(USR_MINUTES_TODAY, 0);
    }
    user.set_text(USR_LAST_TIME_ON, door.sys.text(SYS_LOGON_TIME));

    std::int32_t start = door.sys.int16(SYS_LOGON_MINUTE);
    std::int32_t now = minutes_now();
    std::int32_t minutes = now - start + 1;
    if (now < start) {
        start = 0;
        minutes += MINUTES_PER_DAY;
    }
    std::int32_t today_minutes = user.int16(USR_MINUTES_TODAY) + (now - start + 1) - door.sys.int16(SYS_CREDIT_MINUTES);
    user.set_int16(USR_MINUTES_TODAY, today_minutes);
    return static_cast<std::int16_t>(minutes);
}

// EVENT.SYS becomes the BBS's EVENT.BAT, which its batch file runs once the node is free.
void prepare_event()
{
    display_and_log("Scheduled Event ran at @SYSTIME@", false);
    log_line(LOG_SEPARATOR);
    move_file(path_join(door.life.system_dir, "EVENT.SYS"), path_join(door.life.system_dir, "EVENT.BAT"));
    door.life.event_ran = true;
}

// The flag file that tells the BBS's batch file to stop after this call. The name is a plain
// concatenation, as the BBS's own batch files build it.
void create_endpcb()
{
    BoundedString<255> name = door.life.system_dir + "\\ENDPCB";
    std::int16_t handle = dos_create(name);
    if (handle >= 0) dos_close(handle);
}

}  // namespace

void exit_report()
{
    bool quiet = door.input.input_line.front() == 'Q';
    std::int16_t minutes = update_daily_minutes();

    door.out.line_count = LINE_COUNT_EXIT_REPORT;
    if (!quiet) display_file(heap_str(door.config.exit_display_file), DISPLAY_LOGOFF);

    log_call_end(minutes);

    if (check_event(0)) prepare_event();

    char sysop_flag = door.sys.flag(SYS_SYSOP_FLAG);
    if (sysop_flag == 'X') create_endpcb();
    // The mark goes back with PCBOARD.SYS and acts at the next end of call.
    if (door.config.mark_sysop_flag && sysop_flag == ' ') door.sys.set_flag(SYS_SYSOP_FLAG, 'X');

    door.life.call_phase = CALL_PHASE_REPORTED;
}

void log_call_end(std::int16_t minutes)
{
    out_newline();
    door.macro.param5_word = static_cast<std::uint16_t>(minutes);
    display_and_log("Minutes Used: $5W$", true);
    out_newline();
    default_colour();

    BoundedString<255> line = "@SYSDATE@ (@SYSTIME@) ";
    if (door.config.network_mode) line += "($NODE$)";
    line += " $NAME$ Off ";
    line += door.life.mode_letter == 'G' ? "Automatically" : "Abnormally";
    log_line(line);
    log_line(LOG_SEPARATOR);
}
