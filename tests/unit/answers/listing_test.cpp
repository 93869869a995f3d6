// list's line for each record: the number right-aligned, the caller (or "(no name)") in UTF-8
// and padded by CP437 characters, the date (or "(no date)" as wide), the questions and the
// answers that are not blank.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "answer_records.h"
#include "answers/answers_reader.h"
#include "answers/listing.h"

namespace {

using answers_test::record;
using answers_test::SEP;

std::vector<std::string> list_lines(const std::string& text)
{
    struct Lines : answers::RecordVisitor {
        void record(const answers::Record& r) override
        {
            std::string line;
            answers::append_list_line(line, r);
            lines.push_back(line);
        }
        void note(const answers::Note&) override {}
        std::vector<std::string> lines;
    } visitor;
    answers::read_answers(text, {}, visitor);
    return visitor.lines;
}

TEST(Listing, OneLineARecord)
{
    std::string file = record(", 01-02-91 (10:00)", {{"q", "a"}}) + SEP + "From: NO DATE HERE\r\nQ: q\r\nA:  \r\n" +
                       record("A VERY LONG NAME INDEED THAT GOES PAST THIRTY, 12-31-99 (23:59)",
                              {{"q", "x"}, {"r", ""}}) +
                       record("J\x82R\x93ME, 06-15-89 (09:30)", {{"q", "y"}});
    EXPECT_EQ(list_lines(file),
              (std::vector<std::string>{
                  "     1  (no name)                       1991-01-02 10:00  1 question, 1 answered\n",
                  "     2  NO DATE HERE                    (no date)         1 question, 0 answered\n",
                  "     3  A VERY LONG NAME INDEED THAT GOES PAST THIRTY  1999-12-31 23:59  2 questions, 1 answered\n",
                  "     4  JéRôME                          1989-06-15 09:30  1 question, 1 answered\n",
              }));

    answers::Record wide;  // a number wider than its column pushes the line along
    wide.number = 1234567;
    wide.caller = "X";
    std::string line;
    answers::append_list_line(line, wide);
    EXPECT_EQ(line, "1234567  X                               (no date)         0 questions, 0 answered\n");
}

}  // namespace
