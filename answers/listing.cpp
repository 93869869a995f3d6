// listing: the list line and the record's own lines.
#include "answers/listing.h"

#include "answers/cp437_text.h"

namespace answers {

namespace {

constexpr std::size_t NUMBER_WIDTH = 6;
constexpr const char* NO_NAME = "(no name)";     // a LOCAL run's record has none
constexpr const char* NO_DATE = "(no date)       ";  // as wide as a date and time

}  // namespace

std::size_t answers_given(const Record& r)
{
    std::size_t n = 0;
    for (const QA& qa : r.pairs)
        if (!trim_blanks(qa.answer).empty()) ++n;
    return n;
}

void append_list_line(std::string& out, const Record& r)
{
    std::size_t before = out.size();
    append_digits(out, r.number, 1);
    std::size_t digits = out.size() - before;
    if (digits < NUMBER_WIDTH) out.insert(before, NUMBER_WIDTH - digits, ' ');
    out += "  ";
    std::string_view name = r.caller.empty() ? std::string_view(NO_NAME) : r.caller;
    append_utf8(out, name);
    // One CP437 byte is one character on the screen, so the padding counts bytes.
    if (name.size() < NAME_COLUMN) out.append(NAME_COLUMN - name.size(), ' ');
    out += "  ";
    if (r.when.valid) append_iso_text(out, r.when, ' ');
    else out += NO_DATE;
    out += "  ";
    append_digits(out, static_cast<long>(r.pairs.size()), 1);
    out += r.pairs.size() == 1 ? " question, " : " questions, ";
    append_digits(out, static_cast<long>(answers_given(r)), 1);
    out += " answered\n";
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
