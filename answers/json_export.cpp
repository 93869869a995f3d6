// json_export: every text escaped by RapidJSON's writer (from Debian's rapidjson-dev) into its
// string buffer, between the record's fixed keys and punctuation, which need no escaping. The
// buffer goes to the sink in pieces of about a megabyte.
#include "answers/json_export.h"

#include <charconv>

#if defined(__SSE2__) && !defined(RAPIDJSON_SSE2)
#define RAPIDJSON_SSE2  // the writer looks for the characters to escape 16 at a time
#endif
#include <rapidjson/stringbuffer.h>
#include <rapidjson/writer.h>

#include "answers/cp437_text.h"
#include "answers/date_window.h"

namespace answers {

namespace {

constexpr std::size_t SPILL_AT = 1 << 20;
constexpr std::size_t DIGITS_OF_LONG = 20;

}  // namespace

struct JsonWriter::Output {
    rapidjson::StringBuffer buffer;
    rapidjson::Writer<rapidjson::StringBuffer> writer{buffer};

    // One string value, quoted and escaped. Flattened: the writer's calls for each character
    // are made inline, which a record's short texts are most of the time spent in.
    [[gnu::flatten]] void string(std::string_view utf8)
    {
        writer.Reset(buffer);
        writer.String(utf8.data(), static_cast<rapidjson::SizeType>(utf8.size()));
    }
};

JsonWriter::JsonWriter(Sink& sink) : sink_(sink), out_(std::make_unique<Output>()) {}

JsonWriter::~JsonWriter() = default;

void JsonWriter::put(std::string_view json)
{
    char* into = out_->buffer.Push(json.size());
    std::copy(json.begin(), json.end(), into);
}

void JsonWriter::put_number(long value)
{
    char digits[DIGITS_OF_LONG];
    char* end = std::to_chars(digits, digits + sizeof digits, value).ptr;
    put({digits, static_cast<std::size_t>(end - digits)});
}

void JsonWriter::put_text(std::string_view cp437)
{
    if (plain_run(cp437) == cp437.size()) {
        out_->string(cp437);  // the same in UTF-8
        return;
    }
    scratch_.clear();
    append_utf8(scratch_, cp437);
    out_->string(scratch_);
}

const std::string& JsonWriter::asked(std::size_t k, std::string_view question)
{
    if (k >= asked_.size()) asked_.resize(k + 1);
    Asked& a = asked_[k];
    if (!a.json.empty() && a.question == question) return a.json;
    a.question = question;
    std::size_t held = out_->buffer.GetSize();
    put("{\"question\":");
    put_text(question);
    put(",\"answer\":");
    a.json.assign(out_->buffer.GetString() + held, out_->buffer.GetSize() - held);
    out_->buffer.Pop(out_->buffer.GetSize() - held);
    return a.json;
}

void JsonWriter::record(const Record& r)
{
    put(first_ ? "[\n{\"record\":" : ",\n{\"record\":");
    first_ = false;
    put_number(r.number);
    put(",\"line\":");
    put_number(r.line);
    put(",\"caller\":");
    put_text(r.caller);
    put(",\"date\":");
    if (r.when.valid) {
        char date[ISO_TEXT_LENGTH + 2] = {'"'};
        put_iso_text(date + 1, r.when)[0] = '"';
        put({date, sizeof date});
    } else {
        put("null");
    }
    put(",\"answers\":[");
    for (std::size_t k = 0; k < r.pairs.size(); ++k) {
        if (k > 0) put(",");
        put(asked(k, r.pairs[k].question));
        if (r.pairs[k].answered) put_text(r.pairs[k].answer);
        else put("null");
        put("}");
    }
    put("]}");
    if (out_->buffer.GetSize() >= SPILL_AT) {
        sink_.put({out_->buffer.GetString(), out_->buffer.GetSize()});
        out_->buffer.Clear();
    }
}

void JsonWriter::finish()
{
    put(first_ ? "[]\n" : "\n]\n");
    sink_.put({out_->buffer.GetString(), out_->buffer.GetSize()});
    out_->buffer.Clear();
}

}  // namespace answers
