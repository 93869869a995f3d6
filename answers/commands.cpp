// commands: find the file, read it, say what did not fit, pick the records, run the command.
#include "answers/commands.h"

#include <algorithm>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "answers/answers_file.h"
#include "answers/answers_reader.h"
#include "answers/board_files.h"
#include "answers/bookmark.h"
#include "answers/chunk_output.h"
#include "answers/chunked_reader.h"
#include "answers/cp437_text.h"
#include "answers/csv_export.h"
#include "answers/json_export.h"
#include "answers/listing.h"
#include "answers/output_file.h"
#include "answers/summary.h"
#include "answers/summary_html.h"
#include "answers/text_sink.h"
#include "quizzel_version.h"

namespace answers {

namespace {

// Notes said for one reading; beyond them only their number is.
constexpr std::size_t MAX_NOTES = 100;
// A smaller file is read on one thread, and a larger one by a thread for each stretch of this
// size: starting a thread, and the pages it makes its own, cost more than it saves on less.
constexpr std::size_t BYTES_FOR_A_THREAD = 2 << 20;
constexpr std::size_t THREADS_FROM = 2 * BYTES_FOR_A_THREAD;

using Take = std::function<void(const Record&)>;

// Says the reader's notes on standard error and hands the chosen records on. The notes before
// the first record are held until one comes: a file with none is no answers file, and is said
// to be that instead.
class Reader : public RecordVisitor {
public:
    Reader(const std::string& path, std::FILE* err, const Chosen& chosen, const Take& take)
        : path_(path), err_(err), chosen_(chosen), take_(take)
    {}

    void note(const Note& n) override
    {
        if (!seen_record_) held_.push_back(n);
        else say(n);
    }

    void record(const Record& r) override
    {
        saw_record();
        if (chosen_(r)) take_(r);
    }

    // A record came (one that was taken elsewhere): the notes held are said.
    void saw_record()
    {
        if (seen_record_) return;
        seen_record_ = true;
        for (const Note& n : held_) say(n);
        held_.clear();
    }

    // The end of the reading; false when the text was no answers file at all.
    bool finish(const ReadEnd& end, bool from_start)
    {
        if (from_start && !end.found_separator && !held_.empty()) return false;
        for (const Note& n : held_) say(n);
        if (left_out_ > 0) std::fprintf(err_, "%s: %s: %ld more notes left out\n", PROGRAM, path_.c_str(), left_out_);
        return true;
    }

private:
    void say(const Note& n)
    {
        if (said_ >= MAX_NOTES) {
            ++left_out_;
            return;
        }
        ++said_;
        std::fprintf(err_, "%s: %s:%ld: %s\n", PROGRAM, path_.c_str(), n.line, n.text.c_str());
    }

    const std::string& path_;
    std::FILE* err_;
    const Chosen& chosen_;
    const Take& take_;
    bool seen_record_ = false;
    std::vector<Note> held_;
    std::size_t said_ = 0;
    long left_out_ = 0;
};

class Run {
public:
    Run(const Options& o, std::FILE* out, std::FILE* err) : o_(o), err_(err), sink_(out) {}

    int go()
    {
        if (o_.command == Command::HELP) return package::print_help(PROGRAM, USAGE);
        if (o_.command == Command::VERSION) return package::print_version(PROGRAM);
        if (int status = find_file()) return status;
        if (int status = open_file()) return status;
        if (int status = keep_file_apart()) return status;
        if (int status = take_bookmark()) return status;
        int status = dispatch();
        if (!file_.warning().empty()) complain(EXIT_OK, path_ + ": " + file_.warning());
        if (status != EXIT_OK && status != EXIT_NOT_FOUND) return status;
        if (!sink_.finish()) return complain(EXIT_IO, "the output could not be written");
        if (status == EXIT_OK && o_.command == Command::NEW && !o_.peek) status = move_bookmark();
        return status;
    }

private:
    int complain(int status, const std::string& message)
    {
        std::fprintf(err_, "%s: %s\n", PROGRAM, message.c_str());
        return status;
    }

    // The file named, or the one the board's QUIZZEL.CNF names (and its script, to check the
    // records against).
    int find_file()
    {
        if (o_.board.empty()) {
            path_ = o_.file;
            return EXIT_OK;
        }
        BoardFiles files;
        bool missing = false;
        std::string why = find_board_files(o_.board, files, missing);
        if (!why.empty()) return complain(EXIT_CONFIG, why);
        path_ = files.answers;
        if (files.script.empty()) return EXIT_OK;
        why = count_script_questions(files.script, options_.script_questions);
        if (!why.empty())
            complain(EXIT_OK, files.script + ": " + why + " (the records are not checked against the script)");
        return EXIT_OK;
    }

    int open_file()
    {
        std::string why = file_.open(path_);
        return why.empty() ? EXIT_OK : complain(EXIT_NO_INPUT, path_ + ": " + why);
    }

    // The files this run writes (the bookmark, the page) are never the answers file: the write
    // would put them in its place.
    int keep_file_apart()
    {
        bookmark_path_ = o_.command != Command::NEW ? ""
                         : o_.bookmark.empty()      ? default_bookmark_path(path_)
                                                    : o_.bookmark;
        std::string page = o_.command == Command::SUMMARY && o_.html != STANDARD_INPUT ? o_.html : "";
        for (const std::string& written : {bookmark_path_, page})
            if (!written.empty() && file_.is(written))
                return complain(EXIT_USAGE, written + " is the answers file itself: give the " +
                                                (written == page ? "page" : "bookmark") + " a file of its own");
        return EXIT_OK;
    }

    // new: where the last new stopped, when the file still holds what it held there.
    int take_bookmark()
    {
        if (o_.command != Command::NEW) return EXIT_OK;
        if (bookmark_path_.empty())
            return complain(EXIT_USAGE, "no HOME or XDG_STATE_HOME for the bookmark: give --bookmark FILE");
        Bookmark mark;
        bool missing = false;
        std::string why = load_bookmark(bookmark_path_, mark, missing);
        if (missing) return EXIT_OK;
        if (!why.empty()) {
            complain(EXIT_OK, bookmark_path_ + ": " + why + "; every record counts as new");
            return EXIT_OK;
        }
        std::string before = file_.bytes_at(mark.start.offset - std::min(mark.check_length, mark.start.offset),
                                            mark.check_length);
        switch (bookmark_fit(mark, file_.size(), before)) {
        case Fit::FITS: options_.start = mark.start; break;
        case Fit::SHORTER:
            complain(EXIT_OK,
                     path_ + " is shorter than when new last read it (cut, or replaced): every record counts as new");
            break;
        case Fit::CHANGED:
            complain(EXIT_OK, path_ + " is not as new last read it (replaced, or edited): every record counts as new");
            break;
        }
        return EXIT_OK;
    }

    bool chosen(const Record& r) const
    {
        if (o_.has_name && !contains_folded(r.caller, needle_)) return false;
        if ((o_.since.valid || o_.until.valid) && !r.when.valid) return false;
        if (o_.since.valid && r.when.key() < o_.since.key()) return false;
        if (o_.until.valid && r.when.key() > o_.until.key()) return false;
        return true;
    }

    // One reading of the file, the chosen records handed to `take`.
    int read(const Take& take)
    {
        Reader reader(path_, err_, chosen_, take);
        end_ = read_answers(file_.bytes_from(options_.start.offset), options_, reader);
        return read_end(reader);
    }

    int read_end(Reader& reader)
    {
        if (!file_.read_error().empty()) return complain(EXIT_IO, path_ + ": " + file_.read_error());
        if (!reader.finish(end_, options_.start.offset == 0))
            return complain(EXIT_DATA, path_ + ": not an answers file (no line of 62 asterisks in it)");
        return EXIT_OK;
    }

    std::size_t bytes_to_read() const { return file_.size() - options_.start.offset; }

    // --threads, or a thread a core (at most MAX_THREADS), and no more than the file is worth;
    // a chunk size given (by a test) takes the threads as they are.
    ChunkSettings chunking() const
    {
        unsigned threads = o_.threads > 0 ? o_.threads : std::min(available_cores(), MAX_THREADS);
        if (o_.chunk_size > 0) return {o_.chunk_size, threads};
        std::size_t worth = std::max<std::size_t>(1, bytes_to_read() / BYTES_FOR_A_THREAD);
        return {DEFAULT_CHUNK_SIZE, static_cast<unsigned>(std::min<std::size_t>(threads, worth))};
    }

    // A large file is read by several threads (a chunk size given forces it).
    bool in_chunks() const
    {
        if (o_.chunk_size > 0) return true;
        return bytes_to_read() >= THREADS_FROM && chunking().threads > 1;
    }

    ChunkedReader chunks() { return ChunkedReader(file_.pieces(), file_.size(), options_, chunking()); }

    using Put = std::function<void(std::string_view)>;

    // The reading in chunks: each chunk's records formatted by a visitor of `make`'s, its
    // notes said and its text handed to `put`, in order.
    int read_in_chunks(ChunkedReader& chunks, const ChunkedReader::MakeVisitor& make, const Put& put)
    {
        Take none = [](const Record&) {};
        Reader reader(path_, err_, chosen_, none);
        end_ = chunks.read(make, [&](ChunkVisitor& visitor) {
            auto& chunk = static_cast<ChunkOutput&>(visitor);
            for (const Note& n : chunk.notes()) reader.note(n);
            if (chunk.saw_record()) reader.saw_record();
            put(chunk.text());
        });
        return read_end(reader);
    }

    int read_in_chunks(const ChunkedReader::MakeVisitor& make, const Put& put)
    {
        ChunkedReader reading = chunks();
        return read_in_chunks(reading, make, put);
    }

    int dispatch()
    {
        needle_ = folded(o_.name);
        chosen_ = [this](const Record& r) { return this->chosen(r); };
        switch (o_.command) {
        case Command::LIST: return list();
        case Command::SHOW: return show();
        case Command::NEW: return show_new();
        case Command::EXPORT: return o_.format == Format::CSV ? export_csv() : export_json();
        case Command::SUMMARY: return summary();
        default: return EXIT_USAGE;
        }
    }

    void put(std::string_view text) { sink_.put(text); }

    int list()
    {
        if (in_chunks())
            return read_in_chunks([this] { return std::make_unique<ListChunk>(chosen_); },
                                  [this](std::string_view text) { put(text); });
        return read([this](const Record& r) {
            append_list_line(sink_.text(), r);
            sink_.spill();
        });
    }

    void show_record(const Record& r)
    {
        if (shown_ > 0) sink_.text() += '\n';
        ++shown_;
        append_record_text(sink_.text(), r);
        sink_.spill();
    }

    int show()
    {
        int status = read([this](const Record& r) {
            if (o_.has_name || r.number == o_.number) show_record(r);
        });
        if (status != EXIT_OK || shown_ > 0) return status;
        if (o_.has_name)
            return complain(EXIT_NOT_FOUND, "no record of a caller named like " + to_utf8(o_.name) + " in " + path_);
        return complain(EXIT_NOT_FOUND, "no record " + std::to_string(o_.number) + " in " + path_ + " (it holds " +
                                            std::to_string(end_.resume.records) + ")");
    }

    int show_new()
    {
        int status = read([this](const Record& r) { show_record(r); });
        if (status == EXIT_OK && end_.resume.records == options_.start.records)
            complain(EXIT_OK, "no new records in " + path_);
        return status;
    }

    int move_bookmark()
    {
        const ReadStart& resume = end_.resume;
        std::size_t check = std::min(resume.offset, CHECK_LENGTH);
        Bookmark mark = bookmark_at(path_, resume, file_.bytes_at(resume.offset - check, check));
        std::string why = save_bookmark(bookmark_path_, mark);
        return why.empty() ? EXIT_OK : complain(EXIT_CANT_CREATE, why);
    }

    // One reading: the rows are held until every column is known.
    int export_csv()
    {
        if (in_chunks()) return export_csv_in_chunks();
        CsvWriter csv(sink_, o_.raw);
        if (int status = read([&csv](const Record& r) { csv.row(r); })) return status;
        csv.finish();
        return EXIT_OK;
    }

    // The columns gathered by the survey, then the heading and the rows of each chunk.
    int export_csv_in_chunks()
    {
        ChunkedReader reading = chunks();
        QuestionColumns columns;
        reading.survey([this] { return std::make_unique<ColumnsChunk>(chosen_); },
                       [&columns](ChunkVisitor& visitor) { columns.add(static_cast<ColumnsChunk&>(visitor).columns); });
        CsvWriter(sink_, o_.raw, columns).heading();
        return read_in_chunks(
            reading, [this, &columns] { return std::make_unique<CsvChunk>(chosen_, o_.raw, columns); },
            [this](std::string_view text) { put(text); });
    }

    int export_json()
    {
        JsonWriter json(sink_);
        int status = EXIT_OK;
        if (in_chunks()) {
            status = read_in_chunks([this] { return std::make_unique<JsonChunk>(chosen_); },
                                    [&json](std::string_view text) { json.join(text); });
        } else {
            status = read([&json](const Record& r) { json.record(r); });
        }
        json.finish();
        return status;
    }

    int summary()
    {
        Tally tally;
        if (int status = read([this, &tally](const Record& r) {
                tally.take(r);
                note_date(r);
            }))
            return status;
        std::size_t top = o_.top > 0 ? o_.top : DEFAULT_TOP;
        if (o_.html.empty()) {
            append_summary_text(sink_.text(), tally.result(), top);
            return EXIT_OK;
        }
        facts_.file = path_;
        std::string page = summary_page(tally.result(), top, facts_);
        if (o_.html == STANDARD_INPUT) {
            sink_.text() += page;
            return EXIT_OK;
        }
        std::string why = write_output_file(o_.html, page);
        return why.empty() ? EXIT_OK : complain(EXIT_CANT_CREATE, o_.html + ": " + why);
    }

    void note_date(const Record& r)
    {
        ++facts_.records;
        if (!r.when.valid) return;
        std::string day = iso_text(r.when).substr(0, ISO_DATE_LENGTH);
        if (facts_.first_date.empty() || day < facts_.first_date) facts_.first_date = day;
        if (day > facts_.last_date) facts_.last_date = day;
    }

    static constexpr std::size_t ISO_DATE_LENGTH = 10;  // "1991-04-01"

    const Options& o_;
    std::FILE* err_;
    Sink sink_;
    std::string path_;
    AnswersFile file_;
    ReadOptions options_;
    ReadEnd end_;
    std::string bookmark_path_;
    std::string needle_;
    Chosen chosen_;
    long shown_ = 0;
    PageFacts facts_;
};

}  // namespace

int run_command(const Options& options, std::FILE* out, std::FILE* err) { return Run(options, out, err).go(); }

}  // namespace answers
