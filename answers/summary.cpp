// summary: a tally a question column, keyed by the folded, trimmed answer.
#include "answers/summary.h"

#include <algorithm>
#include <cstdio>

#include "answers/cp437_text.h"

namespace answers {

namespace {

// Counts the answers to each question over the records given to Tally::take(), then lays them out
// as a text table. Tally keeps its tallies and their indexes in step with the columns of columns_,
// so one column number serves all three. result() hands out a sorted copy, which
// append_summary_text cuts to the top rows, with the rest added up in one more.
constexpr std::size_t BAR_WIDTH = 30;     // '#' for all who were asked
constexpr std::size_t ANSWER_WIDTH = 40;  // longer answers are cut on the text table
constexpr const char* INDENT = "   ";

// An answer as the table shows it (cut to ANSWER_WIDTH), and its width on the screen: one
// CP437 byte is one character.
std::string shown_text(const AnswerTally& a)
{
    if (a.shown.empty()) return NO_ANSWER;
    // Cut while still CP437, so that the cut cannot split a UTF-8 character.
    return to_utf8(std::string_view(a.shown).substr(0, ANSWER_WIDTH));
}

std::size_t shown_width(const AnswerTally& a)
{
    return a.shown.empty() ? std::string_view(NO_ANSWER).size() : std::min(a.shown.size(), ANSWER_WIDTH);
}

// One row of the table: the answer padded to `width` characters.
void append_row(std::string& out, std::string_view answer, std::size_t chars, std::size_t width, long count, long asked)
{
    out += INDENT;
    out += INDENT;
    out += answer;
    // Padded by chars, not answer.size(): a character beyond ASCII takes several bytes in UTF-8.
    out.append(width > chars ? width - chars : 0, ' ');
    char numbers[48];
    std::snprintf(numbers, sizeof numbers, " %7ld  %6s  ", count, percent_text(count, asked).c_str());
    out += numbers;
    // Rounded up, so that an answer given even once shows a '#': 2 of 120 is (60 + 119) / 120 = 1.
    std::size_t bar = asked > 0 ? static_cast<std::size_t>((count * static_cast<long>(BAR_WIDTH) + asked - 1) / asked)
                                : 0;
    out.append(bar, '#');
    out += '\n';
}

}  // namespace

void Tally::take(const Record& r)
{
    const std::vector<std::size_t>& of = columns_.columns_of(r);
    // A record can bring new columns; each needs its tally and its index before the loop below
    // uses them.
    while (questions_.size() < columns_.columns().size()) {
        questions_.push_back({columns_.columns()[questions_.size()], 0, {}});
        index_.emplace_back();
    }
    for (std::size_t k = 0; k < of.size(); ++k) {
        QuestionTally& q = questions_[of[k]];
        ++q.asked;
        std::string_view shown = trim_blanks(r.pairs[k].answer);
        // The index holds a place in q.answers, which stays right because answers are only ever
        // appended there.
        auto [it, added] = index_[of[k]].try_emplace(folded(shown), q.answers.size());
        if (added) q.answers.push_back({std::string(shown), 0});
        ++q.answers[it->second].count;
    }
}

std::vector<QuestionTally> Tally::result() const
{
    // Sorting questions_ itself would move the answers away from the places index_ holds, and
    // later take() calls would count wrongly.
    std::vector<QuestionTally> questions = questions_;
    for (QuestionTally& q : questions)
        std::stable_sort(q.answers.begin(), q.answers.end(),
                         [](const AnswerTally& a, const AnswerTally& b) { return a.count > b.count; });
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

std::string rest_label(const Rest& rest)
{
    return "(" + std::to_string(rest.answers) + " other answer" + (rest.answers == 1 ? ")" : "s)");
}

std::string percent_text(long count, long asked)
{
    // Rounded to the nearest tenth: 38 of 120 is (38000 + 60) / 120 = 317, shown as 31.7%. Each
    // share is rounded by itself, so a column may not add up to 100.0%.
    long tenths = asked > 0 ? (count * 1000 + asked / 2) / asked : 0;
    return std::to_string(tenths / 10) + "." + std::to_string(tenths % 10) + "%";
}

void append_summary_text(std::string& out, const std::vector<QuestionTally>& questions, std::size_t top)
{
    for (const QuestionTally& q : questions) {
        std::size_t shown = std::min(top, q.answers.size());
        // With a top of 0 no answer gets a row, and all are counted in the rest.
        Rest rest = rest_after(q, top);
        std::string label = rest_label(rest);
        std::size_t width = rest.answers > 0 ? label.size() : 0;
        for (std::size_t i = 0; i < shown; ++i) width = std::max(width, shown_width(q.answers[i]));
        out += "Q: ";
        append_utf8(out, column_title(q.column));
        out += '\n';
        out += INDENT + std::to_string(q.asked) + " asked\n";
        for (std::size_t i = 0; i < shown; ++i)
            append_row(out, shown_text(q.answers[i]), shown_width(q.answers[i]), width, q.answers[i].count, q.asked);
        if (rest.answers > 0) append_row(out, label, label.size(), width, rest.count, q.asked);
        out += '\n';
    }
}

}  // namespace answers
