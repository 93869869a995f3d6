// answers_reader: one pass over the lines, a record open from its asterisks to the next.
#include "answers/answers_reader.h"

#include <algorithm>
#include <cstring>

namespace answers {

namespace {

constexpr char CTRL_Z = 0x1A;
constexpr std::string_view FROM = "From:";
constexpr std::string_view QUESTION = "Q:";
constexpr std::string_view ANSWER = "A:";
// The From: line ends in ", mm-dd-yy (hh:mm)".
constexpr std::size_t STAMP_TAIL = 18;
constexpr std::size_t DATE_IN_TAIL = 2;
constexpr std::size_t DATE_LENGTH = 8;
constexpr std::size_t TIME_IN_TAIL = 12;
constexpr std::size_t TIME_LENGTH = 5;

bool is_separator(std::string_view text) { return text.size() == SEPARATOR_LENGTH && text == SEPARATOR; }

// A line that ends in the asterisks after other text: a torn record's last line, the next
// record glued onto it.
bool ends_in_separator(std::string_view text)
{
    return text.size() > SEPARATOR_LENGTH && text.back() == '*' && text.substr(text.size() - SEPARATOR_LENGTH) == SEPARATOR;
}

// "Q: text" (or "Q:" alone, as an editor that drops trailing blanks leaves "Q: ").
bool tagged(std::string_view text, std::string_view tag, std::string_view& rest)
{
    if (text.size() < tag.size() || text.compare(0, tag.size(), tag) != 0) return false;
    if (text.size() == tag.size()) {
        rest = {};
        return true;
    }
    if (text[tag.size()] != ' ') return false;
    rest = text.substr(tag.size() + 1);
    return true;
}

class Parser {
public:
    Parser(std::string_view data, ReadStart start, Reading& out) : data_(data), out_(out), start_(start) {}

    void run()
    {
        std::size_t end = data_.size();
        while (end > start_.offset && data_[end - 1] == CTRL_Z) --end;
        std::size_t at = std::min(start_.offset, end);
        line_ = start_.line;
        count_ = start_.records;
        bool cut = false;
        while (at < end) {
            const void* found = std::memchr(data_.data() + at, '\n', end - at);
            if (!found) {
                cut = true;
                break;
            }
            std::size_t newline = static_cast<std::size_t>(static_cast<const char*>(found) - data_.data());
            std::string_view text = data_.substr(at, newline - at);
            if (!text.empty() && text.back() == '\r') text.remove_suffix(1);
            take_line(text, at, newline + 1);
            at = newline + 1;
            ++line_;
        }
        finish(at, cut);
    }

private:
    enum class State { OUTSIDE, WANT_FROM, BODY };

    Record& open() { return out_.records.back(); }

    void note(long line, std::string text)
    {
        if (out_.notes.size() >= MAX_NOTES) {
            ++out_.notes_left_out;
            return;
        }
        out_.notes.push_back({line, std::move(text)});
    }

    std::string record_name() const { return "record " + std::to_string(count_); }

    void take_line(std::string_view text, std::size_t at, std::size_t next)
    {
        if (is_separator(text)) {
            begin_record(at);
            return;
        }
        if (ends_in_separator(text) && data_.substr(next, FROM.size()) == FROM) {
            take_glued(text, at);
            return;
        }
        switch (state_) {
        case State::OUTSIDE: outside_line(text); break;
        case State::WANT_FROM: from_line(text); break;
        case State::BODY: body_line(text); break;
        }
    }

    // The torn text, then the next record from its asterisks on.
    void take_glued(std::string_view text, std::size_t at)
    {
        std::string_view torn = text.substr(0, text.size() - SEPARATOR_LENGTH);
        if (state_ == State::OUTSIDE) {
            outside_line(torn);
        } else {
            note(line_, record_name() + " was cut short: the next record begins on the same line");
            if (state_ == State::WANT_FROM) from_line(torn);
            else body_line(torn);
        }
        begin_record(at + torn.size());
    }

    void begin_record(std::size_t at)
    {
        close_record(at);
        out_.found_separator = true;
        outside_run_ = false;
        Record r;
        r.number = ++count_;
        r.line = line_;
        r.offset = at;
        r.first_pair = out_.pairs.size();
        out_.records.push_back(r);
        state_ = State::WANT_FROM;
        pending_question_ = 0;
        odd_line_noted_ = false;
    }

    void close_record(std::size_t end)
    {
        if (state_ == State::OUTSIDE) return;
        Record& r = open();
        r.end = end;
        r.pair_count = out_.pairs.size() - r.first_pair;
        if (state_ == State::WANT_FROM) note(r.line, record_name() + " has nothing after its line of asterisks");
        else if (pending_question_) note(pending_question_, record_name() + ": the question has no answer after it (cut short?)");
        else if (r.pair_count == 0) note(r.line, record_name() + " holds no questions");
        state_ = State::OUTSIDE;
    }

    void outside_line(std::string_view text)
    {
        if (text.empty() || outside_run_) return;
        outside_run_ = true;
        note(line_, out_.found_separator ? "text outside the records"
                                         : "not part of a record (no line of 62 asterisks before it)");
    }

    void from_line(std::string_view text)
    {
        state_ = State::BODY;
        std::string_view rest;
        if (!tagged(text, FROM, rest)) {
            note(line_, record_name() + " has no From: line");
            body_line(text);
            return;
        }
        Record& r = open();
        r.caller = rest;
        if (rest.size() < STAMP_TAIL) {
            note(line_, record_name() + ": the From: line has no date and time");
            return;
        }
        std::string_view tail = rest.substr(rest.size() - STAMP_TAIL);
        if (tail.compare(0, DATE_IN_TAIL, ", ") != 0 || tail.compare(DATE_IN_TAIL + DATE_LENGTH, 2, " (") != 0 ||
            tail.back() != ')') {
            note(line_, record_name() + ": the From: line has no date and time");
            return;
        }
        r.caller = rest.substr(0, rest.size() - STAMP_TAIL);
        r.when = parse_record_stamp(tail.substr(DATE_IN_TAIL, DATE_LENGTH), tail.substr(TIME_IN_TAIL, TIME_LENGTH));
        if (!r.when.valid) note(line_, record_name() + ": the From: line's date and time are not a real date and time");
    }

    void body_line(std::string_view text)
    {
        std::string_view rest;
        if (tagged(text, QUESTION, rest)) {
            if (pending_question_) note(pending_question_, record_name() + ": the question has no answer after it");
            out_.pairs.push_back({rest, {}, false});
            pending_question_ = line_;
        } else if (tagged(text, ANSWER, rest)) {
            if (pending_question_) {
                out_.pairs.back().answer = rest;
                out_.pairs.back().answered = true;
                pending_question_ = 0;
            } else {
                note(line_, record_name() + ": an answer with no question before it");
                out_.pairs.push_back({{}, rest, true});
            }
        } else if (!text.empty() && !odd_line_noted_) {
            odd_line_noted_ = true;
            note(line_, record_name() + ": a line that is neither a question (Q:) nor an answer (A:)");
        }
    }

    // The end of the text: `at` is where its last whole line ended, `cut` says that more
    // follows without a line end.
    void finish(std::size_t at, bool cut)
    {
        if (state_ != State::OUTSIDE) {
            bool whole = !cut && state_ == State::BODY && !pending_question_ && out_.pairs.size() > open().first_pair;
            if (!whole) {
                hold_back_last();
                return;
            }
        }
        close_record(at);
        out_.resume = {at, line_, count_};
    }

    // The last record may still be being written: its notes and itself are left out, and the
    // next reading starts at its asterisks.
    void hold_back_last()
    {
        const Record r = open();
        while (!out_.notes.empty() && out_.notes.back().line >= r.line) out_.notes.pop_back();
        note(r.line, "the last record is not whole (still being written, or cut short): left out");
        out_.pairs.resize(r.first_pair);
        out_.records.pop_back();
        out_.resume = {r.offset, r.line, r.number - 1};
        state_ = State::OUTSIDE;
    }

    std::string_view data_;
    Reading& out_;
    ReadStart start_;
    long line_ = 1;
    long count_ = 0;
    State state_ = State::OUTSIDE;
    long pending_question_ = 0;  // the line of a question still without its answer
    bool odd_line_noted_ = false;
    bool outside_run_ = false;
};

}  // namespace

Reading read_answers(std::string_view data, ReadStart start)
{
    Reading reading;
    Parser(data, start, reading).run();
    // A question's missing answer is noticed only when its record ends.
    std::stable_sort(reading.notes.begin(), reading.notes.end(), [](const Note& a, const Note& b) { return a.line < b.line; });
    return reading;
}

void note_longer_than_script(Reading& reading, std::size_t script_questions)
{
    std::vector<Note> added;
    for (const Record& r : reading.records) {
        if (r.pair_count <= script_questions) continue;
        added.push_back({r.line, "record " + std::to_string(r.number) + " holds " + std::to_string(r.pair_count) +
                                     " questions, the script only " +
                                     std::to_string(script_questions) + " (an older script's record?)"});
    }
    if (added.empty()) return;
    std::vector<Note> all;
    all.reserve(reading.notes.size() + added.size());
    std::merge(reading.notes.begin(), reading.notes.end(), added.begin(), added.end(), std::back_inserter(all),
               [](const Note& a, const Note& b) { return a.line < b.line; });
    if (all.size() > MAX_NOTES) {
        reading.notes_left_out += static_cast<long>(all.size() - MAX_NOTES);
        all.resize(MAX_NOTES);
    }
    reading.notes = std::move(all);
}

}  // namespace answers
