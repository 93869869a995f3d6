// summary: for each question, the answers given and how often, the most given first. Answers
// that differ only in case or in blanks at either end count as one (the spelling shown is the
// first seen); a blank answer, or none, counts as "(no answer)". As text, the top answers of
// each question with their share and a bar, the rest counted in one line:
//
//   Q: Do you have a modem faster than 2400 baud (Y/N)?
//      120 asked
//        Y                        80   66.7%  ####################
//        N                        38   31.7%  ##########
//        (2 other answers)         2    1.7%  #
#pragma once

#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "answers/answers_reader.h"
#include "answers/question_columns.h"

namespace answers {

constexpr std::size_t DEFAULT_TOP = 10;
constexpr const char* NO_ANSWER = "(no answer)";

struct AnswerTally {
    std::string shown;  // CP437, without blanks at either end; empty for no answer
    long count = 0;
};

struct QuestionTally {
    Column column;
    long asked = 0;                    // the records that ask it
    std::vector<AnswerTally> answers;  // the most given first, ties in the order first seen
};

class Tally {
public:
    void take(const Record& r);
    // The questions in the order first asked, each with its answers sorted.
    std::vector<QuestionTally> result() const;

private:
    QuestionColumns columns_;
    std::vector<QuestionTally> questions_;
    std::vector<std::unordered_map<std::string, std::size_t>> index_;  // folded answer -> answers[]
};

// What the top answers leave: how many other answers there are and how often they were given.
struct Rest {
    std::size_t answers = 0;
    long count = 0;
};
Rest rest_after(const QuestionTally& q, std::size_t top);
// "(3 other answers)"
std::string rest_label(const Rest& rest);
// The share of `asked`, to a tenth of a percent: "66.7%".
std::string percent_text(long count, long asked);

void append_summary_text(std::string& out, const std::vector<QuestionTally>& questions, std::size_t top);

}  // namespace answers
