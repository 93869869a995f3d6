// question_columns: the questions of many records, each once, keyed by its text. A record from
// an older script version has questions of its own, which get columns of their own; a text a
// record asks twice (two empty question lines, say) is two columns, its first and its second
// asking. Columns come in the order the records first ask them.
#pragma once

#include <cstddef>
#include <string>
#include <unordered_map>
#include <vector>

#include "answers/answers_reader.h"

namespace answers {

struct Column {
    std::string question;  // CP437
    int occurrence = 1;    // 2 for the second asking of the same text in a record
};

class QuestionColumns {
public:
    // The column of each of the record's questions, in its order; new ones are added. The
    // answer lives until the next call.
    const std::vector<std::size_t>& columns_of(const Record& r);
    const std::vector<Column>& columns() const { return columns_; }
    // The columns of another set that this one lacks, after its own, in their order.
    void add(const QuestionColumns& more);

private:
    std::size_t find(std::string_view question, int occurrence);

    std::vector<Column> columns_;
    std::unordered_map<std::string, std::size_t> index_;  // "occurrence:question" -> column
    std::vector<std::size_t> last_;                       // the answer of the last call
};

// The column's heading, CP437: the question, and " (2)" after a second asking.
std::string column_title(const Column& column);

}  // namespace answers
