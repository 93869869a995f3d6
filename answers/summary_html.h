// summary_html: the summary as one HTML page that needs nothing beside it (no scripts, no
// fonts, no images from elsewhere): a section a question, its answers in a table with a bar
// each (inline SVG, which a printer prints as the screen shows it, where CSS backgrounds are
// left out), kept on one page when printed. Every text from the file is escaped.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "answers/summary.h"

namespace answers {

constexpr int BAR_PIXELS = 300;  // the bar of an answer everyone gave
constexpr const char* BAR_COLOUR = "#1f6feb";
constexpr const char* REST_BAR_COLOUR = "#8c959f";

struct PageFacts {
    std::string file;  // the answers file, as named
    long records = 0;
    std::string first_date;  // "1991-04-01", "" when no record has a date
    std::string last_date;
};

// The text with & < > " ' as HTML references.
std::string html_escaped(std::string_view utf8);
std::string summary_page(const std::vector<QuestionTally>& questions, std::size_t top, const PageFacts& facts);

}  // namespace answers
