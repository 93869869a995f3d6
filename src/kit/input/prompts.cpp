// Questions to the caller and the page pause. Every answer is read through the line editor
// into input_line, upper-cased; a word typed beyond the answer stays there for the next
// prompt (command stacking). line_count is the channel through which output loops learn what
// the caller wants at a pause: its values and their meanings are set out in prompts.h.
#include "kit/input/prompts.h"

#include "kit/bbs/caller_log.h"
#include "kit/bbs/time_limits.h"
#include "kit/bbs/users.h"
#include "kit/console/local_screen.h"
#include "kit/display/display_file.h"
#include "kit/door_state.h"
#include "kit/input/command_stack.h"
#include "kit/input/line_editor.h"
#include "kit/output/output_core.h"
#include "kit/util/strings.h"

namespace {

constexpr std::int16_t MAX_PAUSES = 20;
constexpr std::int16_t MAX_YES_NO_ANSWERS = 10;
constexpr std::int16_t PROMPT_ERASE_EXTRA = 12;
constexpr std::uint8_t NEVER_PAUSE_PAGE = 5;
// Only a count this low can be a page the moved cursor is filling.
constexpr std::int16_t CURSOR_FIT_MAX_COUNT = 99;
constexpr std::size_t DEFAULT_ANSWER_POS = 9;  // the n or y of "(Enter)=no? " / "(Enter)=yes? "

const char* const MORE_QUESTION = "More:";
const char* const MORE_HINT = "(Enter) or (Y)es, (N)o, (NS)non-stop? ";
const char* const ENTER_QUESTION = "Press (Enter) to continue:";

// An answer ending in " NS" or ";NS" means: and show the rest without pausing.
void take_non_stop_suffix()
{
    BoundedString<255>& answer = door.input.input_line;
    std::size_t at = answer.find(" NS");
    if (at == std::string_view::npos) at = answer.find(";NS");
    if (at != std::string_view::npos && at + 3 == answer.length()) {
        answer.set_length(at);
        door.out.line_count = LINE_COUNT_NON_STOP;
    }
}

// The hint of a yes/no question; a default other than No (0) or Yes (1) offers none, and
// Enter then simply asks again.
BoundedString<80> yes_no_hint(std::int16_t default_answer)
{
    if (default_answer == 0) return "(Enter)=no? ";
    if (default_answer == 1) return "(Enter)=yes? ";
    return "";
}

// Fits the line count to a local screen whose cursor an ANSI sequence has moved: the row the
// cursor is on tells how much of the page is already used.
void follow_local_cursor()
{
    if (!door.console.cursor_moved) return;
    std::uint8_t row = cursor_row();
    std::int16_t& count = door.out.line_count;
    bool filling_a_page = count > LINE_COUNT_PAGE_START && count <= CURSOR_FIT_MAX_COUNT;
    if (row > 1 && row < door.console.text_rows && filling_a_page) count = static_cast<std::int16_t>(row + 1);
}

bool page_is_full()
{
    std::uint8_t page = page_length();
    return !door.life.suppress_more && page > NEVER_PAUSE_PAGE && door.out.line_count > page;
}

// One More prompt and its answer: true when the answer settles the pause, with stop saying
// whether the output must end. remembered_input is what input_line becomes afterwards.
bool ask_more(bool& stop, BoundedString<255>& remembered_input)
{
    InputState& in = door.input;
    count_input_error(MAX_PAUSES);
    door.out.line_count = LINE_COUNT_PAGE_START;
    if (door.life.mode_letter != 'K') show_time_left(false);
    prompt_input(MORE_QUESTION, MORE_HINT);
    door.out.line_count = LINE_COUNT_PAGE_START;
    next_token();

    if (in.work_line.empty() || in.work_line.front() == 'Y') {
        stop = false;
        return true;
    }
    char first = in.work_line.front();
    if (first != 'N' && first != 'F' && first != '?') {
        // A command typed at the pause ends the output and waits for the next command prompt.
        unget_token();
        in.work_line = "NO";
    }
    if (in.work_line.front() == 'N' || door.life.forced_logoff) {
        if (in.work_line.at1(2) == 'S') {
            door.out.line_count = LINE_COUNT_NON_STOP;
            stop = false;
        } else {
            if (!in.input_line.empty()) remembered_input = in.input_line;
            door.out.line_count = LINE_COUNT_STOPPED;
            stop = true;
        }
        return true;
    }
    if (in.work_line == "?") show_help("DURMORE");
    if (in.work_line.front() == 'F') in.input_line.clear();
    return false;
}

}  // namespace

void show_prompt(const BoundedString<80>& question, const BoundedString<80>& hint)
{
    out_expand("$YELLOW$" + question + " $GREEN$" + hint);
}

void read_answer(std::int16_t erase)
{
    BoundedString<255>& answer = door.input.input_line;
    answer.clear();
    get_line(answer, 255);
    upcase_str(answer);
    if (erase > 0) erase_line(static_cast<std::int16_t>(answer.length()));
    else out_newline();
    take_non_stop_suffix();
}

void prompt_input(const BoundedString<80>& question, const BoundedString<80>& hint)
{
    show_prompt(question, hint);
    read_answer(static_cast<std::int16_t>(question.length() + hint.length() + PROMPT_ERASE_EXTRA));
    translate_command("DURXMORE");
    door.out.line_count = LINE_COUNT_PAGE_START;
}

void prompt_answer(const BoundedString<80>& question, const BoundedString<80>& hint)
{
    show_prompt(question, hint);
    read_answer(0);
}

void prompt_optional(const BoundedString<80>& question) { prompt_answer(question, "(Enter)=none? "); }

void prompt_yes_no(const BoundedString<80>& question, std::int16_t default_answer)
{
    InputState& in = door.input;
    std::int16_t saved_errors = door.input.input_error_count;
    count_input_error(0);
    for (;;) {
        in.work_line = yes_no_hint(default_answer);
        prompt_answer(question, in.work_line);
        if (in.input_line.empty() && in.work_line.length() >= DEFAULT_ANSWER_POS)
            in.input_line.assign(in.work_line.at1(DEFAULT_ANSWER_POS), 1);
        upcase_str(in.input_line);
        // Every answer counts, a valid one too: the tenth ends the call.
        count_input_error(MAX_YES_NO_ANSWERS);
        char first = in.input_line.front();
        if (door.life.forced_logoff || first == 'Y' || first == 'N' || first == 'Q') break;
    }
    door.input.input_error_count = saved_errors;
    next_token();
}

void press_enter()
{
    out_newline();
    door.input.work_line.clear();
    door.input.input_line.clear();
    prompt_input(ENTER_QUESTION, "");
}

void pause_if_needed()
{
    std::int16_t count = door.out.line_count;
    if (!expert_mode() && count > LINE_COUNT_PAGE_START && count < LINE_COUNT_STOPPED && !door.life.suppress_more)
        press_enter();
}

bool more_prompt()
{
    check_time_exceeded();
    if (door.life.forced_logoff || door.out.line_count >= LINE_COUNT_STOPPED) return true;
    follow_local_cursor();
    if (!page_is_full()) return false;

    InputState& in = door.input;
    BoundedString<255> saved_input = in.input_line;
    BoundedString<128> saved_work = in.work_line;
    BoundedString<12> saved_colour = door.out.last_colour;
    std::int16_t saved_errors = door.input.input_error_count;
    count_input_error(0);

    bool stop = false;
    bool settled = false;
    do settled = ask_more(stop, saved_input);
    while (!settled);

    door.input.input_error_count = saved_errors;
    in.input_line = saved_input;
    in.work_line = saved_work;
    door.out.last_colour = saved_colour;
    out_raw(door.out.last_colour);
    door.console.cursor_moved = false;
    return stop;
}

std::int16_t line_count_after_newline(std::int16_t count)
{
    bool at_band_top = count == LINE_COUNT_STOPPED - 1 || count == LINE_COUNT_ABORTED - 1 ||
                       count == LINE_COUNT_ABORT_PENDING || count == INT16_MAX;
    return at_band_top ? count : static_cast<std::int16_t>(count + 1);
}

void force_more()
{
    door.console.cursor_moved = false;
    door.out.line_count = static_cast<std::int16_t>(page_length() + 1);
}

void count_input_error(std::int16_t limit)
{
    if (limit < 1) {
        door.input.input_error_count = 0;
        return;
    }
    door.input.input_error_count = static_cast<std::int16_t>(door.input.input_error_count + 1);
    if (door.input.input_error_count < limit) return;
    out_newline();
    display_and_log("Excessive Input Errors!", true);
    door.life.log_off(LogoffReason::INPUT_ERRORS);
}
