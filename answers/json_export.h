// json_export: the records as a JSON array in UTF-8, one record a line:
//
//   [
//   {"record":1,"line":1,"caller":"JOHN SMITH","date":"1991-04-01T14:07","answers":[
//     {"question":"What is your phone number?","answer":"555-1234"}, ...]},
//   ...
//   ]
//
// "date" is ISO 8601 (local time, as the door's clock gave it), null when the record's From:
// line has none; the answers are in the record's order. A question left without its answer
// by a torn record has "answer": null.
//
// The records of a large file are made in parts by writers of their own (one a chunk, see
// chunked_reader.h), each record after a comma, and joined in order by the array's writer.
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "answers/answers_reader.h"
#include "answers/text_sink.h"

namespace answers {

class JsonWriter {
public:
    explicit JsonWriter(Sink& sink);
    // A part's writer: the records only, each after a comma, held for join().
    JsonWriter();
    ~JsonWriter();
    JsonWriter(const JsonWriter&) = delete;
    JsonWriter& operator=(const JsonWriter&) = delete;

    void record(const Record& r);
    // The records a part's writer made, after those before them.
    void join(std::string_view part);
    // Closes the array and hands the rest to the sink.
    void finish();
    // A part's records, and their end.
    std::string_view held() const;
    void clear_held();

private:
    struct Output;  // the JSON library's writer and the buffer it writes into

    // The opening of a question's pair, up to its answer, as the library wrote it: the
    // questions of one script come again in every record, and are escaped once.
    struct Asked {
        std::string question;  // CP437
        std::string json;      // {"question":"...","answer":
    };

    void put(std::string_view json);
    void put_number(long value);
    void put_text(std::string_view cp437);
    const std::string& asked(std::size_t k, std::string_view question);

    Sink* sink_;  // none for a part
    std::unique_ptr<Output> out_;
    std::vector<Asked> asked_;  // by the question's place in the record
    std::string scratch_;       // the UTF-8 form of the text at hand
    bool first_;                // no record yet: the next opens the array
};

}  // namespace answers
