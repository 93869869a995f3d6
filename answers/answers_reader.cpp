// answers_reader: one pass over the lines, a record open from its asterisks to the next.
//
// The buffer keeps the bytes from the open record's asterisks on (from the current line when
// no record is open); it is refilled, after moving those to its front, whenever no whole line
// is left in it. Positions are kept as file offsets, so they survive the move; a record's
// views are made from them when it is handed over.
#include "answers/answers_reader.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstdint>
#include <cstring>
#include <memory>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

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
constexpr std::size_t CHUNK = 1 << 18;

// A question's or an answer's first three bytes, "Q: " or "A: ", as one number (the order of
// the bytes in memory, whatever the processor's).
constexpr std::size_t HEAD_LENGTH = 3;
constexpr std::uint32_t head_of(char a, char b, char c)
{
    return std::bit_cast<std::uint32_t>(std::array<char, 4>{a, b, c, 0});
}
constexpr std::uint32_t HEAD_MASK = std::bit_cast<std::uint32_t>(std::array<unsigned char, 4>{0xFF, 0xFF, 0xFF, 0});
constexpr std::uint32_t QUESTION_HEAD = head_of(QUESTION[0], QUESTION[1], ' ');
constexpr std::uint32_t ANSWER_HEAD = head_of(ANSWER[0], ANSWER[1], ' ');

// Lines are found 64 bytes at a time: a bit for each line end in the block.
constexpr std::size_t BLOCK = 64;

std::uint64_t line_end_bits(const char* block)
{
    std::uint64_t bits = 0;
#if defined(__SSE2__)
    constexpr int LANES = 16;
    const __m128i newline = _mm_set1_epi8('\n');
#pragma GCC unroll 4
    for (int i = 0; i < static_cast<int>(BLOCK) / LANES; ++i) {
        __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(block + LANES * i));
        auto lanes = static_cast<std::uint32_t>(_mm_movemask_epi8(_mm_cmpeq_epi8(v, newline)));
        bits |= static_cast<std::uint64_t>(lanes) << (LANES * i);
    }
#else
    for (std::size_t i = 0; i < BLOCK; ++i)
        if (block[i] == '\n') bits |= std::uint64_t{1} << i;
#endif
    return bits;
}

bool is_separator(std::string_view text) { return text.size() == SEPARATOR_LENGTH && text == SEPARATOR; }

// A line that ends in the asterisks after other text: a torn record's last line, the next
// record glued onto it.
bool ends_in_separator(std::string_view text)
{
    return text.size() > SEPARATOR_LENGTH && text.back() == '*' &&
           text.substr(text.size() - SEPARATOR_LENGTH) == SEPARATOR;
}

// "Q: text" (or "Q:" alone, as an editor that drops trailing blanks leaves "Q: ").
inline bool tagged(std::string_view text, std::string_view tag, std::string_view& rest)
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

// A line of nothing but end-of-file marks counts as empty.
bool blank(std::string_view text)
{
    return text.empty() || (text[0] == CTRL_Z && text.find_first_not_of(CTRL_Z) == std::string_view::npos);
}

// A piece of the file, by its offset.
struct Span {
    std::size_t at = 0, length = 0;
};

struct OpenPair {
    Span question, answer;
    bool answered = false;
};

// The file's bytes from a start offset on, in a buffer that keeps what is asked of it. The
// buffer has a block's worth of room past its end, so that the last block of line ends can be
// read whole; its bits beyond the bytes read are dropped. The memory is the caller's, kept
// for the next reading.
class Window {
public:
    Window(const ByteSource& source, std::size_t start, ReadBuffer& memory)
        : source_(source), base_(start), buffer_(memory.bytes), capacity_(memory.capacity)
    {
        if (capacity_ == 0) memory.room(CHUNK);
    }

    // The bytes are already in the buffer, `filled` of them, and there are no more.
    void hold(std::size_t filled)
    {
        filled_ = filled;
        exhausted_ = true;
    }

    std::size_t base() const { return base_; }
    std::size_t end() const { return base_ + filled_; }
    std::size_t filled() const { return filled_; }
    const char* bytes() const { return buffer_.get(); }
    bool exhausted() const { return exhausted_; }
    std::string_view view(std::size_t at, std::size_t length) const { return {buffer_.get() + (at - base_), length}; }
    // An empty span (a field the record lacks) has no place in the buffer.
    std::string_view view(Span s) const { return s.length == 0 ? std::string_view() : view(s.at, s.length); }
    // A bit for each line end among the 64 bytes from buffer index `block` (below filled()),
    // none for the bytes past what was read.
    std::uint64_t line_ends(std::size_t block) const
    {
        std::uint64_t bits = line_end_bits(buffer_.get() + block);
        std::size_t left = filled_ - block;
        return left >= BLOCK ? bits : bits & ((std::uint64_t{1} << left) - 1);
    }
    // Drops what lies before `keep`, then reads more. False at the end of the source.
    bool refill(std::size_t keep)
    {
        if (exhausted_) return false;
        std::size_t kept = end() - keep;
        std::memmove(buffer_.get(), buffer_.get() + (keep - base_), kept);
        base_ = keep;
        filled_ = kept;
        if (capacity_ - filled_ < CHUNK / 2) grow();
        std::size_t n = source_(buffer_.get() + filled_, capacity_ - filled_);
        filled_ += n;
        if (n == 0) exhausted_ = true;
        return n > 0;
    }

private:
    void grow()
    {
        std::size_t capacity = std::max(capacity_ * 2, CHUNK);
        std::unique_ptr<char[]> bigger(new char[capacity + BLOCK]());
        std::memcpy(bigger.get(), buffer_.get(), filled_);
        buffer_ = std::move(bigger);
        capacity_ = capacity;
    }

    const ByteSource& source_;
    std::size_t base_;  // the file offset of buffer_[0]
    std::size_t filled_ = 0;
    std::unique_ptr<char[]>& buffer_;
    std::size_t& capacity_;
    bool exhausted_ = false;
};

class Parser {
public:
    Parser(const ByteSource& source, const ReadOptions& options, RecordVisitor& visitor, ReadBuffer& memory)
        : window_(source, options.start.offset, memory), options_(options), visitor_(visitor)
    {
        line_ = options.start.line;
        count_ = options.start.records;
    }

    // The source's bytes are in the buffer already (read_answers in place).
    void hold(std::size_t filled) { window_.hold(filled); }

    ReadEnd run()
    {
        std::size_t at = options_.start.offset;
        for (;;) {
            at = take_lines(at);
            if (!window_.refill(state_ == State::OUTSIDE ? at : record_.offset)) break;
        }
        // At the end of the source a line still waiting for its look-ahead is taken as it is.
        at = take_lines(at);
        finish(at, window_.view(at, window_.end() - at));
        return end_;
    }

private:
    enum class State { OUTSIDE, WANT_FROM, BODY };

    // Takes the whole lines in the buffer from `at` on, one after another, and answers the
    // offset after the last one taken. The line ends are found a block of 64 bytes at a time,
    // and a long line coming in pieces is searched once, not again from its start. The
    // questions and answers of a record, nearly every line of a file, are taken here; every
    // other line by take_other_line.
    std::size_t take_lines(std::size_t at)
    {
        const char* bytes = window_.bytes();
        const std::size_t base = window_.base(), filled = window_.filled();
        std::size_t search = std::max(at, searched_to_) - base;
        if (search >= filled) return at;
        std::size_t block = search & ~(BLOCK - 1);
        std::uint64_t bits = window_.line_ends(block) & (~std::uint64_t{0} << (search - block));
        std::size_t start = at - base;
        for (;;) {
            while (bits == 0) {
                block += BLOCK;
                if (block >= filled) {
                    searched_to_ = base + filled;
                    return base + start;
                }
                bits = window_.line_ends(block);
            }
            std::size_t newline = block + static_cast<std::size_t>(std::countr_zero(bits));
            bits &= bits - 1;
            const char* p = bytes + start;
            std::size_t length = newline - start;
            if (length > 0 && p[length - 1] == '\r') --length;
            // "Q: text" or "A: text", not ending in asterisks. The line's first three bytes
            // are looked at in one: its line end and the room past the buffer follow them.
            std::uint32_t head = 0;
            std::memcpy(&head, p, sizeof head);
            head &= HEAD_MASK;
            bool question = head == QUESTION_HEAD, answer = head == ANSWER_HEAD;
            if ((question || answer) && state_ == State::BODY && p[length - 1] != '*') {
                Span rest{base + start + HEAD_LENGTH, length - HEAD_LENGTH};
                if (question) question_line(rest);
                else answer_line(rest);
            } else if (!take_other_line(base + start, length, base + newline + 1)) {
                return base + start;
            }
            ++line_;
            start = newline + 1;
        }
    }

    // The line of `length` bytes at `at` (its line end stripped), the next line at `next`;
    // false when it must wait for the next line's start. Not inlined: the loop above stays
    // small for the lines it takes itself.
    [[gnu::noinline]] bool take_other_line(std::size_t at, std::size_t length, std::size_t next)
    {
        if (needs_look_ahead(at, next - 1)) return false;
        take_line(window_.view(at, length), at, next);
        return true;
    }

    // A line that ends in asterisks is told apart by the next line's start, which must be in
    // the buffer before the line is taken.
    bool needs_look_ahead(std::size_t at, std::size_t newline) const
    {
        if (window_.exhausted() || window_.end() - (newline + 1) >= FROM.size()) return false;
        std::string_view text = window_.view(at, newline - at);
        if (!text.empty() && text.back() == '\r') text.remove_suffix(1);
        return ends_in_separator(text);
    }

    void note(long line, std::string text)
    {
        if (state_ == State::OUTSIDE) visitor_.note({line, std::move(text)});
        else record_notes_.push_back({line, std::move(text)});
    }

    std::string record_name() const { return "record " + std::to_string(count_); }

    void take_line(std::string_view text, std::size_t at, std::size_t next)
    {
        if (!text.empty() && text.back() == '*') {
            if (is_separator(text)) {
                begin_record(at);
                return;
            }
            if (ends_in_separator(text) && window_.view(next, std::min(FROM.size(), window_.end() - next)) == FROM) {
                take_glued(text, at);
                return;
            }
        }
        switch (state_) {
        case State::OUTSIDE: outside_line(text); break;
        case State::WANT_FROM: from_line(text, at); break;
        case State::BODY: body_line(text, at); break;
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
            if (state_ == State::WANT_FROM) from_line(torn, at);
            else body_line(torn, at);
        }
        begin_record(at + torn.size());
    }

    void begin_record(std::size_t at)
    {
        close_record(at);
        end_.found_separator = true;
        outside_run_ = false;
        record_ = {};
        record_.number = ++count_;
        record_.line = line_;
        record_.offset = at;
        pairs_.clear();
        caller_ = {};
        state_ = State::WANT_FROM;
        pending_question_ = 0;
        odd_line_noted_ = false;
    }

    // The record's own notes, in line order, then the record.
    void close_record(std::size_t end)
    {
        if (state_ == State::OUTSIDE) return;
        if (state_ == State::WANT_FROM) note(record_.line, record_name() + " has nothing after its line of asterisks");
        else if (pending_question_)
            note(pending_question_, record_name() + ": the question has no answer after it (cut short?)");
        else if (pairs_.empty()) note(record_.line, record_name() + " holds no questions");
        if (options_.script_questions > 0 && pairs_.size() > options_.script_questions)
            note(record_.line, record_name() + " holds " + std::to_string(pairs_.size()) +
                                   " questions, the script only " + std::to_string(options_.script_questions) +
                                   " (an older script's record?)");
        std::stable_sort(record_notes_.begin(), record_notes_.end(),
                         [](const Note& a, const Note& b) { return a.line < b.line; });
        for (const Note& n : record_notes_) visitor_.note(n);
        record_notes_.clear();
        hand_over(end);
        state_ = State::OUTSIDE;
    }

    void hand_over(std::size_t end)
    {
        views_.clear();
        for (const OpenPair& p : pairs_)
            views_.push_back({window_.view(p.question), window_.view(p.answer), p.answered});
        record_.end = end;
        record_.caller = window_.view(caller_);
        record_.pairs = views_;
        record_.text = window_.view(record_.offset, end - record_.offset);
        visitor_.record(record_);
    }

    void outside_line(std::string_view text)
    {
        if (blank(text) || outside_run_) return;
        outside_run_ = true;
        note(line_, end_.found_separator ? "text outside the records"
                                         : "not part of a record (no line of 62 asterisks before it)");
    }

    Span span_of(std::string_view part, std::string_view line, std::size_t at) const
    {
        return {at + static_cast<std::size_t>(part.data() - line.data()), part.size()};
    }

    void from_line(std::string_view text, std::size_t at)
    {
        state_ = State::BODY;
        std::string_view rest;
        if (!tagged(text, FROM, rest)) {
            note(line_, record_name() + " has no From: line");
            body_line(text, at);
            return;
        }
        caller_ = span_of(rest, text, at);
        std::string_view tail = rest.size() >= STAMP_TAIL ? rest.substr(rest.size() - STAMP_TAIL) : std::string_view();
        if (tail.empty() || tail.compare(0, DATE_IN_TAIL, ", ") != 0 ||
            tail.compare(DATE_IN_TAIL + DATE_LENGTH, 2, " (") != 0 || tail.back() != ')') {
            note(line_, record_name() + ": the From: line has no date and time");
            return;
        }
        caller_.length = rest.size() - STAMP_TAIL;
        record_.when = parse_record_stamp(tail.substr(DATE_IN_TAIL, DATE_LENGTH),
                                          tail.substr(TIME_IN_TAIL, TIME_LENGTH));
        if (!record_.when.valid)
            note(line_, record_name() + ": the From: line's date and time are not a real date and time");
    }

    void body_line(std::string_view text, std::size_t at)
    {
        // "Q: ..." and "A: ..." are told apart by their first character.
        std::string_view rest;
        char tag = text.empty() ? '\0' : text[0];
        if (tag == QUESTION[0] && tagged(text, QUESTION, rest)) {
            question_line(span_of(rest, text, at));
        } else if (tag == ANSWER[0] && tagged(text, ANSWER, rest)) {
            answer_line(span_of(rest, text, at));
        } else if (!blank(text) && !odd_line_noted_) {
            odd_line_noted_ = true;
            note(line_, record_name() + ": a line that is neither a question (Q:) nor an answer (A:)");
        }
    }

    void question_line(Span question)
    {
        if (pending_question_) [[unlikely]]
            note_unanswered();
        // Filled in place: a pair built on the stack and copied in stalls on its partial stores.
        pairs_.emplace_back().question = question;
        pending_question_ = line_;
    }

    void answer_line(Span answer)
    {
        if (pending_question_) [[likely]] {
            pairs_.back().answer = answer;
            pairs_.back().answered = true;
            pending_question_ = 0;
            return;
        }
        note_answer_alone();
        OpenPair& pair = pairs_.emplace_back();
        pair.answer = answer;
        pair.answered = true;
    }

    [[gnu::cold]] void note_unanswered()
    {
        note(pending_question_, record_name() + ": the question has no answer after it");
    }
    [[gnu::cold]] void note_answer_alone() { note(line_, record_name() + ": an answer with no question before it"); }

    // The end of the bytes: `at` is where the last whole line ended, `tail` what follows it
    // without a line end. At the next record's asterisks the open record ends as they would
    // end it. A tail that can only be the next record's asterisks, begun, leaves the record
    // before it whole.
    void finish(std::size_t at, std::string_view tail)
    {
        if (options_.next_record != 0 && at == options_.next_record) {
            close_record(at);
            end_.resume = {at, line_, count_};
            return;
        }
        std::size_t marks = tail.find_last_not_of(CTRL_Z);
        tail = marks == std::string_view::npos ? std::string_view() : tail.substr(0, marks + 1);
        if (!tail.empty() && tail.back() == '\r') tail.remove_suffix(1);
        bool next_begun = !tail.empty() && tail.size() <= SEPARATOR_LENGTH && SEPARATOR.substr(0, tail.size()) == tail;
        bool cut = !tail.empty() && !next_begun;
        if (state_ != State::OUTSIDE) {
            bool whole = !cut && state_ == State::BODY && !pending_question_ && !pairs_.empty();
            if (!whole) {
                hold_back_last();
                return;
            }
            close_record(at);
        } else if (cut) {
            // Text outside the records with no line end (a file of one line): said as any other.
            outside_line(tail);
        }
        end_.resume = {at, line_, count_};
    }

    // The last record may still be being written: its notes and itself are left out, and the
    // next reading starts at its asterisks.
    void hold_back_last()
    {
        record_notes_.clear();
        state_ = State::OUTSIDE;
        note(record_.line, "the last record is not whole (still being written, or cut short): left out");
        end_.resume = {record_.offset, record_.line, record_.number - 1};
    }

    Window window_;
    const ReadOptions& options_;
    RecordVisitor& visitor_;
    ReadEnd end_;
    long line_ = 1;
    long count_ = 0;
    State state_ = State::OUTSIDE;
    Record record_;  // the open record (its views made when it is handed over)
    Span caller_;
    std::vector<OpenPair> pairs_;
    std::vector<QA> views_;
    std::vector<Note> record_notes_;  // the open record's, given with it
    long pending_question_ = 0;       // the line of a question still without its answer
    bool odd_line_noted_ = false;
    bool outside_run_ = false;
    std::size_t searched_to_ = 0;  // the file offset up to which no line end is left
};

// Where the run of asterisks through `at` ends, 16 at a time where the processor can.
std::size_t stars_end(std::string_view bytes, std::size_t at)
{
#if defined(__SSE2__)
    constexpr std::size_t LANES = 16;
    const __m128i star = _mm_set1_epi8('*');
    for (; at + LANES <= bytes.size(); at += LANES) {
        __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes.data() + at));
        auto others = static_cast<unsigned>(~_mm_movemask_epi8(_mm_cmpeq_epi8(v, star))) & 0xFFFFu;
        if (others != 0) return at + static_cast<std::size_t>(std::countr_zero(others));
    }
#endif
    while (at < bytes.size() && bytes[at] == '*') ++at;
    return at;
}

// The run of asterisks through `at`: a record begins where it ends a line as take_line tells
// it, the run being the line's last 62 characters or more: the asterisks alone, or a torn
// record's text with them glued on and a From: line after it. Answers where the run ends.
std::size_t take_stars(std::string_view bytes, std::size_t at, long& records)
{
    std::size_t start = at, end = stars_end(bytes, at);
    while (start > 0 && bytes[start - 1] == '*') --start;
    std::size_t newline = end < bytes.size() && bytes[end] == '\r' ? end + 1 : end;
    if (newline >= bytes.size() || bytes[newline] != '\n' || end - start < SEPARATOR_LENGTH) return end;
    bool alone = end - start == SEPARATOR_LENGTH && (start == 0 || bytes[start - 1] == '\n');
    if (alone || bytes.compare(newline + 1, FROM.size(), FROM) == 0) ++records;
    return end;
}

}  // namespace

char* ReadBuffer::room(std::size_t size)
{
    // An eighth to spare: chunks of about one size, one a little longer than another, take
    // a buffer used before.
    constexpr std::size_t SPARE_PART = 8;
    if (capacity < size) {
        capacity = size + size / SPARE_PART;
        bytes.reset(new char[capacity + BLOCK]());
    }
    return bytes.get();
}

LineCount count_lines_and_records(std::string_view bytes)
{
    LineCount count;
    std::size_t i = 0;
    std::size_t stars_to = 0;  // the end of the last run of asterisks looked at
#if defined(__SSE2__)
    // 64 bytes a step. Line ends are summed in the 16 lanes (up to 255 in each), then across
    // them. A line that ends in 62 asterisks or more holds two whole 16-byte blocks of them
    // at offsets that are multiples of 16, one of them at an even multiple: the blocks at 0
    // and 32 of each step are the ones looked at.
    constexpr std::size_t LANES = 16, STEP = 4 * LANES, STEPS_IN_A_SUM = 255 / 4;
    constexpr int ALL_LANES = 0xFFFF;
    const __m128i newline = _mm_set1_epi8('\n'), star = _mm_set1_epi8('*'), zero = _mm_setzero_si128();
    auto lane_sum = [&](__m128i lanes) {
        __m128i sums = _mm_sad_epu8(lanes, zero);
        return static_cast<long>(_mm_cvtsi128_si32(sums) + _mm_cvtsi128_si32(_mm_unpackhi_epi64(sums, sums)));
    };
    auto load = [&bytes](std::size_t at) {
        return _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes.data() + at));
    };
    __m128i ends = zero;
    std::size_t summed = 0;
    for (; i + STEP <= bytes.size(); i += STEP) {
        __m128i a = load(i), b = load(i + LANES), c = load(i + 2 * LANES), d = load(i + 3 * LANES);
        __m128i here = _mm_add_epi8(_mm_add_epi8(_mm_cmpeq_epi8(a, newline), _mm_cmpeq_epi8(b, newline)),
                                    _mm_add_epi8(_mm_cmpeq_epi8(c, newline), _mm_cmpeq_epi8(d, newline)));
        ends = _mm_sub_epi8(ends, here);
        if (++summed == STEPS_IN_A_SUM) {
            count.lines += lane_sum(ends);
            ends = zero;
            summed = 0;
        }
        int first = _mm_movemask_epi8(_mm_cmpeq_epi8(a, star)), third = _mm_movemask_epi8(_mm_cmpeq_epi8(c, star));
        if (first != ALL_LANES && third != ALL_LANES) [[likely]]
            continue;
        if (first == ALL_LANES && i >= stars_to) stars_to = take_stars(bytes, i, count.records);
        if (third == ALL_LANES && i + 2 * LANES >= stars_to) stars_to = take_stars(bytes, i + 2 * LANES, count.records);
    }
    count.lines += lane_sum(ends);
#endif
    for (; i < bytes.size(); ++i) {
        if (bytes[i] == '\n') ++count.lines;
        else if (bytes[i] == '*' && i >= stars_to) stars_to = take_stars(bytes, i, count.records);
    }
    return count;
}

ReadEnd read_answers(const ByteSource& source, const ReadOptions& options, RecordVisitor& visitor, ReadBuffer& buffer)
{
    return Parser(source, options, visitor, buffer).run();
}

ReadEnd read_answers(ReadBuffer& buffer, std::size_t size, const ReadOptions& options, RecordVisitor& visitor)
{
    static const ByteSource nothing = [](char*, std::size_t) { return std::size_t{0}; };
    Parser parser(nothing, options, visitor, buffer);
    parser.hold(size);
    return parser.run();
}

ReadEnd read_answers(const ByteSource& source, const ReadOptions& options, RecordVisitor& visitor)
{
    ReadBuffer buffer;
    return read_answers(source, options, visitor, buffer);
}

ReadEnd read_answers(std::string_view data, const ReadOptions& options, RecordVisitor& visitor)
{
    std::size_t at = std::min(options.start.offset, data.size());
    ByteSource source = [&data, &at](char* into, std::size_t size) {
        std::size_t n = std::min(size, data.size() - at);
        std::memcpy(into, data.data() + at, n);
        at += n;
        return n;
    };
    ReadOptions from = options;
    from.start.offset = std::min(options.start.offset, data.size());
    return read_answers(source, from, visitor);
}

}  // namespace answers
