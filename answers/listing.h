// listing: records for a terminal, in UTF-8. `list` gives one line a record:
//
//      3  JOHN SMITH                      1991-04-01 14:07  7 questions, 6 answered
//
// (the record's number, the caller, the date and time, the questions and the answers that
// are not blank); `show` gives the record's lines as the file holds them, under a heading
// with its number and line.
#pragma once

#include <string>
#include <string_view>

#include "answers/answers_reader.h"

namespace answers {

constexpr std::size_t NAME_COLUMN = 30;  // the door's user names are at most 30 characters

// The number of the record's answers that are not blank.
std::size_t answers_given(const Record& r);
void append_list_line(std::string& out, const Record& r);
// The record's lines after its asterisks.
void append_record_text(std::string& out, const Record& r);

}  // namespace answers
