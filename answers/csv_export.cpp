// csv_export: a row of views a record, filled through the question columns.
#include "answers/csv_export.h"

#include <algorithm>
#include <vector>

#include "answers/cp437_text.h"
#include "answers/question_columns.h"

namespace answers {

namespace {

constexpr const char* ROW_END = "\r\n";
constexpr char FORMULA_GUARD = '\'';

bool needs_quotes(std::string_view field)
{
    return field.find_first_of(",\"\r\n") != std::string_view::npos ||
           (!field.empty() && (field.front() == ' ' || field.back() == ' '));
}

bool looks_like_formula(std::string_view field)
{
    return field.size() > 1 && (field[0] == '=' || field[0] == '+' || field[0] == '-' || field[0] == '@');
}

void append_cp437_field(std::string& out, std::string_view cp437, bool raw, std::string& scratch)
{
    scratch.clear();
    append_utf8(scratch, cp437);
    append_csv_field(out, scratch, raw);
}

void append_heading(std::string& out, const std::vector<Column>& columns, bool raw)
{
    out += "record,caller,date";
    std::string scratch;
    for (const Column& c : columns) {
        out += ',';
        append_cp437_field(out, column_title(c), raw, scratch);
    }
    out += ROW_END;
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

void write_csv(Sink& sink, const Reading& reading, std::span<const Record* const> records, bool raw)
{
    Columns columns = question_columns(reading, records);
    std::string& out = sink.text();
    append_heading(out, columns.columns, raw);
    std::vector<std::string_view> row(columns.columns.size());
    std::vector<bool> filled(columns.columns.size());
    std::string scratch;
    for (const Record* r : records) {
        std::fill(filled.begin(), filled.end(), false);
        for (std::size_t k = 0; k < r->pair_count; ++k) {
            std::size_t column = columns.of_pair[r->first_pair + k];
            row[column] = reading.pairs[r->first_pair + k].answer;
            filled[column] = true;
        }
        out += std::to_string(r->number);
        out += ',';
        append_cp437_field(out, r->caller, raw, scratch);
        out += ',';
        if (r->when.valid) out += iso_text(r->when);
        for (std::size_t c = 0; c < row.size(); ++c) {
            out += ',';
            if (filled[c]) append_cp437_field(out, row[c], raw, scratch);
        }
        out += ROW_END;
        sink.spill();
    }
}

}  // namespace answers
