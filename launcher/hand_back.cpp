// hand_back: the raised level, from the door's USERS record to the BBS's file.
#include "hand_back.h"

#include "door_sys_file.h"
#include "host_file.h"
#include "user_record.h"
#include "users_sys_file.h"

namespace launcher {

namespace {

constexpr std::size_t MAX_USERS_FILE = 64u * 1024 * 1024;

// The caller's record as the door left it, and the stamp of its file; "" and a reason when
// it cannot be read.
std::string read_record(const HandBackPlan& plan, std::string& record, FileStamp& stamp)
{
    std::string file;
    std::string error = read_small_file(plan.record_path, MAX_USERS_FILE, file, nullptr, &stamp);
    if (!error.empty()) return plan.record_path + ": " + error;
    std::size_t at = static_cast<std::size_t>(plan.record_index) * USER_RECORD_SIZE;
    if (file.size() < at + USER_RECORD_SIZE)
        return plan.record_path + ": record " + std::to_string(plan.record_index + 1) + " is gone";
    record = file.substr(at, USER_RECORD_SIZE);
    return {};
}

}  // namespace

std::string note_record(HandBackPlan& plan)
{
    if (plan.target == HandBackTarget::NONE) return {};
    std::string error = stamp_file(plan.record_path, plan.record_stamp);
    return error.empty() ? error : plan.record_path + ": " + error;
}

std::string hand_back(const HandBackPlan& plan, int door_status, bool& raised)
{
    raised = false;
    if (plan.target == HandBackTarget::NONE || door_status == DOOR_EXIT_FATAL) return {};
    std::string record;
    FileStamp stamp;
    std::string error = read_record(plan, record, stamp);
    if (!error.empty()) return error;
    if (stamp == plan.record_stamp) return {};  // the door did not write its record back
    int level = user_record_level(record);
    if (level <= plan.record_level_before || level <= plan.bbs_level) return {};

    // The BBS's file must still be the one the call began with.
    std::string now;
    error = read_small_file(plan.target_path, plan.target_bytes.size() + 1, now, nullptr, &stamp);
    // A file grown past what the call read is one that changed, not one too large to read.
    bool grew = !error.empty() && stamp.size > static_cast<long long>(plan.target_bytes.size());
    if (!error.empty() && !grew) return plan.target_path + ": " + error;
    if (grew || stamp != plan.target_stamp || now != plan.target_bytes)
        return plan.target_path + ": changed during the door's run; the level is not handed back";

    std::string updated = plan.target == HandBackTarget::USERS_SYS ? users_sys_with_level(now, level)
                                                                   : door_sys_with_level(now, level);
    ReplaceOptions durable;
    durable.durable = true;
    error = replace_file(plan.target_path, updated, durable);
    if (!error.empty()) return plan.target_path + ": " + error;
    raised = true;
    return {};
}

}  // namespace launcher
