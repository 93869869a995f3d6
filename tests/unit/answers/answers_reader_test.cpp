// The answers file's records as the door writes them, and every way a file can fail to be
// one: torn and glued records, text outside records, a record still being appended, an older
// script's longer record. The same bytes give the same records however the source hands them
// over, and a reading resumed where an earlier one stopped gives only what came after.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "answer_records.h"
#include "answers/answers_reader.h"

namespace {

using answers::Note;
using answers::ReadEnd;
using answers::ReadOptions;
using answers::Record;

using answers_test::record;
using answers_test::SEP;

// One record in the form the tests compare. Its strings are copies that the struct owns, so they
// can still be checked after read_answers has returned.
struct Seen {
    long number = 0, line = 0;
    std::string caller, when;
    std::vector<std::string> pairs;  // "question=answer", "question=" + "(none)" when unanswered
    std::string text;
};

// Turns the reader's callbacks into two lists, each in the order the calls came, so that a test
// can compare a whole reading at once. Nothing empties the lists, so each reading needs a fresh
// Collect.
class Collect : public answers::RecordVisitor {
public:
    void record(const Record& r) override
    {
        // A record whose date is missing or not real gets an empty `when`, since iso_text is
        // called only on a valid one.
        Seen s{r.number,           r.line, std::string(r.caller), r.when.valid ? answers::iso_text(r.when) : "", {},
               std::string(r.text)};
        // An unanswered question becomes "q=(none)" and an empty answer "q=", which keeps the two
        // apart in a comparison.
        for (const auto& qa : r.pairs)
            s.pairs.push_back(std::string(qa.question) + "=" + (qa.answered ? std::string(qa.answer) : "(none)"));
        records.push_back(s);
    }
    // The line number goes in front, so an expected "3: record 1: ..." checks where the trouble
    // was found as well as its wording.
    void note(const Note& n) override { notes.push_back(std::to_string(n.line) + ": " + n.text); }

    std::vector<Seen> records;
    std::vector<std::string> notes;
};

// Hands the whole text over in one call and returns where the reading ended. Tests that resume, or
// that set the script's length, pass their own options.
ReadEnd read(const std::string& data, Collect& c, ReadOptions options = {})
{
    return answers::read_answers(data, options, c);
}

// The record numbers alone, in the order delivered: enough to show which records came through and
// that none was skipped or counted twice.
std::vector<long> numbers(const Collect& c)
{
    std::vector<long> n;
    for (const Seen& s : c.records) n.push_back(s.number);
    return n;
}

TEST(AnswersReader, RecordsAsTheDoorWritesThem)
{
    std::string file = record("JOHN SMITH, 04-01-91 (14:07)", {{"What is your phone number?", "555-1234"},
                                                               {"How did you hear about us?", "a friend"}}) +
                       record("J\x82R\x93ME, 12-31-25 (23:59)", {{"", ""}, {"Box \xC9\xCD\xBB", "\xB3 ok"}});
    Collect c;
    ReadEnd end = read(file, c);
    ASSERT_EQ(c.records.size(), 2u);
    EXPECT_TRUE(c.notes.empty()) << c.notes.front();
    EXPECT_EQ(c.records[0].caller, "JOHN SMITH");
    EXPECT_EQ(c.records[0].when, "1991-04-01T14:07");
    EXPECT_EQ(c.records[0].pairs,
              (std::vector<std::string>{"What is your phone number?=555-1234", "How did you hear about us?=a friend"}));
    EXPECT_EQ(c.records[1].number, 2);
    EXPECT_EQ(c.records[1].line, 7);
    EXPECT_EQ(c.records[1].caller, "J\x82R\x93ME");  // CP437 as written
    EXPECT_EQ(c.records[1].when, "2025-12-31T23:59");
    // The pair of empty strings is written as "Q: " and "A: " and must come back as "=", an
    // answered question with both sides empty, not as "=(none)".
    EXPECT_EQ(c.records[1].pairs, (std::vector<std::string>{"=", "Box \xC9\xCD\xBB=\xB3 ok"}));
    // The search starts at 1 to pass over the separator at offset 0, so it finds the second
    // record's. The record's text must run from its asterisks to the end of the file.
    EXPECT_EQ(c.records[1].text, file.substr(file.find(SEP, 1)));
    EXPECT_TRUE(end.found_separator);
    EXPECT_EQ(end.resume.offset, file.size());
    EXPECT_EQ(end.resume.line, 13);
    EXPECT_EQ(end.resume.records, 2);
}

TEST(AnswersReader, LineEndsAndEndOfFileMarks)
{
    std::string crlf = record("A, 01-01-90 (10:00)", {{"q", "a"}});
    std::string lf = crlf;
    lf.erase(std::remove(lf.begin(), lf.end(), '\r'), lf.end());
    std::string trimmed = crlf;  // an editor that drops trailing blanks leaves "A:" for "A: "
    trimmed.replace(trimmed.find("A: a"), 4, "A:");
    struct Case {
        const char* what;
        std::string file;
        std::string pair;
    } cases[] = {
        {"CR LF", crlf, "q=a"},
        {"LF alone", lf, "q=a"},
        {"a Ctrl-Z after the last line", crlf + "\x1a", "q=a"},
        {"a line of Ctrl-Z", crlf + "\x1a\r\n", "q=a"},
        {"A: without its blank", trimmed, "q="},
    };
    // Every form must give one record and no note. A Ctrl-Z, bare or on a line of its own,
    // therefore counts neither as part of the record nor as stray text.
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        Collect c;
        read(k.file, c);
        ASSERT_EQ(c.records.size(), 1u);
        EXPECT_EQ(c.records[0].pairs, std::vector<std::string>{k.pair});
        EXPECT_TRUE(c.notes.empty()) << c.notes.front();
    }
}

TEST(AnswersReader, WhatDoesNotFitIsNotedWithItsLineAndTheRestIsRead)
{
    // A whole record closes every case, so each one also proves that the reader finds its place
    // again after the damage.
    std::string good = record("B, 02-02-92 (12:00)", {{"q", "a"}});
    struct Case {
        const char* what;
        std::string file;
        std::vector<long> records;
        std::vector<std::string> notes;
    } cases[] = {
        {"text before the first record",
         "hello\r\nthere\r\n" + good,
         {1},
         {"1: not part of a record (no line of 62 asterisks before it)"}},
        {"a question without its answer, mid-file",
         SEP + "From: A, 01-01-91 (10:00)\r\nQ: one\r\nQ: two\r\nA: 2\r\n" + good,
         {1, 2},
         {"3: record 1: the question has no answer after it"}},
        {"no From: line", SEP + "Q: q\r\nA: a\r\n" + good, {1, 2}, {"2: record 1 has no From: line"}},
        {"a From: line without its date",
         SEP + "From: JOHN\r\nQ: q\r\nA: a\r\n" + good,
         {1, 2},
         {"2: record 1: the From: line has no date and time"}},
        {"a date that is no date",
         SEP + "From: J, 02-30-91 (10:00)\r\nQ: q\r\nA: a\r\n" + good,
         {1, 2},
         {"2: record 1: the From: line's date and time are not a real date and time"}},
        {"a line that is neither",
         SEP + "From: J, 01-01-91 (10:00)\r\nQ: q\r\nhello\r\nA: a\r\nmore\r\n" + good,
         {1, 2},
         {"4: record 1: a line that is neither a question (Q:) nor an answer (A:)"}},
        {"an answer without a question",
         SEP + "From: J, 01-01-91 (10:00)\r\nA: a\r\n" + good,
         {1, 2},
         {"3: record 1: an answer with no question before it"}},
        {"asterisks alone", SEP + good, {1, 2}, {"1: record 1 has nothing after its line of asterisks"}},
        // A record cut mid-line by a crash, the next one appended onto its last line.
        {"a torn record glued to the next",
         SEP + "From: J, 01-01-91 (10:00)\r\nQ: Do you run a bo" + good,
         {1, 2},
         {"3: record 1 was cut short: the next record begins on the same line",
          "3: record 1: the question has no answer after it (cut short?)"}},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        Collect c;
        read(k.file, c);
        // A damaged record is still delivered and keeps its number, so the good one after it is
        // number 2. Stray text before the first separator is no record, so there the good one
        // stays number 1.
        EXPECT_EQ(numbers(c), k.records);
        EXPECT_EQ(c.notes, k.notes);
        ASSERT_FALSE(c.records.empty());
        EXPECT_EQ(c.records.back().caller, "B");
        EXPECT_EQ(c.records.back().pairs, std::vector<std::string>{"q=a"});
    }
}

TEST(AnswersReader, AnswerLinesThatLookLikeAsterisksStayAnswers)
{
    // 62 asterisks after "A: " are an answer; only a From: line after them makes them a glued record.
    std::string stars(62, '*');
    // The line after the asterisks is "Q: r", not a From: line, so the record goes on and keeps
    // both its pairs.
    std::string file = SEP + "From: J, 01-01-91 (10:00)\r\nQ: q\r\nA: " + stars + "\r\nQ: r\r\nA: x\r\n";
    Collect c;
    read(file, c);
    ASSERT_EQ(c.records.size(), 1u);
    EXPECT_EQ(c.records[0].pairs, (std::vector<std::string>{"q=" + stars, "r=x"}));
    EXPECT_TRUE(c.notes.empty());
}

TEST(AnswersReader, TheLastRecordIsTakenOnlyWhenWhole)
{
    std::string first = record("A, 01-01-91 (10:00)", {{"q", "a"}});
    struct Case {
        const char* what;
        std::string last;
    } cases[] = {
        {"cut inside a line", SEP + "From: B, 01-01-91 (10:00)\r\nQ: q\r\nA: hal"},
        {"a question still without its answer", SEP + "From: B, 01-01-91 (10:00)\r\nQ: q\r\n"},
        {"only its From: line", SEP + "From: B, 01-01-91 (10:00)\r\n"},
        {"only its asterisks", SEP},
        {"half its asterisks", std::string(30, '*')},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        Collect c;
        ReadEnd end = read(first + k.last, c);
        EXPECT_EQ(numbers(c), std::vector<long>{1});
        // The resume point stays at the end of the last whole record, so a later reading meets the
        // unfinished one again from its asterisks.
        EXPECT_EQ(end.resume.offset, first.size());
        EXPECT_EQ(end.resume.line, 5);
        EXPECT_EQ(end.resume.records, 1);
        // Begun asterisks are the next record's start, not a part of this one.
        std::vector<std::string> notes;
        // Only the case of 30 bare asterisks fails this test and expects no note. A full separator
        // with its CR LF is already 64 bytes.
        if (k.last.size() > 30)
            notes = {"5: the last record is not whole (still being written, or cut short): left out"};
        EXPECT_EQ(c.notes, notes);
    }
}

TEST(AnswersReader, AResumedReadingTakesWhatCameAfter)
{
    std::string first = record("A, 01-01-91 (10:00)", {{"q", "a"}});
    std::string second = record("B, 01-02-91 (10:00)", {{"q", "b"}});
    std::string half = SEP + "From: C, 01-03-91 (10:00)\r\nQ: q\r\n";
    Collect before;
    ReadEnd end = read(first + half, before);
    ASSERT_EQ(end.resume.offset, first.size());

    // The half record is finished, and another is appended.
    std::string now = first + half + "A: c\r\n" + second;
    Collect after;
    ReadOptions options;
    options.start = end.resume;
    read(now, after, options);
    ASSERT_EQ(numbers(after), (std::vector<long>{2, 3}));
    EXPECT_EQ(after.records[0].line, 5);
    EXPECT_EQ(after.records[0].caller, "C");
    EXPECT_EQ(after.records[1].caller, "B");
    EXPECT_TRUE(after.notes.empty());
}

TEST(AnswersReader, RecordsLongerThanTheScriptAreNoted)
{
    std::string file = record("OLD, 01-01-90 (10:00)", {{"a", "1"}, {"b", "2"}, {"c", "3"}}) +
                       record("NEW, 01-01-91 (10:00)", {{"a", "1"}});
    Collect c;
    ReadOptions options;
    // Three questions exceed the limit of 2 and bring a note, while the record with one question
    // brings none. Both are still delivered: the limit only warns.
    options.script_questions = 2;
    read(file, c, options);
    EXPECT_EQ(numbers(c), (std::vector<long>{1, 2}));
    EXPECT_EQ(c.notes,
              std::vector<std::string>{"1: record 1 holds 3 questions, the script only 2 (an older script's record?)"});
}

// The buffer holds a record across refills: a source that hands over a byte at a time, and
// one record larger than the buffer, read as the whole text in one piece reads.
TEST(AnswersReader, TheSameRecordsWhateverPiecesTheBytesComeIn)
{
    std::string big_answer(3 << 20, 'x');
    std::string torn = SEP + "From: T, 01-01-91 (10:00)\r\nQ: cut" + record("G, 01-01-91 (10:00)", {{"q", "glued"}});
    // Stray text, A, the torn T with G glued on, BIG and Z make five records; the unfinished one
    // at the end is left out.
    std::string file = "junk\r\n" + record("A, 01-01-91 (10:00)", {{"q", "a"}}) + torn +
                       record("BIG, 01-01-91 (10:00)", {{"q", big_answer}}) +
                       record("Z, 01-01-91 (10:00)", {{"q", "z"}}) + SEP + "From: half";
    Collect whole;
    ReadEnd whole_end = read(file, whole);
    ASSERT_EQ(numbers(whole), (std::vector<long>{1, 2, 3, 4, 5}));

    // At 61 bytes a piece is one short of the 62 asterisks, so no separator ever arrives whole.
    for (std::size_t piece : {std::size_t{1}, std::size_t{61}, std::size_t{4096}}) {
        SCOPED_TRACE(piece);
        std::size_t at = 0;
        answers::ByteSource source = [&](char* into, std::size_t size) {
            // A byte at a time is slow over 3 MB: only the big answer comes in large pieces.
            std::size_t step = piece == 1 && at > 400 && at < file.size() - 400 ? std::size_t{1} << 16 : piece;
            // The smallest of the room offered, the step and what is left; at the end of the file
            // this is 0, which tells the reader there is no more. With single bytes, the junk, A,
            // T and G all lie within the first 400 bytes and so still come one at a time.
            std::size_t n = std::min({size, step, file.size() - at});
            std::memcpy(into, file.data() + at, n);
            at += n;
            return n;
        };
        Collect pieces;
        ReadEnd end = answers::read_answers(source, ReadOptions{}, pieces);
        // This must stop the test on a mismatch, as the loop below indexes both lists by the same
        // count.
        ASSERT_EQ(pieces.records.size(), whole.records.size());
        for (std::size_t i = 0; i < whole.records.size(); ++i) {
            EXPECT_EQ(pieces.records[i].pairs, whole.records[i].pairs);
            EXPECT_EQ(pieces.records[i].text, whole.records[i].text);
            EXPECT_EQ(pieces.records[i].line, whole.records[i].line);
        }
        EXPECT_EQ(pieces.notes, whole.notes);
        EXPECT_EQ(end.resume.offset, whole_end.resume.offset);
    }
}

}  // namespace
