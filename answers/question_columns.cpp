// question_columns: a hash of (occurrence, text), skipped while a record asks what the one
// before it asked, as the records of one script version all do.
#include "answers/question_columns.h"

namespace answers {

namespace {

// 2 for the second time pairs[k]'s question is asked among the pairs up to k.
int occurrence(std::span<const QA> pairs, std::size_t k)
{
    int n = 1;
    for (std::size_t j = 0; j < k; ++j)
        if (pairs[j].question == pairs[k].question) ++n;
    return n;
}

}  // namespace

const std::vector<std::size_t>& QuestionColumns::columns_of(const Record& r)
{
    bool same = true;  // every question so far is the one the record before asked there
    for (std::size_t k = 0; k < r.pairs.size(); ++k) {
        std::string_view question = r.pairs[k].question;
        same = same && k < last_.size() && question == columns_[last_[k]].question;
        if (same) continue;
        std::size_t column = find(question, occurrence(r.pairs, k));
        if (k < last_.size()) last_[k] = column;
        else last_.push_back(column);
    }
    last_.resize(r.pairs.size());
    return last_;
}

void QuestionColumns::add(const QuestionColumns& more)
{
    for (const Column& c : more.columns_) find(c.question, c.occurrence);
}

std::size_t QuestionColumns::find(std::string_view question, int occurrence)
{
    std::string key = std::to_string(occurrence) + ':';
    key.append(question);
    auto [it, added] = index_.try_emplace(std::move(key), columns_.size());
    if (added) columns_.push_back({std::string(question), occurrence});
    return it->second;
}

std::string column_title(const Column& column)
{
    std::string title = column.question;
    if (column.occurrence > 1) title += " (" + std::to_string(column.occurrence) + ")";
    return title;
}

}  // namespace answers
