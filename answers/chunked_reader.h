// chunked_reader: a large answers file read by several threads at once, with the records and
// notes of the one-pass reader (answers_reader.h), in the same order.
//
// The file is cut into chunks where a record begins: at a line of nothing but the 62
// asterisks, which opens a record whatever came before it. Every record, torn or glued onto
// another, lies whole in one chunk, and each chunk is read by the one-pass reader on its own,
// the record open at its end closed as the next chunk's asterisks close it. A chunk's lines
// and records are numbered from those of the chunks before it, found in one of two ways:
//
//   count   each thread reads its chunk into memory once, counts its lines and the lines of
//           asterisks in it (count_lines_and_records), waits for the counts of the chunks
//           before it, then reads the records where they lie (list, export --json);
//   survey  every chunk is read first with numbers of its own, which gives the numbers and
//           whatever else the caller must know before the first output (the CSV's columns),
//           then read again with the numbers of the whole file (export --csv).
//
// The chunks' visitors are handed to the caller's thread in the chunks' order; the threads
// run at most a window of chunks ahead of it, so only that many chunks' output is held at
// once.
//
// The bytes are read up to the size fixed when the file was opened, and a chunk ends at the
// next one's asterisks only when that line is whole after it: a file that got shorter reads
// as one reading of what is left, the chunk where it ends being the last.
#pragma once

#include <cstddef>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

#include "answers/answers_reader.h"

namespace answers {

// The file's bytes at any offset, for several threads at once: fills up to `size` bytes at
// `offset` and answers how many (0 at the end, or when the read failed).
using PieceSource = std::function<std::size_t(char* into, std::size_t size, std::size_t offset)>;

// A chunk's nominal size: a file of a few of them is left to one thread.
constexpr std::size_t DEFAULT_CHUNK_SIZE = 1 << 18;
// No more threads than this, whatever the cores: past it the reading waits on memory.
constexpr unsigned MAX_THREADS = 8;

struct ChunkSettings {
    std::size_t chunk_size = DEFAULT_CHUNK_SIZE;
    unsigned threads = 1;  // 1: every step on the caller's thread
};

// The cores this process may run on (at least 1).
unsigned available_cores();

// The visitor of one chunk: records and notes come to it on the thread that reads the chunk,
// then chunk_read(), all before it is handed to the caller's thread. Once taken, it is used
// again for a later chunk, after clear(): what it holds keeps its memory, so that a reading
// does not ask the system for fresh pages at every chunk.
class ChunkVisitor : public RecordVisitor {
public:
    virtual void chunk_read() {}
    virtual void clear() {}
};

class ChunkedReader {
public:
    using MakeVisitor = std::function<std::unique_ptr<ChunkVisitor>()>;
    using TakeChunk = std::function<void(ChunkVisitor& visitor)>;

    // The bytes from options.start on, up to `size`.
    ChunkedReader(PieceSource source, std::size_t size, const ReadOptions& options, const ChunkSettings& settings);
    ~ChunkedReader();
    ChunkedReader(const ChunkedReader&) = delete;
    ChunkedReader& operator=(const ChunkedReader&) = delete;

    // The survey: every chunk read with numbers of its own into a visitor of `make`'s, each
    // handed to `take` in order. Notes numbered so are not the file's: a survey's visitor
    // keeps what it needs of the records only.
    void survey(const MakeVisitor& make, const TakeChunk& take);
    // The reading, as read_answers reads the same bytes: every chunk's visitor, after its
    // records and notes, handed to `take` in order; numbered by the survey when there was
    // one, else by counting.
    ReadEnd read(const MakeVisitor& make, const TakeChunk& take);

private:
    class Workers;
    using Work = std::function<bool(std::size_t chunk)>;
    using Take = std::function<void(std::size_t chunk)>;

    struct Chunk {
        std::size_t begin = 0, end = 0;
        ReadStart start;  // the numbers at begin, known after a survey
    };
    // A chunk's reading: its end, where its bytes ended, and whether it was whole (the next
    // chunk's line of asterisks came after it; for the last, every byte up to the end).
    struct ChunkRead {
        ReadEnd end;
        std::size_t reached = 0;
        bool whole = true;
    };
    class Prefix;

    void start_workers();
    void cut();
    // Runs `read` for every chunk, each numbered on its own; fixes where each one's numbers
    // begin, and ends the reading at a chunk that was not whole. take(k) runs here, in order.
    void number_chunks(const std::function<ChunkRead(std::size_t)>& read, const Take& take);
    // Reads the chunk to the next one's line of asterisks when it follows whole, else (the
    // file got shorter) to wherever the file ends now, as the file's last.
    ChunkRead read_chunk(const Chunk& chunk, const ReadStart& start, RecordVisitor& visitor) const;
    // The same in one read of the chunk into memory: counted, numbered from the chunks before
    // it, then read where it lies.
    ChunkRead count_and_read_chunk(std::size_t k, Prefix& numbers, RecordVisitor& visitor) const;
    ReadOptions chunk_options(const Chunk& chunk, const ReadStart& start, bool ends_at_next) const;
    bool whole(const Chunk& chunk, bool ends_at_next, std::size_t reached) const;
    std::size_t window() const;
    // work(k) for every k below `count` on the threads, take(k) here in order (see Workers).
    void in_order(std::size_t count, std::size_t window, const Work& work, const Take& take);
    // A visitor for the thread at hand, and the thread it is kept for.
    struct Taken {
        std::unique_ptr<ChunkVisitor> visitor;
        unsigned thread = 0;
    };
    // A visitor this thread took before, cleared, or a new one.
    Taken visitor(const MakeVisitor& make);
    void give_back(Taken taken);
    void drop_spare_visitors();
    // A buffer this thread used before, or an empty one.
    ReadBuffer spare_buffer() const;
    void give_back(ReadBuffer buffer) const;

    PieceSource source_;
    std::size_t end_;
    ReadOptions options_;
    ChunkSettings settings_;
    std::vector<Chunk> chunks_;
    bool numbered_ = false;             // every chunk's numbers known
    std::unique_ptr<Workers> workers_;  // started by the first step that needs them
    // Kept for the next chunks: the visitors taken, and the buffers of the readings and the
    // counts, each for the thread that used it (whose cache holds its memory: on another
    // core, every line written would first be fetched from this one's).
    struct Spares {
        std::vector<std::unique_ptr<ChunkVisitor>> visitors;
        std::vector<ReadBuffer> buffers;
    };
    mutable std::mutex spare_lock_;
    mutable std::vector<Spares> spares_;  // by thread
};

}  // namespace answers
