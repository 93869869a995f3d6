// listing: the list line and the record's own lines.
#include "answers/listing.h"

#include <cstdio>

#include "answers/cp437_text.h"

namespace answers {

namespace {

constexpr const char* NO_NAME = "(no name)";     // a LOCAL run's record has none
constexpr const char* NO_DATE = "(no date)       ";  // as wide as a date and time

std::string plural(std::size_t n, const char* one, const char* many)
{
    return std::to_string(n) + " " + (n == 1 ? one : many);
}

}  // namespace

std::size_t answers_given(std::span<const QA> pairs)
{
    std::size_t n = 0;
    for (const QA& qa : pairs)
        if (!trim_blanks(qa.answer).empty()) ++n;
    return n;
}

void append_list_line(std::string& out, const Record& r, std::span<const QA> pairs)
{
    char number[24];
    std::snprintf(number, sizeof number, "%6ld  ", r.number);
    out += number;
    std::string_view name = r.caller.empty() ? std::string_view(NO_NAME) : r.caller;
    append_utf8(out, name);
    // One CP437 byte is one character on the screen, so the padding counts bytes.
    if (name.size() < NAME_COLUMN) out.append(NAME_COLUMN - name.size(), ' ');
    out += "  ";
    out += r.when.valid ? iso_text(r.when, ' ') : NO_DATE;
    out += "  ";
    out += plural(pairs.size(), "question", "questions");
    out += ", ";
    out += std::to_string(answers_given(pairs));
    out += " answered\n";
}

void append_record_text(std::string& out, const Record& r, std::string_view data)
{
    out += "Record " + std::to_string(r.number) + " (line " + std::to_string(r.line) + ")\n";
    std::string_view text = data.substr(r.offset, r.end - r.offset);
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
