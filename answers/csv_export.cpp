// csv_export: a row of views a record, filled through the question columns.
#include "answers/csv_export.h"

#include <algorithm>

#include "answers/cp437_text.h"

namespace answers {

namespace {

constexpr const char* ROW_END = "\r\n";
constexpr char FORMULA_GUARD = '\'';

bool special(char c) { return c == ',' || c == '"' || c == '\r' || c == '\n'; }

// One look at each character (find_first_of searches the set again for every one).
bool needs_quotes(std::string_view field)
{
    if (!field.empty() && (field.front() == ' ' || field.back() == ' ')) return true;
    for (char c : field)
        if (special(c)) return true;
    return false;
}

bool looks_like_formula(std::string_view field)
{
    return field.size() > 1 && (field[0] == '=' || field[0] == '+' || field[0] == '-' || field[0] == '@');
}

}  // namespace

void append_csv_field(std::string& out, std::string_view utf8, bool raw)
{
    bool guard = !raw && looks_like_formula(utf8);
    if (!guard && !needs_quotes(utf8)) {
        out += utf8;
        return;
    }
    out += '"';
    if (guard) out += FORMULA_GUARD;
    for (char c : utf8) {
        if (c == '"') out += '"';
        out += c;
    }
    out += '"';
}

void CsvWriter::field(std::string_view cp437)
{
    scratch_.clear();
    append_utf8(scratch_, cp437);
    append_csv_field(sink_.text(), scratch_, raw_);
}

void CsvWriter::heading()
{
    sink_.text() += "record,caller,date";
    for (const Column& c : columns_.columns()) {
        sink_.text() += ',';
        field(column_title(c));
    }
    sink_.text() += ROW_END;
    cells_.assign(columns_.columns().size(), {});
    filled_.assign(columns_.columns().size(), false);
}

void CsvWriter::row(const Record& r)
{
    const std::vector<std::size_t>& of = columns_.columns_of(r);
    // A record the first reading did not see (the file was replaced in between) may bring a
    // column the heading lacks: its answers are left out of the row.
    std::fill(filled_.begin(), filled_.end(), false);
    for (std::size_t k = 0; k < of.size(); ++k) {
        if (of[k] >= cells_.size()) continue;
        cells_[of[k]] = r.pairs[k].answer;
        filled_[of[k]] = true;
    }
    std::string& out = sink_.text();
    out += std::to_string(r.number);
    out += ',';
    field(r.caller);
    out += ',';
    if (r.when.valid) append_iso_text(out, r.when);
    for (std::size_t c = 0; c < cells_.size(); ++c) {
        out += ',';
        if (filled_[c]) field(cells_[c]);
    }
    out += ROW_END;
    sink_.spill();
}

}  // namespace answers
