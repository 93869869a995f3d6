// question_columns: the questions of many records, each once, keyed by its text. A record from
// an older script version has questions of its own, which get columns of their own; a text a
// record asks twice (two empty question lines, say) is two columns, its first and its second
// asking. Columns come in the order the records first ask them.
#pragma once

#include <cstddef>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "answers/answers_reader.h"

namespace answers {

struct Column {
    std::string_view question;  // CP437
    int occurrence = 1;         // 2 for the second asking of the same text in a record
};

struct Columns {
    std::vector<Column> columns;
    std::vector<std::size_t> of_pair;  // the column of each of Reading::pairs (those of the records given)
};

Columns question_columns(const Reading& reading, std::span<const Record* const> records);
// The column's heading, CP437: the question, and " (2)" after a second asking.
std::string column_title(const Column& column);

}  // namespace answers
