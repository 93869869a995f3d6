// settings: the machine's host settings (the PC_* variables), what each may hold, and the
// check a real start makes of all of them before the program runs, so a wrong setting is
// one clear line on standard error instead of a door that waits for a caller who cannot
// come (host_report.h; the exit code is process.h's EXIT_BAD_SETTING).
//
//   the table ........ setting_rules: one rule per setting or numbered family of them
//   the check ........ check_settings: the first setting that breaks its rule
//   sizes ............ parse_size_setting, shared with the machine's set-up
//
// A rule's check answers "" for a good value, or a few words on what is wrong ("there is
// no such directory", "descriptor 9 is not open"); the report then reads "quizzel:
// PC_DRIVE_C=/srv/bbs: there is no such directory". A setting that is set but empty counts
// as unset and is never checked. Variables the table does not name are left alone.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "pc/env.h"

namespace pc {

using SettingCheck = std::string (*)(std::string_view value);

struct SettingRule {
    std::string_view stem;      // the variable, or the stem of a numbered family ("PC_COM")
    std::string_view suffixes;  // the family's last characters ("12345678"); "" for one variable
    SettingCheck check;
};
std::span<const SettingRule> setting_rules();

struct SettingProblem {
    std::string name;
    std::string value;
    std::string problem;
};
// The first setting of `env` (in table order) whose check finds something wrong.
std::optional<SettingProblem> check_settings(const EnvList& env);

// "524288", "512K", "1M": a size in bytes, above 0; false for anything else.
bool parse_size_setting(std::string_view text, std::uint64_t& bytes);

}  // namespace pc
