// question_columns: a hash of (occurrence, text), skipped while a record asks what the one
// before it asked, as the records of one script version all do.
#include "answers/question_columns.h"

#include <unordered_map>

namespace answers {

namespace {

class ColumnIndex {
public:
    explicit ColumnIndex(Columns& out) : out_(out) {}

    void take(const Reading& reading, const Record& r)
    {
        std::span<const QA> pairs = reading.pairs_of(r);
        bool same = true;  // every question so far is the one the record before asked there
        for (std::size_t k = 0; k < pairs.size(); ++k) {
            std::size_t column;
            same = same && k < last_.size() && pairs[k].question == last_[k].question;
            if (same) {
                column = last_[k].column;
            } else {
                column = find(pairs[k].question, occurrence(pairs, k));
            }
            out_.of_pair[r.first_pair + k] = column;
            if (k < last_.size()) last_[k] = {pairs[k].question, column};
            else last_.push_back({pairs[k].question, column});
        }
        last_.resize(pairs.size());
    }

private:
    struct Asked {
        std::string_view question;
        std::size_t column;
    };

    static int occurrence(std::span<const QA> pairs, std::size_t k)
    {
        int n = 1;
        for (std::size_t j = 0; j < k; ++j)
            if (pairs[j].question == pairs[k].question) ++n;
        return n;
    }

    std::size_t find(std::string_view question, int occurrence)
    {
        std::string key = std::to_string(occurrence) + ':';
        key.append(question);
        auto [it, added] = index_.try_emplace(std::move(key), out_.columns.size());
        if (added) out_.columns.push_back({question, occurrence});
        return it->second;
    }

    Columns& out_;
    std::unordered_map<std::string, std::size_t> index_;
    std::vector<Asked> last_;
};

}  // namespace

Columns question_columns(const Reading& reading, std::span<const Record* const> records)
{
    Columns out;
    out.of_pair.assign(reading.pairs.size(), 0);
    ColumnIndex index(out);
    for (const Record* r : records) index.take(reading, *r);
    return out;
}

std::string column_title(const Column& column)
{
    std::string title(column.question);
    if (column.occurrence > 1) title += " (" + std::to_string(column.occurrence) + ")";
    return title;
}

}  // namespace answers
