// The questionnaire: configuration, the script runner and its response templates.
#pragma once

#include <cstdint>

#include "kit/dos/dos_state.h"
#include "kit/util/bounded_string.h"

// Reads the four lines of the configuration file (the command line's first parameter): the
// driver line, the script and answers paths (each cut to 64) and the upgrade level, a number
// found past blanks and line ends (0 when the file ends first). Missing lines read as empty.
// Any I/O error, a level that is no 16-bit number included, is a runtime error.
void read_questionnaire_config();
// Reads the configuration file's four lines into the questionnaire's fields: the I/O result of
// the first step that failed (the file is closed then too), or 0. read_questionnaire_config
// reads config_file so and turns a failure into a runtime error.
std::int16_t load_questionnaire_config(const BoundedString<64>& name);
// Clears the answer store, sets quiz.completed, runs the script, and appends the answers
// (write_answers) when the questionnaire was completed (quiz.completed still true).
void run_questionnaire(const BoundedString<64>& script_path, const BoundedString<64>& answers_path);
// Opens the script (quiz.script_file) for reading into f through the kit's text-file driver,
// with a buffer of its own: the I/O result of the open. One stream at a time reads the script:
// the streams opened here share that buffer.
std::int16_t open_script(TextFile& f);
// Shows the five header lines, asks "  Complete the script questionnaire:" (default No), then
// puts every question (up to 200) to the caller, asking again until the answer fits its
// template, and stores each answer as typed. quiz.completed ends false when the script cannot
// be opened, the caller declines, the tenth invalid answer aborts, the call is lost, or nothing
// was answered. A read error in the script is a runtime error.
void run_script();
// Whether answer fits the template line ("\###-####": # a digit, $ any character, _ anything
// or nothing, another character itself, case ignored; "\?" an answer beginning with Y or N;
// an empty template anything). A misfit shows at most one reason, then
// "  Invalid response - Please re-enter!", or on the tenth misfit of the run
// "  Too many invalid responses!  Script aborted ..." and clears quiz.completed.
bool check_response(const BoundedString<128>& answer, const BoundedString<128>& response_template);
// The input field guide: "(" + width hyphens + ")" after indent blanks (the hyphens alone for a
// negative indent), in white, then a new line in yellow.
void show_input_guide(std::int16_t indent, std::uint8_t width);
