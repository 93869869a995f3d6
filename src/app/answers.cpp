// The answers file: one record per completed questionnaire, appended for the sysop.
//
//   ************************************************************** (62 asterisks)
//   From: JOHN SMITH, 04-01-91 (14:07)
//   Q: <question line as read from the script, macros untouched>
//   A: <answer as typed>
#include "app/answers.h"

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
    assign_text(script_in, quiz.script_file);
    if (text_reset(script_in) != 0) return;
    BoundedString<128> line;
    for (int i = 0; i < HEADER_LINES; ++i) io_check(text_readln(script_in, line));

    assign_text(answers_out, quiz.answers_file);
    if (text_append_record(answers_out) != 0) {
        // Bad path, read-only file or a conflict that outlasted the retries: no record, no message.
        io_check(text_close(script_in));
        return;
    }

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
    while (!text_eof(script_in)) {
        io_check(text_readln(script_in, line));
        if (line.front() == ';' || line.front() == '\\') continue;
        io_check(text_writeln(answers_out, BoundedString<255>("Q: ") + line.view()));
        if (n < quiz.answer_count) {
            ++n;
            io_check(text_writeln(answers_out, BoundedString<255>("A: ") + heap_view(quiz.answer_store[n])));
            free_str(quiz.answer_store[n]);
        } else {
            io_check(text_writeln(answers_out, "A: "));
        }
    }
    io_check(text_close(answers_out));
    io_check(text_close(script_in));
    display_and_log("Questionnaire Information Saved ...", true);
}
