// answers_reader: the records of the door's answers file, read from its bytes.
//
//   **************************************************************    62 asterisks
//   From: JOHN SMITH, 04-01-91 (14:07)
//   Q: What is your phone number?                                     a question line of the
//   A: 555-1234                                                       script, then the answer
//
// Lines end with CR LF (a LF alone is taken too); a Ctrl-Z at the end of the file is the DOS
// end-of-file mark. Whatever does not fit is said in a note with its line number, and the
// reading goes on: text outside any record, a record without its From: line or whose date is
// no date, a question without its answer, a line that is neither, a record glued onto a torn
// one (the next record's asterisks on the same line as the torn record's last text), and a
// record with more questions than the script the door runs now.
//
// Nodes append to the file while it is read: the last record is taken only when it is whole
// (every line ended, every question answered). One that is not is left out with a note, and
// the reading's resume point stays before it, so that the next reading takes it whole.
//
// The bytes stream through a buffer that holds one record at a time, so a file of any size
// is read in the memory of its longest record. Each record goes to a visitor once it has
// ended, after its notes; what the visitor is handed lives for that call only.
#pragma once

#include <cstddef>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "answers/date_window.h"

namespace answers {

constexpr std::size_t SEPARATOR_LENGTH = 62;
constexpr std::string_view SEPARATOR = "**************************************************************";
static_assert(SEPARATOR.size() == SEPARATOR_LENGTH);

// One question and its answer, as CP437 text from the file.
struct QA {
    std::string_view question;
    std::string_view answer;
    bool answered = false;  // an A: line followed the Q: line
};

struct Record {
    long number = 0;          // 1 for the file's first record
    long line = 0;            // the line of its asterisks
    std::size_t offset = 0;   // where its asterisks begin in the file
    std::size_t end = 0;      // just past its last line
    std::string_view caller;  // CP437, as the From: line has it
    Stamp when;               // invalid when the From: line has no real date and time
    std::span<const QA> pairs;
    std::string_view text;  // the file's bytes from offset to end
};

struct Note {
    long line = 0;
    std::string text;
};

// Where a reading starts: the start of the file, or a resume point of an earlier reading.
struct ReadStart {
    std::size_t offset = 0;
    long line = 1;     // the line number at offset
    long records = 0;  // records before offset
};

struct ReadOptions {
    ReadStart start;
    std::size_t script_questions = 0;  // the questions of the door's script; 0: not known
    // Where a later record's asterisks begin, when the bytes read end there: the record open
    // at that offset is closed as those asterisks close it, not held back as the file's last.
    // A source that ends sooner ends the file. 0: the bytes run to the file's end.
    std::size_t next_record = 0;
};

class RecordVisitor {
public:
    virtual ~RecordVisitor() = default;
    virtual void record(const Record& r) = 0;
    // Notes come in the order of their lines, each record's before the record.
    virtual void note(const Note& n) = 0;
};

struct ReadEnd {
    ReadStart resume;              // just past the last whole record (or text outside records)
    bool found_separator = false;  // the bytes held at least one line of asterisks
};

// A source of the file's bytes from the start offset on: fills up to `size` bytes and answers
// how many (0 at the end).
using ByteSource = std::function<std::size_t(char* into, std::size_t size)>;

// The memory a reading streams the bytes through, for a caller that reads again and again
// (the chunks of a large file) to keep from one reading to the next, and to hold bytes of its
// own in between.
struct ReadBuffer {
    std::unique_ptr<char[]> bytes;  // capacity bytes, and the reader's room past them
    std::size_t capacity = 0;

    // Room for at least `size` bytes (and an eighth more, when it grows); what the buffer
    // held may be lost.
    char* room(std::size_t size);
};

ReadEnd read_answers(const ByteSource& source, const ReadOptions& options, RecordVisitor& visitor);
ReadEnd read_answers(const ByteSource& source, const ReadOptions& options, RecordVisitor& visitor, ReadBuffer& buffer);
// The same over bytes already in `buffer`, the first `size` of its room: the whole source,
// read where it lies.
ReadEnd read_answers(ReadBuffer& buffer, std::size_t size, const ReadOptions& options, RecordVisitor& visitor);

// The lines of `bytes` and the records that begin among them, as read_answers counts them:
// what a reading of these bytes adds to the numbers of the one after it. `bytes` are whole
// lines that the next record's asterisks follow (or nothing), so no record is read, only the
// lines of asterisks (and a torn record's last line with a From: line after it) are found.
struct LineCount {
    long lines = 0;
    long records = 0;
};
LineCount count_lines_and_records(std::string_view bytes);
// The same over bytes in memory, `data` being the whole file.
ReadEnd read_answers(std::string_view data, const ReadOptions& options, RecordVisitor& visitor);

}  // namespace answers
