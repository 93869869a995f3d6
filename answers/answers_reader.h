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
// no date, a question without its answer, a line that is neither, and a record glued onto a
// torn one (the next record's asterisks on the same line as the torn record's last text).
//
// Nodes append to the file while it is read: the last record is taken only when it is
// whole (every line ended, every question answered). One that is not is left out with a note,
// and the reading's resume point stays before it, so that the next reading takes it whole.
#pragma once

#include <cstddef>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "answers/date_window.h"

namespace answers {

constexpr std::size_t SEPARATOR_LENGTH = 62;
constexpr std::string_view SEPARATOR = "**************************************************************";
static_assert(SEPARATOR.size() == SEPARATOR_LENGTH);
// Notes kept for one reading; beyond them only their number is.
constexpr std::size_t MAX_NOTES = 100;

// One question and its answer, as CP437 text from the file.
struct QA {
    std::string_view question;
    std::string_view answer;
    bool answered = false;  // an A: line followed the Q: line
};

struct Record {
    long number = 0;            // 1 for the file's first record
    long line = 0;              // the line of its asterisks
    std::size_t offset = 0;     // where its asterisks begin in the file
    std::size_t end = 0;        // just past its last line
    std::string_view caller;    // CP437, as the From: line has it
    Stamp when;                 // invalid when the From: line has no real date and time
    std::size_t first_pair = 0; // its questions: Reading::pairs[first_pair ..]
    std::size_t pair_count = 0;
};

struct Note {
    long line = 0;
    std::string text;
};

// Where a reading starts: the start of the file, or a resume point of an earlier reading.
struct ReadStart {
    std::size_t offset = 0;
    long line = 1;      // the line number at offset
    long records = 0;   // records before offset
};

struct Reading {
    std::vector<Record> records;
    std::vector<QA> pairs;
    std::vector<Note> notes;      // in the order of their lines, at most MAX_NOTES
    long notes_left_out = 0;      // notes beyond MAX_NOTES
    ReadStart resume;             // just past the last whole record (or text outside records)
    bool found_separator = false; // the text had at least one line of asterisks

    std::span<const QA> pairs_of(const Record& r) const { return {pairs.data() + r.first_pair, r.pair_count}; }
};

// The records of the file's bytes from `start` on. The views point into `data`.
Reading read_answers(std::string_view data, ReadStart start = {});

// Adds a note for each record that holds more questions than the script the door runs now
// (an older script's record, or a torn one), in line order with the others.
void note_longer_than_script(Reading& reading, std::size_t script_questions);

}  // namespace answers
