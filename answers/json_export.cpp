// json_export: each record made and dumped on its own, so memory holds one at a time.
#include "answers/json_export.h"

#include <nlohmann/json.hpp>

#include "answers/cp437_text.h"

namespace answers {

namespace {

using Json = nlohmann::ordered_json;

Json record_json(const Reading& reading, const Record& r)
{
    Json pairs = Json::array();
    for (const QA& qa : reading.pairs_of(r)) {
        Json pair = Json::object();
        pair["question"] = to_utf8(qa.question);
        pair["answer"] = qa.answered ? Json(to_utf8(qa.answer)) : Json(nullptr);
        pairs.push_back(std::move(pair));
    }
    Json record = Json::object();
    record["record"] = r.number;
    record["line"] = r.line;
    record["caller"] = to_utf8(r.caller);
    record["date"] = r.when.valid ? Json(iso_text(r.when)) : Json(nullptr);
    record["answers"] = std::move(pairs);
    return record;
}

}  // namespace

void write_json(Sink& sink, const Reading& reading, std::span<const Record* const> records)
{
    std::string& out = sink.text();
    out += "[";
    bool first = true;
    for (const Record* r : records) {
        out += first ? "\n" : ",\n";
        first = false;
        out += record_json(reading, *r).dump();
        sink.spill();
    }
    out += first ? "]\n" : "\n]\n";
}

}  // namespace answers
