// CSV fields as RFC 4180 quotes them and as a spreadsheet must not run them; the columns of
// records from two script versions; the JSON of such records; the summary's tallies and its
// page, whose texts come from callers and are escaped.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include <rapidjson/stringbuffer.h>
#include <rapidjson/writer.h>

#include "answer_records.h"
#include "answers/answers_reader.h"
#include "answers/cp437_text.h"
#include "answers/csv_export.h"
#include "answers/json_export.h"
#include "answers/summary.h"
#include "answers/summary_html.h"

namespace {

using answers_test::record;
using answers_test::SEP;

// Hands every record of the text to `take`.
template <typename Take>
void each_record(const std::string& text, Take take)
{
    struct Visitor : answers::RecordVisitor {
        explicit Visitor(Take& t) : take(t) {}
        void record(const answers::Record& r) override { take(r); }
        void note(const answers::Note&) override {}
        Take& take;
    } visitor(take);
    answers::read_answers(text, {}, visitor);
}

// The CSV of every record of the text.
std::string csv_of(const std::string& text, bool raw = false)
{
    answers::Sink sink;
    answers::CsvWriter csv(sink, raw);
    each_record(text, [&csv](const answers::Record& r) { csv.row(r); });
    csv.finish();
    return sink.text();
}

std::string json_of(const std::string& text)
{
    answers::Sink sink;
    answers::JsonWriter json(sink);
    each_record(text, [&json](const answers::Record& r) { json.record(r); });
    json.finish();
    return sink.text();
}

TEST(CsvExport, Fields)
{
    struct Case {
        const char* field;
        bool raw;
        const char* csv;
    } cases[] = {
        {"plain", false, "plain"},
        {"a, b", false, "\"a, b\""},
        {"say \"hi\"", false, "\"say \"\"hi\"\"\""},
        {" padded ", false, "\" padded \""},
        {"", false, ""},
        {"=HYPERLINK(\"x\")", false, "\"'=HYPERLINK(\"\"x\"\")\""},
        {"+1 555 1234", false, "\"'+1 555 1234\""},
        {"-5", false, "\"'-5\""},
        {"@SUM(A1)", false, "\"'@SUM(A1)\""},
        {"-", false, "-"},  // a lone dash is no formula
        {"=1+1", true, "=1+1"},
        {"555-1234", false, "555-1234"},
        // Long fields are looked through 16 characters at a time.
        {"more doors and games, please", false, "\"more doors and games, please\""},
        {"a board called \"The Dungeon\"", false, "\"a board called \"\"The Dungeon\"\"\""},
        {"the first sixteen then\r", false, "\"the first sixteen then\r\""},
        {"nothing to quote in this long one", false, "nothing to quote in this long one"},
    };
    for (const Case& c : cases) {
        std::string out;
        answers::append_csv_field(out, c.field, c.raw);
        EXPECT_EQ(out, c.csv) << c.field;
    }
}

TEST(CsvExport, AnOlderScriptsQuestionsHaveTheirOwnColumns)
{
    std::string file = record("OLD, 01-01-90 (10:00)", {{"Name?", "a"}, {"Modem?", "2400"}, {"", "x"}, {"", "y"}}) +
                       record("NEW, 01-01-91 (10:00)", {{"Name?", "b"}, {"Board?", "yes"}});
    EXPECT_EQ(csv_of(file), "record,caller,date,Name?,Modem?,,\" (2)\",Board?\r\n"
                            "1,OLD,1990-01-01T10:00,a,2400,x,y,\r\n"
                            "2,NEW,1991-01-01T10:00,b,,,,yes\r\n");
}

// The rows are made as the records come, each as wide as the columns known then: the rows
// before a later question's column get its empty field when they are written.
TEST(CsvExport, RowsMadeBeforeALaterQuestionGetItsEmptyField)
{
    std::string file = record("A, 01-01-90 (10:00)", {{"Name?", "a"}, {"Modem?", "2400"}}) +
                       record("B, 01-01-91 (10:00)", {{"Name?", "b"}, {"Board?", "yes"}}) +
                       record("C, 01-01-92 (10:00)", {{"Name?", "c"}, {"Modem?", "9600"}}) +
                       record("D, 01-01-93 (10:00)", {{"Name?", "d"}, {"Year?", "1991"}}) +
                       record("E, 01-01-94 (10:00)", {{"Name?", "e"}, {"Year?", "1992"}});
    EXPECT_EQ(csv_of(file), "record,caller,date,Name?,Modem?,Board?,Year?\r\n"
                            "1,A,1990-01-01T10:00,a,2400,,\r\n"
                            "2,B,1991-01-01T10:00,b,,yes,\r\n"
                            "3,C,1992-01-01T10:00,c,9600,,\r\n"
                            "4,D,1993-01-01T10:00,d,,,1991\r\n"
                            "5,E,1994-01-01T10:00,e,,,1992\r\n");
    EXPECT_EQ(csv_of(""), "record,caller,date\r\n");
}

// Most fields go in as they stand, without the full look for quoting and converting: each
// kind of text, short and long, comes out of a row as the full way writes it.
TEST(CsvExport, FieldsAsTheyStandAsTheFullWayWritesThem)
{
    const std::string x16(16, 'x');
    const std::string answers[] = {"",
                                   "Y",
                                   "a,b",
                                   "say \"hi\"",
                                   " pad",
                                   "pad ",
                                   "=1+1",
                                   "-",
                                   "-5",
                                   "@",
                                   "J\x82r\x93me",
                                   "\xB3",
                                   "\x7f",
                                   std::string(15, 'y'),
                                   x16,
                                   x16 + "y",
                                   x16 + ",",
                                   x16 + "\x82",
                                   " " + x16,
                                   x16 + "\"",
                                   "+" + x16,
                                   x16 + "\x1f" + x16};
    for (bool raw : {false, true}) {
        for (const std::string& answer : answers) {
            std::string field;
            answers::append_csv_field(field, answers::to_utf8(answer), raw);
            std::string csv = csv_of(record("A, 01-01-91 (10:00)", {{"q", answer}}), raw);
            EXPECT_EQ(csv.substr(csv.find('\n') + 1), "1,A,1991-01-01T10:00," + field + "\r\n")
                << answer << (raw ? " (raw)" : "");
        }
    }
}

// The texts escaped by the library and the record's keys written around them; a question's
// opening kept for the records after it, so records of two scripts in turn, a text that needs
// escaping or converting, a record without its date and a question without its answer.
TEST(JsonExport, RecordsOfTwoScriptsInTurn)
{
    std::string file = record("A, 01-01-91 (10:00)", {{"Say \"hi\"?", "a\\b"}, {"Box?", "\xC9\xCD\xBB"}}) +
                       record("B, 01-02-91 (10:00)", {{"Name?", "b"}}) +
                       record("C, 01-03-91 (10:00)", {{"Say \"hi\"?", "c"}, {"Box?", "x"}}) + SEP +
                       "From: J\x82R\x93ME\r\nQ: q\r\nQ: Say \"hi\"?\r\nA: 2\r\n";
    EXPECT_EQ(json_of(file),
              R"([
{"record":1,"line":1,"caller":"A","date":"1991-01-01T10:00","answers":[{"question":"Say \"hi\"?","answer":"a\\b"},{"question":"Box?","answer":"╔═╗"}]},
{"record":2,"line":7,"caller":"B","date":"1991-01-02T10:00","answers":[{"question":"Name?","answer":"b"}]},
{"record":3,"line":11,"caller":"C","date":"1991-01-03T10:00","answers":[{"question":"Say \"hi\"?","answer":"c"},{"question":"Box?","answer":"x"}]},
{"record":4,"line":17,"caller":"JéRôME","date":null,"answers":[{"question":"q","answer":null},{"question":"Say \"hi\"?","answer":"2"}]}
]
)");
    EXPECT_EQ(json_of(""), "[]\n");
}

// Texts that need nothing escaped or converted skip the library: every byte a line can hold,
// in a short text and in a long one (looked through 16 at a time), comes out as the library
// writes its UTF-8 form, in the question, the answer and the caller.
TEST(JsonExport, EveryByteAsTheLibraryWritesIt)
{
    auto library = [](const std::string& cp437) {
        rapidjson::StringBuffer out;
        rapidjson::Writer<rapidjson::StringBuffer> writer(out);
        std::string utf8 = answers::to_utf8(cp437);
        writer.String(utf8.data(), static_cast<rapidjson::SizeType>(utf8.size()));
        return std::string(out.GetString(), out.GetSize());
    };
    const std::string plain(20, 'a');
    for (int c = 0; c < 256; ++c) {
        if (c == '\r' || c == '\n') continue;
        const char byte = static_cast<char>(c);
        std::string early = plain, late = plain;
        early[3] = late[17] = byte;
        for (const std::string& text : {std::string(1, byte), "x" + std::string(1, byte), early, late}) {
            std::string json = json_of(record("N" + text + ", 01-01-91 (10:00)", {{text, text}}));
            std::string want = library(text);
            EXPECT_EQ(json, "[\n{\"record\":1,\"line\":1,\"caller\":" + library("N" + text) +
                                ",\"date\":\"1991-01-01T10:00\",\"answers\":[{\"question\":" + want +
                                ",\"answer\":" + want + "}]}\n]\n")
                << "byte " << c;
        }
    }
}

TEST(Summary, AnswersCountedAsOneWhateverTheirCaseAndBlanks)
{
    std::string file = record("A, 01-01-91 (10:00)", {{"Modem?", "Yes"}, {"Year?", "1989"}}) +
                       record("B, 01-01-91 (10:00)", {{"Modem?", " yes "}, {"Year?", ""}}) +
                       record("C, 01-01-91 (10:00)", {{"Modem?", "NO"}, {"Year?", "1990"}}) +
                       record("D, 01-01-91 (10:00)", {{"Modem?", "YES"}, {"Year?", "1991"}});
    answers::Tally tally;
    each_record(file, [&tally](const answers::Record& r) { tally.take(r); });
    std::vector<answers::QuestionTally> q = tally.result();
    ASSERT_EQ(q.size(), 2u);
    EXPECT_EQ(q[0].column.question, "Modem?");
    EXPECT_EQ(q[0].asked, 4);
    ASSERT_EQ(q[0].answers.size(), 2u);
    EXPECT_EQ(q[0].answers[0].shown, "Yes");  // the first spelling seen
    EXPECT_EQ(q[0].answers[0].count, 3);
    EXPECT_EQ(q[0].answers[1].shown, "NO");

    std::string text;
    answers::append_summary_text(text, q, 2);
    EXPECT_EQ(text, "Q: Modem?\n"
                    "   4 asked\n"
                    "      Yes       3   75.0%  #######################\n"
                    "      NO        1   25.0%  ########\n"
                    "\n"
                    "Q: Year?\n"
                    "   4 asked\n"
                    "      1989                    1   25.0%  ########\n"
                    "      (no answer)             1   25.0%  ########\n"
                    "      (2 other answers)       2   50.0%  ###############\n"
                    "\n");
}

TEST(SummaryPage, SelfContainedAndEscaped)
{
    std::string file = record("A, 01-01-91 (10:00)", {{"<b>Board</b>?", "<script>alert(1)</script>"},
                                                      {"Why?", "\x81"
                                                               "ber & \"more\""}});
    answers::Tally tally;
    each_record(file, [&tally](const answers::Record& r) { tally.take(r); });
    answers::PageFacts facts{"C:/QUIZ/<ANSWERS>.TXT", 1, "1991-01-01", "1991-01-01"};
    std::string page = answers::summary_page(tally.result(), answers::DEFAULT_TOP, facts);
    EXPECT_EQ(page.find("<script"), std::string::npos);
    EXPECT_NE(page.find("&lt;script&gt;alert(1)&lt;/script&gt;"), std::string::npos);
    EXPECT_NE(page.find("&lt;b&gt;Board&lt;/b&gt;?"), std::string::npos);
    EXPECT_NE(page.find("über &amp; &quot;more&quot;"), std::string::npos);
    EXPECT_NE(page.find("&lt;ANSWERS&gt;"), std::string::npos);
    // Nothing fetched from elsewhere.
    for (const char* outside : {"http:", "https:", "src=", "@import", "url("})
        EXPECT_EQ(page.find(outside), std::string::npos) << outside;
}

}  // namespace
