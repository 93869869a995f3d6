// A file read in chunks gives what one reading gives: the same records, notes and end over the
// hand-written files and over odd ones (torn and glued records, lines of asterisks that are
// not quite the separator), cut into chunks of every size, so that a chunk boundary falls at
// every place, read on one thread and on several, numbered by counting or by a survey; the
// same as one reading of the bytes that are left when the file got shorter after its size was
// fixed, and nothing past that size when it got longer. The commands built on it write the
// same bytes and say the same notes as on one thread.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "answer_records.h"
#include "answers/answers_reader.h"
#include "answers/chunked_reader.h"
#include "answers/commands.h"
#include "answers/options.h"
#include "fixtures/host_files.h"

namespace {

using answers::ChunkedReader;
using answers::ChunkVisitor;
using answers::ReadEnd;
using answers_test::odd_answers;
using answers_test::record;
using answers_test::SEP;

// Everything a visitor is told, as text.
class Collect : public ChunkVisitor {
public:
    void record(const answers::Record& r) override
    {
        std::string seen = std::to_string(r.number) + " line " + std::to_string(r.line) + " at " +
                           std::to_string(r.offset) + "-" + std::to_string(r.end) + " " + std::string(r.caller) + " " +
                           (r.when.valid ? answers::iso_text(r.when) : "-");
        for (const answers::QA& qa : r.pairs)
            seen += "|" + std::string(qa.question) + "=" + (qa.answered ? std::string(qa.answer) : "(none)");
        records.push_back(seen + "|" + std::string(r.text));
    }
    void note(const answers::Note& n) override { notes.push_back(std::to_string(n.line) + ": " + n.text); }
    void clear() override
    {
        records.clear();
        notes.clear();
    }

    std::vector<std::string> records, notes;
};

struct Reading {
    std::vector<std::string> records, notes;
    ReadEnd end;
};

Reading one_reading(std::string_view data)
{
    Collect c;
    Reading r;
    r.end = answers::read_answers(data, {}, c);
    r.records = c.records;
    r.notes = c.notes;
    return r;
}

struct Chunking {
    std::size_t chunk = 1;
    unsigned threads = 1;
    bool survey = false;  // numbered by a survey of the records, not by counting
};

constexpr std::size_t NOT_CUT = static_cast<std::size_t>(-1);

// `data` as a file whose size was fixed at `size`, of which only the first `present` bytes
// can be read now, and only `later` once the chunks are found (when the first chunk is read).
Reading chunked(std::string_view data, std::size_t size, std::size_t present, const Chunking& how,
                std::size_t later = NOT_CUT)
{
    std::atomic<std::size_t> left{present};
    answers::PieceSource source = [data, &left](char* into, std::size_t n, std::size_t offset) {
        std::size_t end = std::min(left.load(), data.size());
        if (offset >= end) return std::size_t{0};
        n = std::min(n, end - offset);
        std::memcpy(into, data.data() + offset, n);
        return n;
    };
    ChunkedReader reader(source, size, {}, {how.chunk, how.threads});
    auto make = [&left, later] {
        if (later != NOT_CUT) left = std::min(left.load(), later);
        return std::make_unique<Collect>();
    };
    if (how.survey) reader.survey(make, [](ChunkVisitor&) {});
    Reading r;
    r.end = reader.read(make, [&r](ChunkVisitor& v) {
        auto& c = static_cast<Collect&>(v);
        r.records.insert(r.records.end(), c.records.begin(), c.records.end());
        r.notes.insert(r.notes.end(), c.notes.begin(), c.notes.end());
    });
    return r;
}

Reading chunked(std::string_view data, const Chunking& how) { return chunked(data, data.size(), data.size(), how); }

void expect_same(const Reading& got, const Reading& want)
{
    EXPECT_EQ(got.records, want.records);
    EXPECT_EQ(got.notes, want.notes);
    EXPECT_EQ(got.end.resume.offset, want.end.resume.offset);
    EXPECT_EQ(got.end.resume.line, want.end.resume.line);
    EXPECT_EQ(got.end.resume.records, want.end.resume.records);
    EXPECT_EQ(got.end.found_separator, want.end.found_separator);
}

// The hand-written files: whole records of two scripts, then each way a record goes wrong.
std::vector<std::string> hand_written()
{
    const std::string stars(answers::SEPARATOR);
    const std::string a = record("JOHN SMITH, 04-01-91 (14:07)", {{"What is your phone number?", "555-1234"},
                                                                  {"How did you hear about us?", "a friend"}});
    const std::string b = record("J\x82R\x93ME, 12-31-25 (23:59)",
                                 {{"What is your phone number?", "+33 1"}, {"Your modem?", "2400, of course"}});
    const std::string c = record("OLD TIMER, 06-15-89 (09:30)", {{"q", "1"}, {"r", "2"}, {"s", "3"}});
    return {
        "",
        a,
        a + b + c,
        "stray text\r\nmore\r\n" + a + b,
        SEP + "From: CUT, 01-01-91 (10:00)\r\nQ: What is your phone number?\r\nQ: How did you hea" + a + b,
        a + SEP + SEP + "Q: no From: line\r\nA: x\r\n" + b,
        a + "text" + stars + "\r\nFrom: glued? no, text before\r\n" + b + stars + "*\r\n" + stars.substr(1) + "\r\n" +
            c,
        a + SEP + "From: B, 01-01-91 (10:00)\r\nQ: q\r\nA: " + stars + "\r\nQ: r\r\n" + c + SEP +
            "From: HALF, 01-01-91 (10:00)\r\nQ: q\r\nA: hal",
        a + b + stars.substr(0, 40),
        a + stars + "\n" + "From: LF, 01-02-90 (09:00)\nQ: q\nA: a\n" + c + "\x1A",
    };
}

// Chunks of every size up to the file's (every size for the hand-written files, which puts a
// boundary at each place; the small sizes and a few larger for the odd ones).
std::vector<std::size_t> chunk_sizes(std::size_t length, bool every)
{
    std::vector<std::size_t> sizes;
    constexpr std::size_t SMALL = 80;
    for (std::size_t size = 1; size <= (every ? length + 1 : SMALL); ++size) sizes.push_back(size);
    if (!every) sizes.insert(sizes.end(), {97, 128, 256, 500, 1000, length});
    return sizes;
}

TEST(ChunkedReader, EveryChunkSizeGivesOneReadingsRecordsAndNotes)
{
    std::vector<std::string> files = hand_written();
    const std::size_t by_hand = files.size();
    for (unsigned seed = 1; seed <= 40; ++seed) files.push_back(odd_answers(seed, 12));
    for (std::size_t f = 0; f < files.size(); ++f) {
        const std::string& file = files[f];
        Reading want = one_reading(file);
        for (std::size_t chunk : chunk_sizes(file.size(), f < by_hand)) {
            for (bool survey : {false, true}) {
                SCOPED_TRACE("file " + std::to_string(f) + ", chunks of " + std::to_string(chunk) +
                             (survey ? ", surveyed" : ""));
                expect_same(chunked(file, {chunk, 1, survey}), want);
                if (HasFailure()) return;
            }
        }
    }
}

TEST(ChunkedReader, SeveralThreadsHandTheChunksOverInOrder)
{
    std::string file;
    for (unsigned seed = 100; seed < 110; ++seed) file += odd_answers(seed, 400);
    Reading want = one_reading(file);
    ASSERT_GT(want.notes.size(), 100u);
    for (std::size_t chunk : {61, 512, 4096, 65536}) {
        for (unsigned threads : {2u, 3u, 8u}) {
            for (bool survey : {false, true}) {
                SCOPED_TRACE("chunks of " + std::to_string(chunk) + ", " + std::to_string(threads) + " threads" +
                             (survey ? ", surveyed" : ""));
                expect_same(chunked(file, {chunk, threads, survey}), want);
            }
        }
    }
}

// The file is read up to the size fixed when it was opened: bytes appended after that are left
// for the next reading, and a file cut shorter since, before the chunks were found or after,
// reads as one reading of what is left.
TEST(ChunkedReader, AFileThatGotShorterOrLongerAfterItsSizeWasFixed)
{
    std::vector<std::string> files = hand_written();
    files.push_back(odd_answers(7, 20));
    for (std::size_t f = 0; f < files.size(); ++f) {
        const std::string& file = files[f];
        for (std::size_t left = 0; left <= file.size(); ++left) {
            Reading want = one_reading(std::string_view(file).substr(0, left));
            for (std::size_t chunk : {1, 5, 64}) {
                for (bool survey : {false, true}) {
                    SCOPED_TRACE("file " + std::to_string(f) + " cut to " + std::to_string(left) + ", chunks of " +
                                 std::to_string(chunk) + (survey ? ", surveyed" : ""));
                    expect_same(chunked(file, file.size(), left, {chunk, 1, survey}), want);
                    expect_same(chunked(file, file.size(), file.size(), {chunk, 1, survey}, left), want);
                    if (HasFailure()) return;
                }
            }
        }
        std::string longer = file + record("LATE, 01-01-91 (10:00)", {{"q", "a"}});
        expect_same(chunked(longer, file.size(), longer.size(), {3, 1, false}), one_reading(file));
    }
    // On several threads, cut in the middle of a large file.
    std::string large;
    for (unsigned seed = 200; seed < 204; ++seed) large += odd_answers(seed, 500);
    for (std::size_t left : {large.size() / 3, large.size() / 2 + 17, large.size() - 100}) {
        SCOPED_TRACE("cut to " + std::to_string(left));
        Reading want = one_reading(std::string_view(large).substr(0, left));
        expect_same(chunked(large, large.size(), left, {700, 4, false}), want);
        expect_same(chunked(large, large.size(), large.size(), {700, 4, false}, left), want);
    }
}

// What count_lines_and_records adds to the numbers is what the reader counts over the same
// whole lines, wherever a line of asterisks lies against the 64-byte steps, and over more line
// ends than a step's sums hold.
TEST(ChunkedReader, CountingAloneNumbersAsTheReaderDoes)
{
    const std::string stars(answers::SEPARATOR);
    const std::vector<std::string> bodies = {
        SEP,
        stars + "\n",
        stars.substr(1) + "\r\n",
        stars + "*\r\n",
        stars + "\r\r\n",
        "Q: torn" + stars + "\r\nFrom: GLUED, 01-01-91 (10:00)\r\n",
        "Q: torn" + stars + "\r\nnot a From: line\r\n",
        "****" + stars + "\nFrom: X\n",
        "A: " + stars + "\r\n",
        SEP + "From: A, 01-01-91 (10:00)\r\nQ: q\r\nA: a\r\n" + SEP,
        std::string(5000, '\n') + SEP,
    };
    for (std::size_t pad = 0; pad < 80; ++pad) {
        for (const std::string& body : bodies) {
            std::string bytes = std::string(pad, 'x') + "\r\n" + body + body;
            answers::ReadOptions options;
            options.next_record = bytes.size();
            Collect nothing;
            ReadEnd end = answers::read_answers(bytes, options, nothing);
            answers::LineCount count = answers::count_lines_and_records(bytes);
            SCOPED_TRACE(std::to_string(pad) + ": " + body);
            EXPECT_EQ(count.lines, end.resume.line - 1);
            EXPECT_EQ(count.records, end.resume.records);
        }
    }
}

// ---- The commands over a file read in chunks ---------------------------------------------------

// The whole of what a tmpfile() holds.
std::string contents(std::FILE* f)
{
    std::string text;
    std::rewind(f);
    char piece[4096];
    for (std::size_t n; (n = std::fread(piece, 1, sizeof piece, f)) > 0;) text.append(piece, n);
    std::fclose(f);
    return text;
}

struct Ran {
    int status;
    std::string out, err;
};

Ran run(std::vector<std::string> args, const std::string& path, std::size_t chunk, unsigned threads)
{
    args.push_back(path);
    answers::Options options;
    EXPECT_EQ(answers::parse_options(args, options), "");
    options.chunk_size = chunk;
    options.threads = threads;
    std::FILE* out = std::tmpfile();
    std::FILE* err = std::tmpfile();
    int status = answers::run_command(options, out, err);
    return {status, contents(out), contents(err)};
}

TEST(ChunkedCommands, ListAndExportsWriteWhatOneThreadWrites)
{
    fixtures::TempDrive dir("quizzel-chunked");
    std::vector<std::string> files = hand_written();
    files.push_back(odd_answers(300, 60));
    files.push_back("not an answers file\r\nat all\r\n");
    const std::vector<std::vector<std::string>> commands = {
        {"list"},
        {"export", "--csv"},
        {"export", "--json"},
        {"export", "--csv", "--raw", "--name", "smith"},
        {"export", "--json", "--since", "1991-01-01"},
        {"list", "--until", "12-31-90"},
    };
    for (std::size_t f = 0; f < files.size(); ++f) {
        std::string path = dir.host_path("ANSWERS" + std::to_string(f) + ".TXT");
        fixtures::write_host_file(path, files[f]);
        for (const auto& command : commands) {
            Ran want = run(command, path, 0, 1);
            for (std::size_t chunk : {1, 7, 64, 333}) {
                for (unsigned threads : {1u, 3u}) {
                    SCOPED_TRACE("file " + std::to_string(f) + ", " + command[0] + " " +
                                 (command.size() > 1 ? command[1] : "") + ", chunks of " + std::to_string(chunk) +
                                 ", " + std::to_string(threads) + " threads");
                    Ran got = run(command, path, chunk, threads);
                    EXPECT_EQ(got.status, want.status);
                    EXPECT_EQ(got.out, want.out);
                    EXPECT_EQ(got.err, want.err);
                    if (HasFailure()) return;
                }
            }
        }
    }
}

}  // namespace
