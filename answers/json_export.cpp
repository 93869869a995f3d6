// json_export: one record's JSON value, made once and filled again for every record (its
// strings keep their room), then dumped by the library.
#include "answers/json_export.h"

#include "answers/cp437_text.h"

namespace answers {

namespace {

// A string value made to hold the UTF-8 form of CP437 text.
void set_text(Json& value, std::string_view cp437)
{
    if (!value.is_string()) value = std::string();
    std::string& text = value.get_ref<std::string&>();
    text.clear();
    append_utf8(text, cp437);
}

void set_date(Json& value, const Stamp& when)
{
    if (!when.valid) {
        value = nullptr;
        return;
    }
    if (!value.is_string()) value = std::string();
    std::string& text = value.get_ref<std::string&>();
    text.clear();
    append_iso_text(text, when);
}

void set_pairs(Json& value, std::span<const QA> pairs)
{
    Json::array_t& array = value.get_ref<Json::array_t&>();
    if (array.size() > pairs.size()) array.resize(pairs.size());
    while (array.size() < pairs.size()) array.push_back(Json{{"question", nullptr}, {"answer", nullptr}});
    for (std::size_t k = 0; k < pairs.size(); ++k) {
        set_text(array[k]["question"], pairs[k].question);
        if (pairs[k].answered) set_text(array[k]["answer"], pairs[k].answer);
        else array[k]["answer"] = nullptr;
    }
}

}  // namespace

JsonWriter::JsonWriter(Sink& sink) : sink_(sink)
{
    record_ = Json{{"record", 0}, {"line", 0}, {"caller", ""}, {"date", nullptr}, {"answers", Json::array()}};
}

void JsonWriter::record(const Record& r)
{
    record_["record"] = r.number;
    record_["line"] = r.line;
    set_text(record_["caller"], r.caller);
    set_date(record_["date"], r.when);
    set_pairs(record_["answers"], r.pairs);
    std::string& out = sink_.text();
    out += first_ ? "[\n" : ",\n";
    first_ = false;
    out += record_.dump();
    sink_.spill();
}

void JsonWriter::finish() { sink_.text() += first_ ? "[]\n" : "\n]\n"; }

}  // namespace answers
