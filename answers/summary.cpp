// summary: a tally a question column, keyed by the folded, trimmed answer.
#include "answers/summary.h"

#include <algorithm>
#include <cstdio>
#include <unordered_map>

#include "answers/cp437_text.h"

namespace answers {

namespace {

constexpr std::size_t BAR_WIDTH = 30;      // '#' for all who were asked
constexpr std::size_t ANSWER_WIDTH = 40;   // longer answers are cut on the text table
constexpr const char* INDENT = "   ";

struct Counting {
    std::unordered_map<std::string, std::size_t> index;  // folded answer -> answers[]
};

void count_answer(QuestionTally& q, Counting& c, std::string_view answer)
{
    std::string_view shown = trim_blanks(answer);
    auto [it, added] = c.index.try_emplace(folded(shown), q.answers.size());
    if (added) q.answers.push_back({shown, 0});
    ++q.answers[it->second].count;
}

std::string shown_text(std::string_view cp437)
{
    if (cp437.empty()) return NO_ANSWER;
    return to_utf8(cp437.substr(0, std::min(cp437.size(), ANSWER_WIDTH)));
}

// One row of the table: the answer padded to `width` characters.
void append_row(std::string& out, std::string_view answer, std::size_t chars, std::size_t width, long count, long asked)
{
    out += INDENT;
    out += INDENT;
    out += answer;
    out.append(width > chars ? width - chars : 0, ' ');
    char numbers[48];
    std::snprintf(numbers, sizeof numbers, " %7ld  %6s  ", count, percent_text(count, asked).c_str());
    out += numbers;
    std::size_t bar = asked > 0 ? static_cast<std::size_t>((count * static_cast<long>(BAR_WIDTH) + asked - 1) / asked) : 0;
    out.append(bar, '#');
    out += '\n';
}

}  // namespace

std::vector<QuestionTally> tally(const Reading& reading, std::span<const Record* const> records)
{
    Columns columns = question_columns(reading, records);
    std::vector<QuestionTally> questions(columns.columns.size());
    std::vector<Counting> counting(columns.columns.size());
    for (std::size_t c = 0; c < questions.size(); ++c) questions[c].column = columns.columns[c];
    for (const Record* r : records) {
        for (std::size_t k = 0; k < r->pair_count; ++k) {
            std::size_t c = columns.of_pair[r->first_pair + k];
            ++questions[c].asked;
            count_answer(questions[c], counting[c], reading.pairs[r->first_pair + k].answer);
        }
    }
    for (QuestionTally& q : questions)
        std::stable_sort(q.answers.begin(), q.answers.end(), [](const AnswerTally& a, const AnswerTally& b) { return a.count > b.count; });
    return questions;
}

Rest rest_after(const QuestionTally& q, std::size_t top)
{
    Rest rest;
    for (std::size_t i = top; i < q.answers.size(); ++i) {
        ++rest.answers;
        rest.count += q.answers[i].count;
    }
    return rest;
}

std::string percent_text(long count, long asked)
{
    long tenths = asked > 0 ? (count * 1000 + asked / 2) / asked : 0;
    return std::to_string(tenths / 10) + "." + std::to_string(tenths % 10) + "%";
}

void append_summary_text(std::string& out, const std::vector<QuestionTally>& questions, std::size_t top)
{
    for (const QuestionTally& q : questions) {
        std::size_t shown = std::min(top, q.answers.size());
        Rest rest = rest_after(q, top);
        std::string rest_label = "(" + std::to_string(rest.answers) + " other answer" + (rest.answers == 1 ? ")" : "s)");
        std::size_t width = rest.answers > 0 ? rest_label.size() : 0;
        for (std::size_t i = 0; i < shown; ++i)
            width = std::max(width, q.answers[i].shown.empty() ? std::string_view(NO_ANSWER).size()
                                                                : std::min(q.answers[i].shown.size(), ANSWER_WIDTH));
        out += "Q: ";
        append_utf8(out, column_title(q.column));
        out += '\n';
        out += INDENT + std::to_string(q.asked) + " asked\n";
        for (std::size_t i = 0; i < shown; ++i) {
            const AnswerTally& a = q.answers[i];
            std::size_t chars = a.shown.empty() ? std::string_view(NO_ANSWER).size() : std::min(a.shown.size(), ANSWER_WIDTH);
            append_row(out, shown_text(a.shown), chars, width, a.count, q.asked);
        }
        if (rest.answers > 0) append_row(out, rest_label, rest_label.size(), width, rest.count, q.asked);
        out += '\n';
    }
}

}  // namespace answers
