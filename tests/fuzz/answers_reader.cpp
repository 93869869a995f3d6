// The answers reader on any bytes: the same records and notes whatever pieces the bytes come
// in, records numbered one after another and each within the file from its asterisks, a
// resume point that a second reading finds nothing after; and every writer over what was
// read, the JSON parsing back and every CSV row as wide as the heading. The same bytes read
// in chunks (of the pieces' size, numbered by counting and by a survey) give the same
// records and notes, and the same CSV and JSON.
//
// Input: one control byte (bits 0-5: the size of the pieces and of the chunks, bits 6-7: the
// script's questions), then the file.
#include "answers/answers_reader.h"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include <rapidjson/reader.h>

#include "answers/chunk_output.h"
#include "answers/chunked_reader.h"
#include "answers/csv_export.h"
#include "answers/json_export.h"
#include "answers/listing.h"
#include "answers/summary.h"
#include "answers/summary_html.h"

namespace {

struct Seen {
    long number, line;
    std::size_t offset, end;
    std::vector<std::string> pairs;
};

class Collect : public answers::ChunkVisitor {
public:
    explicit Collect(std::string_view file) : file_(file) {}

    void record(const answers::Record& r) override
    {
        if (!records.empty() && r.number != records.back().number + 1) __builtin_trap();
        if (r.end > file_.size() || r.offset >= r.end || r.text != file_.substr(r.offset, r.end - r.offset))
            __builtin_trap();
        if (r.text.compare(0, answers::SEPARATOR_LENGTH, answers::SEPARATOR) != 0) __builtin_trap();
        Seen s{r.number, r.line, r.offset, r.end, {}};
        for (const answers::QA& qa : r.pairs)
            s.pairs.push_back(std::string(qa.question) + '\0' + std::string(qa.answer));
        records.push_back(s);
        answers::append_list_line(listing, r);
        answers::append_record_text(listing, r);
        csv.row(r);
        json.record(r);
        tally.take(r);
    }
    void note(const answers::Note& n) override
    {
        if (n.line < 1 || n.text.empty() || n.line < last_line_) __builtin_trap();
        last_line_ = n.line;
        notes.push_back(std::to_string(n.line) + n.text);
    }
    // A chunk's visitor, used again for a later chunk.
    void clear() override
    {
        records.clear();
        notes.clear();
    }

    std::vector<Seen> records;
    std::vector<std::string> notes;
    std::string listing;
    answers::Sink csv_sink, json_sink;
    answers::CsvWriter csv{csv_sink, false};
    answers::JsonWriter json{json_sink};
    answers::Tally tally;

private:
    std::string_view file_;
    long last_line_ = 0;
};

// The values of a JSON text's top-level array, which must be all it holds. Parsed in place,
// where the library's parser keeps no stack of its own (its stack's first growth does
// arithmetic on a null pointer).
struct TopLevel : rapidjson::BaseReaderHandler<rapidjson::UTF8<>, TopLevel> {
    int depth = 0;
    bool array = false;
    std::size_t values = 0;

    bool Default()
    {
        if (depth == 1) ++values;
        return depth > 0;
    }
    bool StartObject() { return Default() && ++depth; }
    bool EndObject(rapidjson::SizeType) { return --depth >= 0; }
    bool StartArray()
    {
        array = array || depth == 0;
        if (depth == 1) ++values;
        return ++depth;
    }
    bool EndArray(rapidjson::SizeType) { return --depth >= 0; }
};

bool array_of(std::string json, std::size_t values)
{
    TopLevel top;
    rapidjson::InsituStringStream in(json.data());
    rapidjson::Reader reader;
    reader.Parse<rapidjson::kParseInsituFlag | rapidjson::kParseValidateEncodingFlag>(in, top);
    return !reader.HasParseError() && top.array && top.values == values;
}

// The records and notes of a reading in chunks, its CSV and its JSON, as the commands make
// them: the columns by a survey, then each chunk's rows and records joined in order.
struct Chunked {
    std::vector<Seen> records;
    std::vector<std::string> notes;
    answers::Sink csv, json;
};

Chunked read_in_chunks(std::string_view file, const answers::ReadOptions& options, std::size_t chunk)
{
    answers::PieceSource source = [file](char* into, std::size_t n, std::size_t offset) {
        n = offset < file.size() ? std::min(n, file.size() - offset) : 0;
        std::memcpy(into, file.data() + offset, n);
        return n;
    };
    const answers::ChunkSettings settings{chunk, 1};
    const answers::Chosen all = [](const answers::Record&) { return true; };
    Chunked out;
    {
        answers::ChunkedReader counted(source, file.size(), options, settings);
        counted.read([file] { return std::make_unique<Collect>(file); },
                     [&out](answers::ChunkVisitor& v) {
                         auto& c = static_cast<Collect&>(v);
                         out.records.insert(out.records.end(), c.records.begin(), c.records.end());
                         out.notes.insert(out.notes.end(), c.notes.begin(), c.notes.end());
                     });
    }
    answers::ChunkedReader surveyed(source, file.size(), options, settings);
    answers::QuestionColumns columns;
    surveyed.survey(
        [&all] { return std::make_unique<answers::ColumnsChunk>(all); },
        [&columns](answers::ChunkVisitor& v) { columns.add(static_cast<answers::ColumnsChunk&>(v).columns); });
    answers::CsvWriter(out.csv, false, columns).heading();
    surveyed.read([&] { return std::make_unique<answers::CsvChunk>(all, false, columns); },
                  [&out](answers::ChunkVisitor& v) { out.csv.put(static_cast<answers::ChunkOutput&>(v).text()); });
    answers::ChunkedReader again(source, file.size(), options, settings);
    answers::JsonWriter json(out.json);
    again.read([&all] { return std::make_unique<answers::JsonChunk>(all); },
               [&json](answers::ChunkVisitor& v) { json.join(static_cast<answers::ChunkOutput&>(v).text()); });
    json.finish();
    return out;
}

bool same_records(const std::vector<Seen>& a, const std::vector<Seen>& b)
{
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (a[i].number != b[i].number || a[i].line != b[i].line || a[i].offset != b[i].offset ||
            a[i].pairs != b[i].pairs)
            return false;
    return true;
}

// Every row of the CSV has as many fields as its heading.
void check_csv(const std::string& csv)
{
    std::size_t fields = 1, heading = 0;
    bool quoted = false;
    for (std::size_t i = 0; i < csv.size(); ++i) {
        char c = csv[i];
        if (c == '"') quoted = !quoted;
        else if (!quoted && c == ',') ++fields;
        else if (!quoted && c == '\n') {
            if (heading == 0) heading = fields;
            else if (fields != heading) __builtin_trap();
            fields = 1;
        }
    }
    if (quoted) __builtin_trap();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size == 0) return 0;
    std::size_t piece = (data[0] & 0x3F) + 1;
    answers::ReadOptions options;
    options.script_questions = data[0] >> 6;
    std::string_view file(reinterpret_cast<const char*>(data) + 1, size - 1);

    Collect whole(file);
    answers::ReadEnd end = answers::read_answers(file, options, whole);
    if (end.resume.offset > file.size() || end.resume.records != static_cast<long>(whole.records.size()))
        __builtin_trap();
    if (!whole.records.empty() && whole.records.front().number != 1) __builtin_trap();

    std::size_t at = 0;
    answers::ByteSource source = [&](char* into, std::size_t room) {
        std::size_t n = std::min({room, piece, file.size() - at});
        std::memcpy(into, file.data() + at, n);
        at += n;
        return n;
    };
    Collect pieces(file);
    answers::ReadEnd pieces_end = answers::read_answers(source, options, pieces);
    if (pieces.notes != whole.notes || pieces.records.size() != whole.records.size()) __builtin_trap();
    for (std::size_t i = 0; i < whole.records.size(); ++i)
        if (pieces.records[i].pairs != whole.records[i].pairs || pieces.records[i].line != whole.records[i].line)
            __builtin_trap();
    if (pieces_end.resume.offset != end.resume.offset || pieces_end.resume.line != end.resume.line) __builtin_trap();

    answers::ReadOptions again = options;
    again.start = end.resume;
    Collect after(file);
    answers::ReadEnd after_end = answers::read_answers(file, again, after);
    if (!after.records.empty() || after_end.resume.offset != end.resume.offset) __builtin_trap();

    whole.csv.finish();
    check_csv(whole.csv_sink.text());
    whole.json.finish();
    if (!array_of(whole.json_sink.text(), whole.records.size())) __builtin_trap();

    Chunked chunks = read_in_chunks(file, options, piece);
    if (!same_records(chunks.records, whole.records) || chunks.notes != whole.notes) __builtin_trap();
    if (chunks.csv.text() != whole.csv_sink.text() || chunks.json.text() != whole.json_sink.text()) __builtin_trap();
    std::vector<answers::QuestionTally> tallied = whole.tally.result();
    std::string text;
    answers::append_summary_text(text, tallied, 3);
    std::string page = answers::summary_page(tallied, 3, {"F", static_cast<long>(whole.records.size()), "", ""});
    if (page.find("<script") != std::string::npos) __builtin_trap();
    return 0;
}
