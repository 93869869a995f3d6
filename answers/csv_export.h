// csv_export: the records as CSV (RFC 4180) in UTF-8: a heading row, then one row a record:
//
//   record,caller,date,What is your phone number?,How did you hear about us?
//   1,JOHN SMITH,1991-04-01T14:07,555-1234,a friend
//
// A question is a column, keyed by its text (question_columns.h), so a record from an older
// script has its answers in that script's columns and leaves the others empty. Fields that
// hold a comma, a quote or blanks at either end are quoted, quotes doubled; rows end in CR LF.
// The columns must be known before the first row: the records are read twice, once to learn
// the columns and once to write the rows.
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

    // The first reading: the record's questions become columns.
    void learn(const Record& r) { columns_.columns_of(r); }
    // Between the readings.
    void heading();
    // The second reading.
    void row(const Record& r);

private:
    void field(std::string_view cp437);

    Sink& sink_;
    bool raw_;
    QuestionColumns columns_;
    std::vector<std::string_view> cells_;
    std::vector<bool> filled_;
    std::string scratch_;
};

}  // namespace answers
