// The reward for a completed questionnaire: a caller below the configured level is raised to it,
// with the time and download limits the BBS's security-level file gives that level. The BBS
// learns of both when the shutdown writes the USERS record and PCBOARD.SYS back.
#include "app/upgrade.h"

#include "app/quiz_state.h"
#include "kit/bbs/caller_log.h"
#include "kit/bbs/pcboard_dat.h"
#include "kit/bbs/readbas.h"
#include "kit/door_state.h"
#include "kit/dos/fatal.h"
#include "kit/input/command_stack.h"
#include "kit/util/heap_string.h"
#include "kit/util/numbers.h"

namespace {

constexpr std::uint16_t LIMITS_LINE_SIZE = 129;  // 128 characters of a line count

struct LevelLimits {
    std::int16_t level = 0;
    std::int16_t minutes = 0;
    std::int16_t download_k = 0;
};

// One line of the security-level file: a name, the level, its minutes, its download K.
LevelLimits split_limits(BoundedString<255> line)
{
    BoundedString<255> field;
    LevelLimits limits;
    split_token(field, line);  // the name is not used
    split_token(field, line);
    limits.level = digits_int(field);
    split_token(field, line);
    limits.minutes = digits_int(field);
    split_token(field, line);
    limits.download_k = digits_int(field);
    return limits;
}

}  // namespace

void upgrade_security()
{
    auto& user = door.user;
    if (!quiz.completed) return;
    if (user.security_level >= quiz.upgrade_level) return;
    // An expired subscription or a conference's extra level made this call's level differ from
    // the stored one; raising the stored level would hand the caller more than the sysop meant.
    if (user.byte(USR_SECURITY_LEVEL) != user.security_level) {
        display_and_log("Expired users cannot be upgraded by Quizzel!", true);
        return;
    }
    user.set_byte(USR_SECURITY_LEVEL, static_cast<std::uint8_t>(quiz.upgrade_level & 0xFF));
    user.security_level = quiz.upgrade_level;
    BoundedString<128> message("Security level upgraded to ");
    message += int_str(user.byte(USR_SECURITY_LEVEL));
    message += "!";
    display_and_log(message, true);
    apply_level_limits();
}

void apply_level_limits()
{
    const std::int16_t wanted = door.user.security_level;
    openfile(heap_str(door.config.limits_path));
    if (!door.life.ok_flag) fatal_dat_file_error(20000, DAT_LIMITS_LINE, heap_str(door.config.limits_path));
    LevelLimits limits;
    do {
        limits = split_limits(read_line(LIMITS_LINE_SIZE));
    } while (limits.level != wanted && !readbas_eof());
    closefile();

    if (limits.level != wanted) {
        // A level the file does not list gets no time, and no other level's download allowance
        // either (the last line read belongs to some other level).
        limits.minutes = 0;
        limits.download_k = 0;
    }
    door.sys.set_int16(SYS_MINUTES_ALLOWED, limits.minutes);
    door.sys.set_int16(SYS_DOWNLOAD_K_ALLOWED, limits.download_k);
}
