// csv_export: the records as CSV (RFC 4180) in UTF-8: a heading row, then one row a record:
//
//   record,caller,date,What is your phone number?,How did you hear about us?
//   1,JOHN SMITH,1991-04-01T14:07,555-1234,a friend
//
// A question is a column, keyed by its text (question_columns.h), so a record from an older
// script has its answers in that script's columns and leaves the others empty. Fields that
// hold a comma, a quote or blanks at either end are quoted, quotes doubled; rows end in CR LF.
// The columns must be known before the first row. On one thread the records are read once:
// the rows are held until the last (in memory, about a quarter of the file's size for a file
// of short answers), then written after the heading, a row made before a question's column
// came given its empty field there. A large file's columns are gathered first, by a reading
// of their own (chunked_reader.h's survey), and its rows are then made a chunk at a time by
// writers that know them all, none held longer than its chunk.
//
// A caller's text that a spreadsheet would take as a formula (it begins with = + - or @ and
// has more after it) is written after an apostrophe, the spreadsheets' mark for text, so
// opening the file never runs what a caller typed. `raw` leaves such fields as they are.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "answers/answers_reader.h"
#include "answers/question_columns.h"
#include "answers/text_sink.h"

namespace answers {

// Appends one field (UTF-8 already) as CSV.
void append_csv_field(std::string& out, std::string_view utf8, bool raw);

class CsvWriter {
public:
    CsvWriter(Sink& sink, bool raw) : sink_(sink), raw_(raw) {}
    // Rows in `columns`, gathered before from the same records: each row goes to the sink as
    // it is made, and finish() adds nothing.
    CsvWriter(Sink& sink, bool raw, const QuestionColumns& columns);

    // The record's row; its questions not seen before become columns.
    void row(const Record& r);
    // The heading row, to the sink.
    void heading();
    // The heading, then the rows held, to the sink.
    void finish();

private:
    // The rows up to `until` (from the end of the NarrowRows before), made when there were
    // only `columns` columns.
    struct NarrowRows {
        std::size_t until;
        std::size_t columns;
    };

    void field(std::string& out, std::string_view cp437);
    // The record's fields in `width` columns, the answers in order or placed in cells_.
    void append_row(std::string& out, const Record& r, std::size_t width, bool in_order);
    // The piece of held rows the next row goes into.
    std::string& held_piece();
    // The held rows' bytes from `from` to `to` (offsets in all of them), to the sink.
    void put_held(std::size_t from, std::size_t to);

    Sink& sink_;
    bool raw_;
    bool known_ = false;  // every column known before the first row
    QuestionColumns columns_;
    std::vector<std::string_view> cells_;
    std::vector<bool> filled_;
    std::string scratch_;
    std::vector<std::string> pieces_;        // every row so far, CR LF ended, in pieces of whole rows
    std::vector<std::size_t> piece_starts_;  // the offset of each piece in all of them
    std::size_t held_ = 0;                   // the bytes of all of them
    std::vector<std::size_t> row_ends_;      // where each row ends in all of them
    std::vector<NarrowRows> narrow_;         // the rows made before columns were added, in order
};

}  // namespace answers
