// The script runner: header, consent, then every question with its response template.
//
// A script is a plain text file. Lines 1-5 are the header. After them a line that begins with
// ';' is information (shown in green), one that begins with '\' is the response template of the
// next question, and every other line, an empty one included, is a question.
#include "app/questionnaire.h"

#include "app/answers.h"
#include "app/quiz_state.h"
#include "kit/door_state.h"
#include "kit/dos/text_file.h"
#include "kit/input/line_editor.h"
#include "kit/input/prompts.h"
#include "kit/output/colour.h"
#include "kit/output/output_core.h"
#include "kit/util/heap_string.h"
#include "kit/util/numbers.h"
#include "kit/util/strings.h"

namespace {

TextFile script;

// The script's buffer. A stream's own 128 bytes would cost a DOS read every line or two of a
// long script; one of these serves dozens. The script is read by one stream at a time (the
// runner's, then the answers file's), so they share it.
constexpr std::uint16_t SCRIPT_BUFFER_SIZE = 4096;
std::uint8_t script_buffer[SCRIPT_BUFFER_SIZE];

// One script line, cut to 128 characters, no trimming. A read error is a runtime error.
BoundedString<128> read_script_line()
{
    BoundedString<128> line;
    io_check(text_readln(script, line));
    return line;
}

void ask_question(const BoundedString<128>& question)
{
    auto& input_line = door.input.input_line;
    for (;;) {
        out_newline();
        out_expand_line(BoundedString<255>("$YELLOW$  ") + question.view());
        std::uint8_t width = quiz.response_template.empty()
                                 ? FREE_WIDTH
                                 : static_cast<std::uint8_t>(quiz.response_template.length() - 1);
        show_input_guide(1, width);
        out_expand("? ");
        input_line.clear();
        get_line(input_line, width);
        out_newline();
        // A lost call keeps the partial answer; an aborted script keeps the last one typed.
        if (door.life.forced_logoff || check_response(BoundedString<128>(input_line), quiz.response_template) ||
            !quiz.completed)
            break;
    }
    ++quiz.answer_count;
    savestr(quiz.answer_store[quiz.answer_count], input_line);
    quiz.response_template.clear();
}

}  // namespace

void run_questionnaire(const BoundedString<64>& script_path, const BoundedString<64>& answers_path)
{
    quiz.script_file = script_path;
    quiz.answers_file = answers_path;
    for (auto& entry : quiz.answer_store) entry = nullptr;
    quiz.completed = true;
    run_script();
    if (quiz.completed) write_answers();
}

std::int16_t open_script(TextFile& f)
{
    assign_text(f, quiz.script_file);
    set_text_buffer(f, script_buffer, SCRIPT_BUFFER_SIZE);
    return text_reset(f);
}

void run_script()
{
    if (open_script(script) != 0) {
        quiz.completed = false;
        door.life.call_outcome = "no script " + quiz.script_file;
        return;
    }
    default_colour();
    for (int i = 0; i < HEADER_LINES; ++i) {
        BoundedString<128> line = read_script_line();
        out_spaces(2);
        out_expand_line(line);
    }
    quiz.answer_count = 0;
    out_newline();

    prompt_yes_no("  Complete the script questionnaire:", 0);
    if (door.input.work_line.front() != 'Y') {
        io_check(text_close(script));
        quiz.completed = false;
        door.life.call_outcome = "declined";
        return;
    }
    out_newline();
    quiz.response_template.clear();

    while (!text_eof(script) && quiz.completed && !door.life.forced_logoff) {
        BoundedString<128> line = read_script_line();
        if (line.front() == ';') {
            line[0] = ' ';
            out_expand_line(BoundedString<255>("$GREEN$ ") + line.view());
        } else if (line.front() == '\\') {
            quiz.response_template = line;
        } else if (quiz.answer_count < MAX_ANSWERS) {
            ask_question(line);
        }
    }
    io_check(text_close(script));
    if (quiz.answer_count == 0 || door.life.forced_logoff) quiz.completed = false;
}

bool check_response(const BoundedString<128>& answer, const BoundedString<128>& response_template)
{
    BoundedString<128> a = answer;
    BoundedString<128> t = response_template;
    upcase_str(a);
    upcase_str(t);
    // '~' stands for "no character at this position"; the filling stops at the template's length.
    while (a.length() < t.length()) a.append('~');

    if (t.empty()) return true;

    bool ok = true;
    if (t.length() >= 2 && t.at1(2) == '?') {
        ok = a.front() == 'Y' || a.front() == 'N';
        if (!ok) out_expand_line("  Please begin response with Y or N!");
    } else {
        for (std::size_t i = 2; i <= t.length() && ok; ++i) {
            char c = a.at1(i - 1);
            char want = t.at1(i);
            switch (want) {
            case '#':
                ok = c >= '0' && c <= '9';
                if (!ok) {
                    // The caller's own character goes in through a message slot, as text.
                    door.macro.param2_text = std::string_view(&c, 1);
                    out_expand_line("  Response must be 0-9 instead of $2$!");
                }
                break;
            case '$':
                ok = c != '~';
                if (!ok)
                    out_expand_line(BoundedString<255>("  Response required at column ") +
                                    int_str(static_cast<std::int16_t>(i - 1)).view() + "!");
                break;
            case '_': break;
            default: ok = c == want; break;
            }
        }
    }

    if (!ok) {
        ++quiz.invalid_responses;
        if (quiz.invalid_responses < MAX_INVALID) {
            out_expand_line("  Invalid response - Please re-enter!");
        } else {
            out_expand_line("  Too many invalid responses!  Script aborted ...");
            quiz.completed = false;
            door.life.call_outcome = "aborted after too many invalid responses";
        }
        out_newline();
    }
    return ok;
}

void show_input_guide(std::int16_t indent, std::uint8_t width)
{
    out_expand("$WHITE$");
    BoundedString<255> hyphens;
    hyphens.assign('-', width);
    if (indent >= 0) {
        out_spaces(static_cast<std::uint8_t>(indent));
        out_text(BoundedString<255>("(") + hyphens.view() + ")");
    } else {
        out_text(hyphens);
    }
    out_expand_line("$YELLOW$");
}
