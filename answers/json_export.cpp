// json_export: every text of the file that needs escaping or converting escaped by
// RapidJSON's writer (from Debian's rapidjson-dev) into a buffer of ours, between the record's
// fixed keys and punctuation, its numbers and its date, which need no escaping; a text of
// plain ASCII without a quote or a backslash, most of any file, goes in between its quotes as
// it stands, as the library would write it. The buffer goes to the sink in pieces of
// about a megabyte.
#include "answers/json_export.h"

#include <algorithm>
#include <charconv>
#include <cstring>

#include <rapidjson/writer.h>

#include "answers/cp437_text.h"
#include "answers/date_window.h"

namespace answers {

namespace {

// An output stream for the library's writer: a buffer that is made large enough before a
// text is put in it, so that each character goes in without a check. (The library's own
// string buffer does arithmetic on a null pointer on its first write.)
class JsonBuffer {
public:
    using Ch = char;

    void Put(char c)
    {
        reserve(1);
        put_unsafe(c);
    }
    void Flush() {}

    void reserve(std::size_t n)
    {
        if (size_ + n > capacity_) grow(n);
    }
    void put_unsafe(char c) { bytes_[size_++] = c; }
    void put(std::string_view text)
    {
        reserve(text.size());
        std::memcpy(bytes_.get() + size_, text.data(), text.size());
        size_ += text.size();
    }
    // A string that needs no escaping, in its quotes, as the library's writer puts one.
    void put_quoted(std::string_view text)
    {
        reserve(text.size() + 2);
        put_unsafe('"');
        if (!text.empty())
            std::memcpy(bytes_.get() + size_, text.data(), text.size());  // an empty view may have no data
        size_ += text.size();
        put_unsafe('"');
    }
    std::string_view text() const { return {bytes_.get(), size_}; }
    std::size_t size() const { return size_; }
    void cut(std::size_t size) { size_ = size; }

private:
    void grow(std::size_t n)
    {
        std::size_t capacity = std::max({SPILL_AT, 2 * capacity_, size_ + n});
        std::unique_ptr<char[]> bigger(new char[capacity]);
        if (size_ > 0) std::memcpy(bigger.get(), bytes_.get(), size_);
        bytes_ = std::move(bigger);
        capacity_ = capacity;
    }

    std::unique_ptr<char[]> bytes_;
    std::size_t size_ = 0, capacity_ = 0;
};

// Found by the writer through the buffer's type, before its own forms for any stream.
void PutReserve(JsonBuffer& buffer, std::size_t n) { buffer.reserve(n); }
void PutUnsafe(JsonBuffer& buffer, char c) { buffer.put_unsafe(c); }

}  // namespace

struct JsonWriter::Output {
    JsonBuffer buffer;
    rapidjson::Writer<JsonBuffer> writer{buffer};

    // One string value, quoted and escaped. Flattened: the writer's calls for each character
    // are made inline, which a record's short texts are most of the time spent in.
    [[gnu::flatten]] void string(std::string_view utf8)
    {
        writer.Reset(buffer);
        writer.String(utf8.data(), static_cast<rapidjson::SizeType>(utf8.size()));
    }
};

JsonWriter::JsonWriter(Sink& sink) : sink_(&sink), out_(std::make_unique<Output>()), first_(true) {}

JsonWriter::JsonWriter() : sink_(nullptr), out_(std::make_unique<Output>()), first_(false) {}

JsonWriter::~JsonWriter() = default;

void JsonWriter::put(std::string_view json) { out_->buffer.put(json); }

void JsonWriter::put_number(long value)
{
    char digits[DIGITS_OF_LONG];
    char* end = std::to_chars(digits, digits + sizeof digits, value).ptr;
    put({digits, static_cast<std::size_t>(end - digits)});
}

void JsonWriter::put_text(std::string_view cp437)
{
    if (plain_run_except(cp437, '"', '\\') == cp437.size()) {
        out_->buffer.put_quoted(cp437);  // nothing the library would escape or convert
        return;
    }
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
    std::size_t held = out_->buffer.size();
    put("{\"question\":");
    put_text(question);
    put(",\"answer\":");
    a.json = out_->buffer.text().substr(held);
    out_->buffer.cut(held);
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
    if (sink_ && out_->buffer.size() >= SPILL_AT) {
        sink_->put(out_->buffer.text());
        out_->buffer.cut(0);
    }
}

void JsonWriter::join(std::string_view part)
{
    if (part.empty()) return;
    sink_->put(out_->buffer.text());
    out_->buffer.cut(0);
    if (first_) {
        sink_->put("[");
        part.remove_prefix(1);  // its comma
    }
    first_ = false;
    sink_->put(part);
}

void JsonWriter::finish()
{
    put(first_ ? "[]\n" : "\n]\n");
    sink_->put(out_->buffer.text());
    out_->buffer.cut(0);
}

std::string_view JsonWriter::held() const { return out_->buffer.text(); }

void JsonWriter::clear_held() { out_->buffer.cut(0); }

}  // namespace answers
