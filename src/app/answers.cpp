// The answers file: one record per completed questionnaire, appended for the sysop.
//
//   ************************************************************** (62 asterisks)
//   From: JOHN SMITH, 04-01-91 (14:07)
//   Q: <question line as read from the script, macros untouched>
//   A: <answer as typed>
#include "app/answers.h"

#include <string>
#include <vector>

#include "app/questionnaire.h"
#include "app/quiz_state.h"
#include "kit/bbs/caller_log.h"
#include "kit/door_state.h"
#include "kit/dos/text_file.h"
#include "kit/util/dates.h"
#include "kit/util/heap_string.h"

namespace {
TextFile script_in;
TextFile answers_out;
const char* const SEPARATOR = "**************************************************************";
}  // namespace

// The caller is told that the answers were saved once they are: a record that could not be
// written (the file unopenable, the disk full) is not claimed. A write that fails is an I/O
// error, which ends the run; the record is then not in the file at all, never in part.
void write_answers()
{
    door.life.call_outcome = "completed, answers not saved";
    if (open_script(script_in) != 0) return;
    BoundedString<128> line;
    for (int i = 0; i < HEADER_LINES; ++i) io_check(text_readln(script_in, line));
    // The question lines are read before the answers file is opened: its lock, which holds
    // every other node's record off, is held only while this record is appended.
    std::vector<std::string> questions;
    while (!text_eof(script_in)) {
        io_check(text_readln(script_in, line));
        if (line.front() == ';' || line.front() == '\\') continue;
        questions.emplace_back(line.view());
    }
    io_check(text_close(script_in));

    assign_text(answers_out, quiz.answers_file);
    // Bad path, read-only file or a conflict that outlasted the retries: no record, no message.
    if (text_append_record(answers_out) != 0) return;

    io_check(text_writeln(answers_out, SEPARATOR));
    BoundedString<255> from("From: ");
    from += door.sys.user_name;
    from += ", ";
    from += date_str();
    from += " (";
    from += time_str();
    from += ")";
    io_check(text_writeln(answers_out, from));

    // n counts the answers written, not the question lines: a script may hold more of those
    // than any counter, and only the first answer_count have answers.
    std::int16_t n = 0;
    for (const std::string& question : questions) {
        io_check(text_writeln(answers_out, BoundedString<255>("Q: ") + question));
        if (n < quiz.answer_count) {
            ++n;
            io_check(text_writeln(answers_out, BoundedString<255>("A: ") + heap_view(quiz.answer_store[n])));
            free_str(quiz.answer_store[n]);
        } else {
            io_check(text_writeln(answers_out, "A: "));
        }
    }
    io_check(text_close(answers_out));
    door.life.call_outcome = "completed";
    display_and_log("Questionnaire Information Saved ...", true);
}
