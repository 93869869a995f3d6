// The questionnaire configuration: four lines naming the serial driver, the script, the
// answers file and the level a completed questionnaire earns.
#include <limits>

#include "app/questionnaire.h"
#include "app/quiz_state.h"
#include "kit/door_state.h"
#include "kit/dos/text_file.h"

namespace {

// The standard layer's I/O result for a number that does not fit its variable.
constexpr std::int16_t INVALID_NUMERIC_FORMAT = 106;

}  // namespace

// Every I/O result is checked at once: a configuration that cannot be read ends the run on the
// runtime-error path (a remote run has already failed on a missing file while reading the
// driver line). Missing lines read as empty, and a file that ends before the level grants 0.
void read_questionnaire_config() { io_check(load_questionnaire_config(door.life.config_file)); }

std::int16_t load_questionnaire_config(const BoundedString<64>& name)
{
    TextFile config;
    assign_text(config, name);
    if (std::int16_t r = text_reset(config)) return r;
    // The first step that fails ends the reading; the file is closed all the same.
    std::int16_t r = text_readln(config, quiz.config_line1);
    if (r == 0) r = text_readln(config, quiz.script_file);
    if (r == 0) r = text_readln(config, quiz.answers_file);

    std::int32_t level = 0;
    if (r == 0) r = text_read_int(config, level);
    // The level is a 16-bit number: a larger one must not wrap into some other level.
    if (r == 0 &&
        (level < std::numeric_limits<std::int16_t>::min() || level > std::numeric_limits<std::int16_t>::max()))
        r = INVALID_NUMERIC_FORMAT;
    if (r == 0) {
        quiz.upgrade_level = static_cast<std::int16_t>(level);
        r = text_skip_line(config);
    }
    std::int16_t closed = text_close(config);
    return r != 0 ? r : closed;
}
