// listing: the list line and the record's own lines.
#include "answers/listing.h"

#include <algorithm>
#include <charconv>

#include "answers/cp437_text.h"
#include "answers/date_window.h"

namespace answers {

namespace {

constexpr std::size_t NUMBER_WIDTH = 6;
constexpr const char* NO_NAME = "(no name)";              // a LOCAL run's record has none
constexpr std::string_view NO_DATE = "(no date)       ";  // as wide as a date and time
static_assert(NO_DATE.size() == ISO_TEXT_LENGTH);
constexpr std::string_view GAP = "  ";
constexpr std::string_view QUESTION_WORD = " question, ", QUESTIONS_WORD = " questions, ",
                           ANSWERED_WORD = " answered\n";
// After the name's padding: the gap, the date, the gap, two numbers and their words.
constexpr std::size_t REST_LENGTH = 2 * GAP.size() + ISO_TEXT_LENGTH + 2 * DIGITS_OF_LONG + QUESTIONS_WORD.size() +
                                    ANSWERED_WORD.size();

char* put_text(char* into, std::string_view text) { return std::copy(text.begin(), text.end(), into); }

}  // namespace

std::size_t answers_given(const Record& r)
{
    std::size_t n = 0;
    for (const QA& qa : r.pairs)
        if (!blank_text(qa.answer)) ++n;
    return n;
}

// The line is put together in a few pieces, not a field at a time: list writes one for every
// record of the file.
void append_list_line(std::string& out, const Record& r)
{
    char number[DIGITS_OF_LONG];
    char* end = std::to_chars(number, number + sizeof number, r.number).ptr;
    auto digits = static_cast<std::size_t>(end - number);
    if (digits < NUMBER_WIDTH) out.append(NUMBER_WIDTH - digits, ' ');
    out.append(number, digits);
    out += GAP;
    std::string_view name = r.caller.empty() ? std::string_view(NO_NAME) : r.caller;
    append_utf8(out, name);

    char rest[NAME_COLUMN + REST_LENGTH];
    char* at = rest;
    // One CP437 byte is one character on the screen, so the padding counts bytes.
    if (name.size() < NAME_COLUMN) at = std::fill_n(at, NAME_COLUMN - name.size(), ' ');
    at = put_text(at, GAP);
    at = r.when.valid ? put_iso_text(at, r.when, ' ') : put_text(at, NO_DATE);
    at = put_text(at, GAP);
    at = std::to_chars(at, rest + sizeof rest, r.pairs.size()).ptr;
    at = put_text(at, r.pairs.size() == 1 ? QUESTION_WORD : QUESTIONS_WORD);
    at = std::to_chars(at, rest + sizeof rest, answers_given(r)).ptr;
    at = put_text(at, ANSWERED_WORD);
    out.append(rest, at);
}

void append_record_text(std::string& out, const Record& r)
{
    out += "Record " + std::to_string(r.number) + " (line " + std::to_string(r.line) + ")\n";
    std::string_view text = r.text;
    std::size_t at = text.find('\n');  // past the asterisks
    at = at == std::string_view::npos ? text.size() : at + 1;
    while (at < text.size()) {
        std::size_t end = text.find('\n', at);
        if (end == std::string_view::npos) end = text.size();
        std::string_view line = text.substr(at, end - at);
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        append_utf8(out, line);
        out += '\n';
        at = end + 1;
    }
}

}  // namespace answers
