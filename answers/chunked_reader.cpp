// chunked_reader: a pool of std::threads that take the chunks in order, each one's result
// kept in its slot until the caller's thread has taken it.
#include "answers/chunked_reader.h"

#include <sched.h>

#include <algorithm>
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <thread>

namespace answers {

namespace {

constexpr std::size_t NONE = static_cast<std::size_t>(-1);
// The cut looks for a line of asterisks this many bytes at a time.
constexpr std::size_t SCAN_BLOCK = 1 << 12;
// A longer chunk (one huge record, or a file of none) is counted by the reader, in the
// memory of its longest record, instead of being held whole.
constexpr std::size_t MOST_COUNTED_IN_MEMORY = 1 << 24;
// The asterisks and a CR LF: a line of them, whole.
constexpr std::size_t NEXT_LINE = SEPARATOR_LENGTH + 2;
// A line end before them: what tells a line of asterisks from the bytes.
constexpr std::size_t SEPARATOR_LOOK = 1 + NEXT_LINE;
// Chunks read ahead of the one being taken, for each thread.
constexpr std::size_t WINDOW_PER_THREAD = 2;

// The reading's thread this is: 0 for the caller's, 1 on for the workers'.
thread_local unsigned this_thread = 0;

// Up to `size` bytes at `offset`, fewer only at the end of the source.
std::size_t read_fully(const PieceSource& source, char* into, std::size_t size, std::size_t offset)
{
    std::size_t got = 0;
    while (got < size) {
        std::size_t n = source(into + got, size - got, offset + got);
        if (n == 0) break;
        got += n;
    }
    return got;
}

// The `n` bytes at `p` begin with the asterisks and the line end after them.
bool separator_line(const char* p, std::size_t n)
{
    if (n <= SEPARATOR_LENGTH || std::memcmp(p, SEPARATOR.data(), SEPARATOR_LENGTH) != 0) return false;
    if (p[SEPARATOR_LENGTH] == '\n') return true;
    return n > SEPARATOR_LENGTH + 1 && p[SEPARATOR_LENGTH] == '\r' && p[SEPARATOR_LENGTH + 1] == '\n';
}

// Where the first line that starts in [from, limit) and is nothing but the asterisks begins;
// NONE when none does before `end`. `from` lies past the reading's start, so the byte before
// it tells whether a line starts there.
std::size_t first_record_start(const PieceSource& source, std::size_t from, std::size_t limit, std::size_t end)
{
    char bytes[SCAN_BLOCK];
    std::size_t at = from - 1;  // the offset of bytes[0]: the line end before `from`, if it is one
    while (at + 1 < limit && at < end) {
        // No further than a line that starts before the limit reaches.
        std::size_t want = std::min({SCAN_BLOCK, end - at, limit - at + SEPARATOR_LOOK});
        std::size_t n = read_fully(source, bytes, want, at);
        if (n < want) end = at + n;  // the file got shorter
        std::size_t next = at + n;   // where the next block starts
        for (std::size_t i = 0; i < n; ++i) {
            const void* newline = std::memchr(bytes + i, '\n', n - i);
            if (!newline) break;
            i = static_cast<std::size_t>(static_cast<const char*>(newline) - bytes);
            if (at + i + 1 >= limit) return NONE;
            // A line too near the block's end is looked at again from the next block, which
            // then begins with its line end (a block holds more than a line of asterisks, so
            // this always moves on).
            if (n - i < SEPARATOR_LOOK && next < end && i > 0) {
                next = at + i;
                break;
            }
            if (separator_line(bytes + i + 1, n - i - 1)) return at + i + 1;
        }
        if (next >= end) return NONE;
        at = next;
    }
    return NONE;
}

}  // namespace

// Threads started once for a reading's steps, waiting between them. A step runs work(k) for
// every k below its count, none more than its window ahead of the chunk being taken, and
// take(k) on the caller's thread in the order of k; a work that answers false is the last one
// taken. The caller works too, when the chunk it must take next is not done yet, so that it
// seldom sleeps; a thread is woken only when there is something for it: the caller when the
// chunk it waits for is done, a worker when a step begins or the window moves on.
class ChunkedReader::Workers {
public:
    // The caller and `helpers` threads. A new thread waits on its parent's core until the
    // scheduler's balancing moves it (milliseconds, a good part of a reading); the caller
    // waits for every thread to have started, so that they run at once, and each one is
    // woken later on whatever core is idle.
    explicit Workers(unsigned helpers)
    {
        for (unsigned t = 0; t < helpers; ++t) pool_.emplace_back([this, t, helpers] { serve(t + 1, helpers); });
        std::unique_lock<std::mutex> hold(lock_);
        wake_caller_.wait(hold, [&] { return started_ == helpers; });
    }

    ~Workers()
    {
        {
            std::lock_guard<std::mutex> hold(lock_);
            stop_ = true;
        }
        wake_workers_.notify_all();
        for (std::thread& t : pool_) t.join();
    }

    void run(std::size_t count, std::size_t window, const Work& work, const Take& take)
    {
        std::unique_lock<std::mutex> hold(lock_);
        work_ = &work;
        done_.assign(count, 0);
        next_ = taken_ = 0;
        limit_ = count;
        window_ = window;
        wake_workers_.notify_all();
        while (taken_ < limit_) {
            std::size_t k = taken_;
            if (done_[k]) {
                hold.unlock();
                take(k);
                hold.lock();
                taken_ = k + 1;
                if (waiting_for_room_ > 0) wake_workers_.notify_one();
            } else if (can_begin()) {
                work_one(hold);
            } else {
                awaited_ = k;
                wake_caller_.wait(hold, [&] { return k >= limit_ || done_[k]; });
                awaited_ = NONE;
            }
        }
        // No chunk is begun after the last one taken; those begun are waited for, since
        // their work refers to the caller's data.
        limit_ = std::min(limit_, next_);
        wake_caller_.wait(hold, [&] { return busy_ == 0; });
        work_ = nullptr;
    }

private:
    bool can_begin() const { return work_ && next_ < limit_ && next_ < taken_ + window_; }

    // Begins the next chunk and works on it with the lock let go. True when the caller must
    // hear of it: the chunk it waits for is done, the step ends there, or the last chunk
    // begun is done.
    bool work_one(std::unique_lock<std::mutex>& hold)
    {
        std::size_t k = next_++;
        ++busy_;
        const Work& work = *work_;
        hold.unlock();
        bool more = work(k);
        hold.lock();
        done_[k] = 1;
        --busy_;
        if (!more) limit_ = std::min(limit_, k + 1);
        return k == awaited_ || !more || (busy_ == 0 && awaited_ == NONE);
    }

    void serve(unsigned number, unsigned helpers)
    {
        this_thread = number;
        std::unique_lock<std::mutex> hold(lock_);
        if (++started_ == helpers) wake_caller_.notify_one();
        for (;;) {
            ++waiting_for_room_;
            wake_workers_.wait(hold, [&] { return stop_ || can_begin(); });
            --waiting_for_room_;
            if (stop_) return;
            if (work_one(hold)) wake_caller_.notify_one();
        }
    }

    std::vector<std::thread> pool_;
    std::mutex lock_;
    std::condition_variable wake_workers_, wake_caller_;
    const Work* work_ = nullptr;  // the step's, while one runs
    std::vector<char> done_;
    std::size_t next_ = 0, taken_ = 0, limit_ = 0, window_ = 0;
    std::size_t awaited_ = NONE;  // the chunk the caller waits for
    std::size_t busy_ = 0, waiting_for_room_ = 0;
    unsigned started_ = 0;  // the threads that have begun to serve
    bool stop_ = false;
};

void ChunkedReader::in_order(std::size_t count, std::size_t window, const Work& work, const Take& take)
{
    if (settings_.threads <= 1 || count <= 1) {
        for (std::size_t k = 0; k < count; ++k) {
            bool more = work(k);
            take(k);
            if (!more) return;
        }
        return;
    }
    start_workers();
    workers_->run(count, window, work, take);
}

namespace {

// The survey's visitor when only the numbers are wanted.
class Counting : public ChunkVisitor {
public:
    void record(const Record&) override {}
    void note(const Note&) override {}
};

}  // namespace

// The numbers where each chunk begins, known once the chunks before it are counted: a thread
// that has counted its chunk waits here for those before it only, which began before it.
class ChunkedReader::Prefix {
public:
    Prefix(std::size_t count, const ReadStart& start) : counted_(count), starts_(count + 1) { starts_[0] = start; }

    // Chunk k adds `count` to the numbers; answers the numbers where it begins.
    ReadStart counted(std::size_t k, const LineCount& count)
    {
        std::unique_lock<std::mutex> hold(lock_);
        counted_[k] = {count, true};
        bool more = false;
        for (; known_ < counted_.size() && counted_[known_].done; ++known_, more = true) {
            starts_[known_ + 1] = starts_[known_];
            starts_[known_ + 1].line += counted_[known_].count.lines;
            starts_[known_ + 1].records += counted_[known_].count.records;
        }
        if (more && waiting_ > 0) known_more_.notify_all();
        ++waiting_;
        known_more_.wait(hold, [&] { return known_ >= k; });
        --waiting_;
        return starts_[k];
    }

private:
    struct Counted {
        LineCount count;
        bool done = false;
    };

    std::mutex lock_;
    std::condition_variable known_more_;
    std::vector<Counted> counted_;
    std::vector<ReadStart> starts_;
    std::size_t known_ = 0;  // the chunks counted from the first on
    std::size_t waiting_ = 0;
};

unsigned available_cores()
{
    cpu_set_t set;
    CPU_ZERO(&set);
    if (sched_getaffinity(0, sizeof set, &set) == 0 && CPU_COUNT(&set) > 0)
        return static_cast<unsigned>(CPU_COUNT(&set));
    return std::max(1u, std::thread::hardware_concurrency());
}

ChunkedReader::~ChunkedReader() = default;

ChunkedReader::ChunkedReader(PieceSource source, std::size_t size, const ReadOptions& options,
                             const ChunkSettings& settings)
    : source_(std::move(source)), end_(size), options_(options), settings_(settings)
{
    options_.start.offset = std::min(options_.start.offset, end_);
    settings_.chunk_size = std::max<std::size_t>(settings_.chunk_size, 1);
    settings_.threads = std::max(settings_.threads, 1u);
    spares_.resize(settings_.threads);
}

std::size_t ChunkedReader::window() const { return WINDOW_PER_THREAD * settings_.threads; }

void ChunkedReader::start_workers()
{
    if (settings_.threads > 1 && !workers_) workers_ = std::make_unique<Workers>(settings_.threads - 1);
}

// On the caller's thread, while the workers start: a few hundred bytes looked through for a
// chunk, most of the time.
void ChunkedReader::cut()
{
    const std::size_t start = options_.start.offset, size = settings_.chunk_size;
    const std::size_t count = (end_ - start + size - 1) / size;
    // begins[k]: the first line of asterisks in chunk k's nominal stretch; a stretch without
    // one belongs to the chunk before it. Chunk 0 begins at the start, whatever is there.
    std::vector<std::size_t> begins(count + 1, end_);
    for (std::size_t k = count; k-- > 1;) {
        std::size_t found = first_record_start(source_, start + k * size, std::min(end_, start + (k + 1) * size), end_);
        begins[k] = found != NONE ? found : begins[k + 1];
    }
    if (count > 0) begins[0] = start;
    chunks_.clear();
    for (std::size_t k = 0; k < count; ++k)
        if (begins[k] < begins[k + 1]) chunks_.push_back({begins[k], begins[k + 1], {}});
}

ReadBuffer ChunkedReader::spare_buffer() const
{
    std::lock_guard<std::mutex> hold(spare_lock_);
    std::vector<ReadBuffer>& buffers = spares_[this_thread].buffers;
    if (buffers.empty()) return {};
    ReadBuffer buffer = std::move(buffers.back());
    buffers.pop_back();
    return buffer;
}

void ChunkedReader::give_back(ReadBuffer buffer) const
{
    std::lock_guard<std::mutex> hold(spare_lock_);
    spares_[this_thread].buffers.push_back(std::move(buffer));
}

ReadOptions ChunkedReader::chunk_options(const Chunk& chunk, const ReadStart& start, bool ends_at_next) const
{
    ReadOptions options = options_;
    options.start = start;
    options.start.offset = chunk.begin;
    options.next_record = ends_at_next ? chunk.end : 0;
    return options;
}

bool ChunkedReader::whole(const Chunk& chunk, bool ends_at_next, std::size_t reached) const
{
    return chunk.end == end_ ? reached == end_ : ends_at_next && reached == chunk.end;
}

ChunkedReader::ChunkRead ChunkedReader::read_chunk(const Chunk& chunk, const ReadStart& start,
                                                   RecordVisitor& visitor) const
{
    bool ends_at_next = false;
    if (chunk.end < end_) {
        char line[NEXT_LINE];
        ends_at_next = separator_line(line, read_fully(source_, line, sizeof line, chunk.end));
    }
    const std::size_t stop = ends_at_next ? chunk.end : end_;
    std::size_t at = chunk.begin;
    ByteSource bytes = [&](char* into, std::size_t size) {
        std::size_t n = at < stop ? source_(into, std::min(size, stop - at), at) : 0;
        at += n;
        return n;
    };
    ReadBuffer buffer = spare_buffer();
    ChunkRead read;
    read.end = read_answers(bytes, chunk_options(chunk, start, ends_at_next), visitor, buffer);
    give_back(std::move(buffer));
    read.reached = at;
    read.whole = whole(chunk, ends_at_next, at);
    return read;
}

ChunkedReader::ChunkRead ChunkedReader::count_and_read_chunk(std::size_t k, Prefix& numbers,
                                                             RecordVisitor& visitor) const
{
    const Chunk& chunk = chunks_[k];
    const std::size_t length = chunk.end - chunk.begin;
    if (length > MOST_COUNTED_IN_MEMORY) {
        Counting nothing;
        ChunkRead counted = read_chunk(chunk, {chunk.begin, 1, 0}, nothing);
        ReadStart start = numbers.counted(k, {counted.end.resume.line - 1, counted.end.resume.records});
        return read_chunk(chunk, start, visitor);
    }
    // The chunk and the next one's line of asterisks, in one read.
    const std::size_t want = std::min(end_, chunk.end + NEXT_LINE) - chunk.begin;
    ReadBuffer buffer = spare_buffer();
    char* bytes = buffer.room(want);
    const std::size_t got = read_fully(source_, bytes, want, chunk.begin);
    const bool ends_at_next = chunk.end < end_ && got > length && separator_line(bytes + length, got - length);
    ChunkRead read;
    read.reached = chunk.begin + (ends_at_next ? length : got);
    read.whole = whole(chunk, ends_at_next, read.reached);
    ReadStart start = numbers.counted(k, count_lines_and_records({bytes, read.reached - chunk.begin}));
    read.end = read_answers(buffer, read.reached - chunk.begin, chunk_options(chunk, start, ends_at_next), visitor);
    give_back(std::move(buffer));
    return read;
}

ChunkedReader::Taken ChunkedReader::visitor(const MakeVisitor& make)
{
    Taken taken{nullptr, this_thread};
    {
        std::lock_guard<std::mutex> hold(spare_lock_);
        std::vector<std::unique_ptr<ChunkVisitor>>& visitors = spares_[this_thread].visitors;
        if (!visitors.empty()) {
            taken.visitor = std::move(visitors.back());
            visitors.pop_back();
        }
    }
    if (taken.visitor) taken.visitor->clear();
    else taken.visitor = make();
    return taken;
}

void ChunkedReader::give_back(Taken taken)
{
    std::lock_guard<std::mutex> hold(spare_lock_);
    spares_[taken.thread].visitors.push_back(std::move(taken.visitor));
}

void ChunkedReader::drop_spare_visitors()
{
    for (Spares& spares : spares_) spares.visitors.clear();
}

void ChunkedReader::number_chunks(const std::function<ChunkRead(std::size_t)>& read, const Take& take)
{
    std::vector<ChunkRead> reads(chunks_.size());
    ReadStart numbers = options_.start;
    std::size_t taken = 0;
    in_order(
        chunks_.size(), window(),
        [&](std::size_t k) {
            reads[k] = read(k);
            return reads[k].whole;
        },
        [&](std::size_t k) {
            chunks_[k].start = numbers;
            numbers.line += reads[k].end.resume.line - 1;
            numbers.records += reads[k].end.resume.records;
            take(k);
            taken = k + 1;
        });
    // A chunk that was not whole (the file got shorter) ended the reading where its bytes
    // ended: it is read as the file's end, and none after it is read.
    if (taken > 0 && !reads[taken - 1].whole) chunks_[taken - 1].end = end_ = reads[taken - 1].reached;
    chunks_.resize(taken);
    numbered_ = true;
}

void ChunkedReader::survey(const MakeVisitor& make, const TakeChunk& take)
{
    start_workers();
    cut();
    std::vector<Taken> visitors(chunks_.size());
    number_chunks(
        [&](std::size_t k) {
            ChunkVisitor& v = *(visitors[k] = visitor(make)).visitor;
            ChunkRead read = read_chunk(chunks_[k], {chunks_[k].begin, 1, 0}, v);
            v.chunk_read();
            return read;
        },
        [&](std::size_t k) {
            take(*visitors[k].visitor);
            give_back(std::move(visitors[k]));
        });
    drop_spare_visitors();  // the read's visitors are of another kind
}

ReadEnd ChunkedReader::read(const MakeVisitor& make, const TakeChunk& take)
{
    if (!numbered_) {
        start_workers();
        cut();
    }
    struct Slot {
        Taken taken;
        ReadEnd end;
    };
    std::vector<Slot> slots(chunks_.size());
    Prefix numbers(chunks_.size(), options_.start);
    ReadEnd result{options_.start, false};
    in_order(
        chunks_.size(), window(),
        [&](std::size_t k) {
            Slot& s = slots[k];
            ChunkVisitor& v = *(s.taken = visitor(make)).visitor;
            ChunkRead read = numbered_ ? read_chunk(chunks_[k], chunks_[k].start, v)
                                       : count_and_read_chunk(k, numbers, v);
            v.chunk_read();
            s.end = read.end;
            return read.whole;
        },
        [&](std::size_t k) {
            Slot& s = slots[k];
            take(*s.taken.visitor);
            give_back(std::move(s.taken));
            result.resume = s.end.resume;
            result.found_separator = result.found_separator || s.end.found_separator;
        });
    drop_spare_visitors();
    return result;
}

}  // namespace answers
