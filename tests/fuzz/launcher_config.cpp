// Any bytes as quizzel-door's configuration file: refused with a one-line reason or read into
// settings that hold together (a board, a known line choice whose text parses again and whose
// line of the file is known, a drop file age in range, an on_raise command with a program and
// as many arguments as words).
#include "launcher/launcher_config.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "launcher/on_raise.h"
#include "pc/line_setting.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    std::string text(reinterpret_cast<const char*>(data), size);
    launcher::LauncherConfig config;
    std::string error = launcher::parse_launcher_config(text, config);
    if (error.find('\n') != std::string::npos || error.find('\r') != std::string::npos) std::abort();
    if (!error.empty()) return 0;
    if (config.board.empty()) std::abort();
    for (const auto& [letter, dir] : config.drives)
        if (letter < 'A' || letter > 'Z' || letter == 'C' || letter == launcher::NODE_DRIVE || dir.empty())
            std::abort();
    if (config.max_drop_age < 0 || config.max_drop_age > launcher::MAX_MAX_DROP_AGE) std::abort();
    if (config.line_text.empty() != (config.line_at == 0)) std::abort();
    if (config.on_raise_timeout < 1 || config.on_raise_timeout > launcher::MAX_ON_RAISE_TIMEOUT) std::abort();
    if (!config.on_raise.empty()) {
        if (config.on_raise.front().empty()) std::abort();
        // The caller's name, whatever it holds, is only ever text inside the words.
        launcher::RaiseFacts facts{1, text.substr(0, 40), 10, 20, 1};
        if (launcher::on_raise_arguments(config.on_raise, facts).size() != config.on_raise.size()) std::abort();
    }
    if (!config.line_text.empty()) {
        pc::LineSetting again;
        if (!pc::parse_line_setting(config.line_text, again).empty() || again.host != config.line_setting.host)
            std::abort();
    }

    // The line setting alone, as PC_COMn holds it.
    pc::LineSetting setting;
    error = pc::parse_line_setting(text, setting);
    if (error.find('\n') != std::string::npos) std::abort();
    if (error.empty() && setting.host.empty()) std::abort();
    return 0;
}
