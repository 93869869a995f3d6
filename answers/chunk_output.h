// chunk_output: one chunk's share of a command's output when a large file is read in chunks
// (chunked_reader.h), made on the thread that reads the chunk: the chosen records as list
// lines, CSV rows or JSON records, and the chunk's notes, for the caller's thread to say and
// write in the chunks' order. Cleared for the next chunk, a chunk's output keeps its memory.
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "answers/answers_reader.h"
#include "answers/chunked_reader.h"
#include "answers/csv_export.h"
#include "answers/json_export.h"
#include "answers/question_columns.h"
#include "answers/text_sink.h"

namespace answers {

// The records a command takes (--name, --since, --until).
using Chosen = std::function<bool(const Record&)>;

class ChunkOutput : public ChunkVisitor {
public:
    explicit ChunkOutput(const Chosen& chosen) : chosen_(chosen) {}

    void note(const Note& n) override { notes_.push_back(n); }
    void record(const Record& r) override;
    void clear() override;

    const std::vector<Note>& notes() const { return notes_; }
    // Any record came, chosen or not.
    bool saw_record() const { return saw_record_; }
    virtual std::string_view text() const = 0;

protected:
    virtual void format(const Record& r) = 0;
    virtual void clear_text() = 0;

private:
    const Chosen& chosen_;
    std::vector<Note> notes_;
    bool saw_record_ = false;
};

// list's lines.
class ListChunk final : public ChunkOutput {
public:
    using ChunkOutput::ChunkOutput;
    std::string_view text() const override { return text_; }

private:
    void format(const Record& r) override;
    void clear_text() override { text_.clear(); }

    std::string text_;
};

// CSV rows in columns gathered before.
class CsvChunk final : public ChunkOutput {
public:
    CsvChunk(const Chosen& chosen, bool raw, const QuestionColumns& columns)
        : ChunkOutput(chosen), csv_(sink_, raw, columns)
    {}
    std::string_view text() const override { return sink_.text(); }

private:
    void format(const Record& r) override { csv_.row(r); }
    void clear_text() override { sink_.text().clear(); }

    Sink sink_;
    CsvWriter csv_;
};

// JSON records, for JsonWriter::join.
class JsonChunk final : public ChunkOutput {
public:
    using ChunkOutput::ChunkOutput;
    std::string_view text() const override { return json_.held(); }

private:
    void format(const Record& r) override { json_.record(r); }
    void clear_text() override { json_.clear_held(); }

    JsonWriter json_;
};

// The survey's visitor of export --csv: the columns of one chunk's chosen records.
class ColumnsChunk final : public ChunkVisitor {
public:
    explicit ColumnsChunk(const Chosen& chosen) : chosen_(chosen) {}

    void note(const Note&) override {}
    void record(const Record& r) override;
    void clear() override { columns = {}; }

    QuestionColumns columns;

private:
    const Chosen& chosen_;
};

}  // namespace answers
