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
#pragma once

#include <nlohmann/json.hpp>

#include "answers/answers_reader.h"
#include "answers/text_sink.h"

namespace answers {

using Json = nlohmann::ordered_json;

class JsonWriter {
public:
    explicit JsonWriter(Sink& sink);

    void record(const Record& r);
    // Closes the array.
    void finish();

private:
    Sink& sink_;
    Json record_;  // the keys in the order written
    bool first_ = true;
};

}  // namespace answers
