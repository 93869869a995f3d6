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

#include <span>

#include "answers/answers_reader.h"
#include "answers/text_sink.h"

namespace answers {

void write_json(Sink& sink, const Reading& reading, std::span<const Record* const> records);

}  // namespace answers
