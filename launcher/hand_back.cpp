// hand_back: the raised level, from the door's USERS record to the BBS's file.
#include "hand_back.h"

#include "door_sys_file.h"
#include "host_file.h"
#include "user_record.h"
#include "users_sys_file.h"

namespace launcher {

namespace {

// The caller's record as the door left it; "" and a reason when it cannot be read.
std::string read_record(const HandBackPlan& plan, std::string& record)
{
    std::string file;
    constexpr std::size_t MAX_USERS_FILE = 64u * 1024 * 1024;
    std::string error = read_small_file(plan.record_path, MAX_USERS_FILE, file);
    if (!error.empty()) return plan.record_path + ": " + error;
    std::size_t at = static_cast<std::size_t>(plan.record_index) * USER_RECORD_SIZE;
    if (file.size() < at + USER_RECORD_SIZE)
        return plan.record_path + ": record " + std::to_string(plan.record_index + 1) + " is gone";
    record = file.substr(at, USER_RECORD_SIZE);
    return {};
}

}  // namespace

std::string hand_back(const HandBackPlan& plan, bool& raised)
{
    raised = false;
    if (plan.target == HandBackTarget::NONE) return {};
    std::string record;
    std::string error = read_record(plan, record);
    if (!error.empty()) return error;
    int level = user_record_level(record);
    if (level <= plan.record_level_before || level <= plan.bbs_level) return {};

    // The BBS's file must still be the one the call began with.
    std::string now;
    error = read_small_file(plan.target_path, plan.target_bytes.size() + 1, now);
    if (!error.empty()) return plan.target_path + ": " + error;
    if (now != plan.target_bytes) return plan.target_path + ": changed during the door's run; the level is not handed back";

    std::string updated = plan.target == HandBackTarget::USERS_SYS ? users_sys_with_level(now, level)
                                                                   : door_sys_with_level(now, level);
    error = replace_file(plan.target_path, updated);
    if (!error.empty()) return plan.target_path + ": " + error;
    raised = true;
    return {};
}

}  // namespace launcher
