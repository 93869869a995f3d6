// summary_html: the page, written out as text.
#include "answers/summary_html.h"

#include "answers/cp437_text.h"

namespace answers {

namespace {

constexpr int BAR_HEIGHT = 14;
constexpr const char* EMPTY_QUESTION = "(an empty question line)";

// Stops inside the head element: summary_page adds the title, which needs the file's name, and
// closes the head.
constexpr const char* PAGE_HEAD = R"(<!DOCTYPE html>
<html lang="en">
<head>
<meta charset="utf-8">
<meta name="viewport" content="width=device-width, initial-scale=1">
<meta name="generator" content="quizzel-answers">
<style>
body { font-family: sans-serif; margin: 2em; color: #1f2328; background: #fff; }
h1 { font-size: 1.4em; margin: 0 0 .3em 0; }
p.facts { margin: 0 0 1.5em 0; color: #57606a; }
section { margin: 0 0 1.5em 0; break-inside: avoid; page-break-inside: avoid; }
h2 { font-size: 1.05em; margin: 0 0 .2em 0; }
p.asked { margin: 0 0 .4em 0; color: #57606a; font-size: .9em; }
table { border-collapse: collapse; }
td { padding: .1em .8em .1em 0; vertical-align: middle; }
td.answer { width: 20em; overflow-wrap: anywhere; }
td.count { width: 4em; }
td.share { width: 4em; }
td.count, td.share { text-align: right; font-variant-numeric: tabular-nums; white-space: nowrap; }
tr.rest td.answer { font-style: italic; color: #57606a; }
svg { display: block; }
@media print { body { margin: 0; } }
</style>
)";

// The svg has the same width in every row and only the rect inside it varies, so bars can be
// compared down the column. The label carries the share as text.
std::string bar(long count, long asked, const char* colour)
{
    // Adding half of asked before the integer division rounds to the nearest pixel: 1 of 7 gives
    // (300 + 3) / 7 = 43. With none asked the width is 0 and nothing is divided by zero.
    long width = asked > 0 ? (count * BAR_PIXELS + asked / 2) / asked : 0;
    if (count > 0 && width == 0) width = 1;  // a share too small to draw still shows
    std::string w = std::to_string(BAR_PIXELS), h = std::to_string(BAR_HEIGHT);
    return "<svg width=\"" + w + "\" height=\"" + h + "\" viewBox=\"0 0 " + w + " " + h +
           "\" role=\"img\" aria-label=\"" + percent_text(count, asked) + "\"><rect x=\"0\" y=\"0\" width=\"" +
           std::to_string(width) + "\" height=\"" + h + "\" fill=\"" + colour + "\"/></svg>";
}

// row_class goes straight after "<tr", so it must be empty or begin with a space. answer_html is
// inserted as it is: the caller escapes it.
void append_row(std::string& out, const char* row_class, const std::string& answer_html, long count, long asked,
                const char* colour)
{
    out += std::string("<tr") + row_class + "><td class=\"answer\">" + answer_html + "</td><td class=\"count\">" +
           std::to_string(count) + "</td><td class=\"share\">" + percent_text(count, asked) +
           "</td><td class=\"bar\">" + bar(count, asked, colour) + "</td></tr>\n";
}

void append_question(std::string& out, const QuestionTally& q, std::size_t top)
{
    std::string title = column_title(q.column);
    // Converted to UTF-8 first, then escaped: the page declares that charset, and html_escaped
    // passes other bytes through unchanged.
    out += "<section>\n<h2>" + (title.empty() ? std::string(EMPTY_QUESTION) : html_escaped(to_utf8(title))) + "</h2>\n";
    out += "<p class=\"asked\">" + std::to_string(q.asked) + " asked</p>\n<table>\n";
    for (std::size_t i = 0; i < q.answers.size() && i < top; ++i) {
        const AnswerTally& a = q.answers[i];
        // A blank answer gets italic markup, so it can be told from the same words typed by a
        // caller.
        std::string shown = a.shown.empty() ? std::string("<i>") + NO_ANSWER + "</i>" : html_escaped(to_utf8(a.shown));
        append_row(out, "", shown, a.count, q.asked, BAR_COLOUR);
    }
    // The answers past the first top share one row, left out when there are none; its share is
    // also taken of q.asked.
    Rest rest = rest_after(q, top);
    if (rest.answers > 0) {
        append_row(out, " class=\"rest\"", rest_label(rest), rest.count, q.asked, REST_BAR_COLOUR);
    }
    out += "</table>\n</section>\n";
}

std::string facts_text(const PageFacts& facts)
{
    std::string text = std::to_string(facts.records) + (facts.records == 1 ? " record" : " records") + " of " +
                       html_escaped(facts.file);
    // An empty first_date leaves out both dates.
    if (!facts.first_date.empty()) text += ", from " + facts.first_date + " to " + facts.last_date;
    return text;
}

}  // namespace

// One pass over the input, so the & of a reference just written is not escaped again. A second
// call on the result would do that: "&lt;" would become "&amp;lt;". Bytes of multi-byte UTF-8
// characters never equal these five, so they stay whole.
std::string html_escaped(std::string_view utf8)
{
    std::string out;
    out.reserve(utf8.size());
    for (char c : utf8) {
        switch (c) {
        case '&': out += "&amp;"; break;
        case '<': out += "&lt;"; break;
        case '>': out += "&gt;"; break;
        case '"': out += "&quot;"; break;
        case '\'': out += "&#39;"; break;
        default: out += c;
        }
    }
    return out;
}

std::string summary_page(const std::vector<QuestionTally>& questions, std::size_t top, const PageFacts& facts)
{
    std::string out = PAGE_HEAD;
    out += "<title>Answers: " + html_escaped(facts.file) + "</title>\n</head>\n<body>\n<h1>Answers</h1>\n";
    out += "<p class=\"facts\">" + facts_text(facts) + "</p>\n";
    for (const QuestionTally& q : questions) append_question(out, q, top);
    if (questions.empty()) out += "<p>No answers.</p>\n";
    out += "</body>\n</html>\n";
    return out;
}

}  // namespace answers
