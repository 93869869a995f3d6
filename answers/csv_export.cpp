// csv_export: a row of views a record, filled through the question columns.
#include "answers/csv_export.h"

#include <algorithm>
#include <bit>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "answers/cp437_text.h"

namespace answers {

namespace {

constexpr const char* ROW_END = "\r\n";
constexpr char FORMULA_GUARD = '\'';

bool special(char c) { return c == ',' || c == '"' || c == '\r' || c == '\n'; }

// The length of the field's first run of characters that need no quotes, 16 at a time where
// the processor can.
std::size_t unquoted_run(std::string_view field)
{
    std::size_t i = 0;
#if defined(__SSE2__)
    constexpr std::size_t LANES = 16;
    const __m128i comma = _mm_set1_epi8(','), quote = _mm_set1_epi8('"');
    const __m128i cr = _mm_set1_epi8('\r'), lf = _mm_set1_epi8('\n');
    for (; i + LANES <= field.size(); i += LANES) {
        __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(field.data() + i));
        __m128i hits = _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(v, comma), _mm_cmpeq_epi8(v, quote)),
                                    _mm_or_si128(_mm_cmpeq_epi8(v, cr), _mm_cmpeq_epi8(v, lf)));
        if (int lanes = _mm_movemask_epi8(hits)) return i + static_cast<std::size_t>(std::countr_zero(static_cast<unsigned>(lanes)));
    }
#endif
    while (i < field.size() && !special(field[i])) ++i;
    return i;
}

bool needs_quotes(std::string_view field)
{
    if (!field.empty() && (field.front() == ' ' || field.back() == ' ')) return true;
    return unquoted_run(field) < field.size();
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
    // The runs between quotes whole, each quote doubled.
    for (;;) {
        std::size_t quote = utf8.find('"');
        if (quote == std::string_view::npos) break;
        out.append(utf8.data(), quote + 1);
        out += '"';
        utf8.remove_prefix(quote + 1);
    }
    out += utf8;
    out += '"';
}

void CsvWriter::field(std::string_view cp437)
{
    if (plain_run(cp437) == cp437.size()) {
        append_csv_field(sink_.text(), cp437, raw_);  // the same in UTF-8
        return;
    }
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
