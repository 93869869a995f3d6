// The caller's 400-byte USERS record: loaded once at start-up, where the subscription expiry and
// the conference give the level for this call, and written back whole at exit. The file is
// opened per access, never held open, so other nodes keep working on it meanwhile.
#include "kit/bbs/users.h"

#include <string_view>

#include "kit/bbs/pcboard_dat.h"
#include "kit/door_state.h"
#include "kit/dos/record_files.h"
#include "kit/util/dates.h"
#include "kit/util/heap_string.h"
#include "kit/util/strings.h"

namespace {

// Record n counts from 1; the DOS layer counts from 0. A number of 0 or below becomes an index
// far beyond any file and fails there as a read beyond the end.
std::uint16_t record_index(std::int16_t n) { return static_cast<std::uint16_t>(n - 1); }

// YYMMDD of the expiry date, compared as text with today's YYMMDD: strictly before is expired.
bool subscription_expired()
{
    const auto& user = door.user;
    if (!door.config.expiry_enforced) return false;
    if (user.byte(USR_EXPIRY_DATE) == formats::users_record::NO_EXPIRY) return false;
    BoundedString<6> today = year_str();
    today += month_str();
    today += day_str();
    return user.text(USR_EXPIRY_DATE) < today.view();
}

std::int16_t checked_conference()
{
    const auto& user = door.user;
    std::int16_t conference = user.byte(USR_CONFERENCE_BYTE);
    if (conference == formats::users_record::CONFERENCE_IN_WORD) conference = user.int16(USR_CONFERENCE_WORD);
    if (conference < 0 || conference > user.max_conference) conference = 0;
    return conference;
}

// The USERS file as PCBOARD.DAT names it. A line that names none (a PCBOARD.DAT too short to
// have it) cannot be opened, and the message says where the name should have been.
BoundedString<255> users_file(std::uint16_t open_code)
{
    BoundedString<255> path = heap_str(door.config.users_path);
    BoundedString<255> trimmed = path;
    trim_right(trimmed);
    if (trimmed.empty()) fatal_dat_file_error(open_code, DAT_USERS_LINE, path);
    return path;
}

}  // namespace

void read_user_record(std::uint8_t* buffer, std::int16_t n)
{
    read_record(users_file(RECORD_READ_OPEN_CODE), record_index(n), buffer, USERS_RECORD_SIZE);
}

void write_user_record(const std::uint8_t* buffer, std::int16_t n)
{
    write_record(users_file(RECORD_WRITE_OPEN_CODE), record_index(n), buffer, USERS_RECORD_SIZE);
}

void load_user()
{
    auto& user = door.user;
    read_user_record(user.user_record, door.sys.int16(SYS_USER_NUMBER));
    user.security_level = subscription_expired() ? user.byte(USR_EXPIRED_LEVEL) : user.byte(USR_SECURITY_LEVEL);
    user.current_conference = checked_conference();
    if (user.current_conference != 0) user.security_level += user.conference_info.conference_added_security;
    BoundedString<30> name(door.sys.text(SYS_CALLER_NAME));
    trim_right(name);
    door.sys.user_name = name;
}

void save_user()
{
    auto& user = door.user;
    if (user.current_conference != 0) user.security_level -= user.conference_info.conference_added_security;
    user.current_conference = 0;
    write_user_record(user.user_record, door.sys.int16(SYS_USER_NUMBER));
}

bool expert_mode() { return door.user.byte(USR_EXPERT_MODE) == 'Y'; }

std::uint8_t page_length() { return door.user.byte(USR_PAGE_LENGTH); }
