// csv_export: a row of views a record, filled through the question columns.
#include "answers/csv_export.h"

#include <algorithm>
#include <array>
#include <bit>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "answers/cp437_text.h"
#include "answers/date_window.h"

namespace answers {

namespace {

constexpr const char* ROW_END = "\r\n";
constexpr std::size_t PIECE_SIZE = 1 << 20;  // the rows are held in pieces of about this size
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
        if (int lanes = _mm_movemask_epi8(hits))
            return i + static_cast<std::size_t>(std::countr_zero(static_cast<unsigned>(lanes)));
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

// The CP437 codes a field can hold as they stand: printable ASCII, the same in UTF-8, but for
// the comma and the quote.
constexpr std::array<bool, 256> STANDS = [] {
    std::array<bool, 256> table{};
    for (int c = ' '; c <= '~'; ++c) table[static_cast<std::size_t>(c)] = c != ',' && c != '"';
    return table;
}();
constexpr std::size_t SHORT_FIELD = 16;  // shorter fields are looked through a byte at a time

// A CP437 field that goes into the CSV as it stands: only codes of STANDS, no blank at either
// end, and no formula (unless raw). Most fields are short answers like that.
bool as_it_stands(std::string_view cp437, bool raw)
{
    if (cp437.empty()) return true;
    if (cp437.front() == ' ' || cp437.back() == ' ' || (!raw && looks_like_formula(cp437))) return false;
    if (cp437.size() >= SHORT_FIELD) return plain_run_except(cp437, ',', '"') == cp437.size();
    for (char c : cp437)
        if (!STANDS[static_cast<unsigned char>(c)]) return false;
    return true;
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

void CsvWriter::field(std::string& out, std::string_view cp437)
{
    if (as_it_stands(cp437, raw_)) {
        out += cp437;
        return;
    }
    if (plain_run(cp437) == cp437.size()) {
        append_csv_field(out, cp437, raw_);  // the same in UTF-8
        return;
    }
    scratch_.clear();
    append_utf8(scratch_, cp437);
    append_csv_field(out, scratch_, raw_);
}

CsvWriter::CsvWriter(Sink& sink, bool raw, const QuestionColumns& columns)
    : sink_(sink), raw_(raw), known_(true), columns_(columns)
{
    cells_.resize(columns_.columns().size());
    filled_.resize(cells_.size());
}

void CsvWriter::row(const Record& r)
{
    const std::vector<std::size_t>& of = columns_.columns_of(r);
    // Known columns stay as they were given: a question they lack (only when the file was
    // rewritten between the readings) gets no column.
    std::size_t width = known_ ? cells_.size() : columns_.columns().size();
    if (width != cells_.size()) {
        // Columns were added: the rows before this one have fewer.
        if (!row_ends_.empty()) narrow_.push_back({row_ends_.size(), cells_.size()});
        cells_.resize(width);
        filled_.resize(width);
    }
    // The answers go to their columns, unless they are in the columns' order already, as a
    // record of the first script's are.
    bool in_order = of.size() == width;
    for (std::size_t k = 0; in_order && k < of.size(); ++k) in_order = of[k] == k;
    if (!in_order) {
        std::fill(filled_.begin(), filled_.end(), false);
        for (std::size_t k = 0; k < of.size(); ++k) {
            if (of[k] >= width) continue;
            cells_[of[k]] = r.pairs[k].answer;
            filled_[of[k]] = true;
        }
    }
    if (known_) {
        append_row(sink_.text(), r, width, in_order);
        sink_.spill();
        return;
    }
    std::string& out = held_piece();
    std::size_t before = out.size();
    append_row(out, r, width, in_order);
    held_ += out.size() - before;
    row_ends_.push_back(held_);
}

std::string& CsvWriter::held_piece()
{
    // A piece holds whole rows; it has room for a row of any likely length past its size, so
    // that it is never moved while it fills.
    if (pieces_.empty() || pieces_.back().size() >= PIECE_SIZE) {
        piece_starts_.push_back(held_);
        pieces_.emplace_back().reserve(2 * PIECE_SIZE);
    }
    return pieces_.back();
}

void CsvWriter::append_row(std::string& out, const Record& r, std::size_t width, bool in_order)
{
    append_digits(out, r.number, 1);
    out += ',';
    field(out, r.caller);
    out += ',';
    if (r.when.valid) append_iso_text(out, r.when);
    for (std::size_t c = 0; c < width; ++c) {
        out += ',';
        if (in_order) field(out, r.pairs[c].answer);
        else if (filled_[c]) field(out, cells_[c]);
    }
    out += ROW_END;
}

void CsvWriter::put_held(std::size_t from, std::size_t to)
{
    std::size_t p = static_cast<std::size_t>(std::upper_bound(piece_starts_.begin(), piece_starts_.end(), from) -
                                             piece_starts_.begin()) -
                    1;
    for (; from < to; ++p) {
        std::size_t start = piece_starts_[p], end = std::min(to, start + pieces_[p].size());
        sink_.put(std::string_view(pieces_[p]).substr(from - start, end - from));
        from = end;
    }
}

void CsvWriter::heading()
{
    std::string& out = sink_.text();
    out += "record,caller,date";
    for (const Column& c : columns_.columns()) {
        out += ',';
        field(out, column_title(c));
    }
    out += ROW_END;
}

void CsvWriter::finish()
{
    if (known_) return;
    heading();
    // The rows made before the last columns came, each given the empty fields it lacks; the
    // rest as they are.
    const std::size_t width = columns_.columns().size(), row_end = std::string_view(ROW_END).size();
    std::size_t at = 0, row = 0;
    for (const NarrowRows& narrow : narrow_) {
        for (; row < narrow.until; ++row) {
            put_held(at, row_ends_[row] - row_end);
            sink_.text().append(width - narrow.columns, ',');
            sink_.text() += ROW_END;
            at = row_ends_[row];
        }
    }
    put_held(at, held_);
    pieces_.clear();
}

}  // namespace answers
