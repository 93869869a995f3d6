// listing: records for a terminal, in UTF-8. `list` gives one line a record:
//
//      3  JOHN SMITH                      1991-04-01 14:07  7 questions, 6 answered
//
// (the record's number, the caller, the date and time, the questions and the answers that
// are not blank); `show` gives the record's lines as the file holds them, under a heading
// with its number and line.
#pragma once

#include <span>
#include <string>
#include <string_view>

#include "answers/answers_reader.h"

namespace answers {

constexpr std::size_t NAME_COLUMN = 30;  // the door's user names are at most 30 characters

// The number of answers in the pairs that are not blank.
std::size_t answers_given(std::span<const QA> pairs);
void append_list_line(std::string& out, const Record& r, std::span<const QA> pairs);
// The record's lines after its asterisks, from the file's bytes.
void append_record_text(std::string& out, const Record& r, std::string_view data);

}  // namespace answers
