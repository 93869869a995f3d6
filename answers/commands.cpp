// commands: find the file, read it, say what did not fit, pick the records, run the command.
#include "answers/commands.h"

#include <string>
#include <vector>

#include "answers/answers_file.h"
#include "answers/answers_reader.h"
#include "answers/board_files.h"
#include "answers/bookmark.h"
#include "answers/cp437_text.h"
#include "answers/csv_export.h"
#include "answers/json_export.h"
#include "answers/listing.h"
#include "answers/summary.h"
#include "answers/summary_html.h"
#include "answers/text_sink.h"
#include "launcher/host_file.h"

#ifndef QUIZZEL_VERSION
#define QUIZZEL_VERSION "unknown"
#endif

namespace answers {

namespace {

using Selection = std::vector<const Record*>;

class Run {
public:
    Run(const Options& o, std::FILE* out, std::FILE* err) : o_(o), out_(out), err_(err), sink_(out) {}

    int go()
    {
        if (o_.command == Command::HELP) return say_usage();
        if (o_.command == Command::VERSION) return say_version();
        if (int status = find_file()) return status;
        if (int status = read_file()) return status;
        if (int status = take_bookmark()) return status;
        if (int status = read_records()) return status;
        int status = dispatch();
        if (status == EXIT_OK || status == EXIT_NOT_FOUND) {
            if (!sink_.finish()) return complain(EXIT_IO, "the output could not be written");
        }
        if (status == EXIT_OK && o_.command == Command::NEW && !o_.peek) status = move_bookmark();
        return status;
    }

private:
    int complain(int status, const std::string& message)
    {
        std::fprintf(err_, "%s: %s\n", PROGRAM, message.c_str());
        return status;
    }

    void note(long line, const std::string& text)
    {
        std::fprintf(err_, "%s: %s:%ld: %s\n", PROGRAM, path_.c_str(), line, text.c_str());
    }

    int say_usage()
    {
        std::fputs(USAGE, out_);
        return std::fflush(out_) == 0 ? EXIT_OK : EXIT_IO;
    }

    int say_version()
    {
        std::fprintf(out_, "%s %s\n", PROGRAM, QUIZZEL_VERSION);
        return std::fflush(out_) == 0 ? EXIT_OK : EXIT_IO;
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
        why = count_script_questions(files.script, script_questions_);
        if (why.empty()) has_script_ = true;
        else complain(EXIT_OK, files.script + ": " + why + " (the records are not checked against the script)");
        return EXIT_OK;
    }

    int read_file()
    {
        std::string why = read_answers_file(path_, file_);
        if (!why.empty()) return complain(EXIT_NO_INPUT, path_ + ": " + why);
        if (!file_.warning.empty()) complain(EXIT_OK, path_ + ": " + file_.warning);
        return EXIT_OK;
    }

    // new: where the last new stopped, when the file still holds what it held there.
    int take_bookmark()
    {
        if (o_.command != Command::NEW) return EXIT_OK;
        bookmark_path_ = o_.bookmark.empty() ? default_bookmark_path(path_) : o_.bookmark;
        if (bookmark_path_.empty()) return complain(EXIT_USAGE, "no HOME or XDG_STATE_HOME for the bookmark: give --bookmark FILE");
        Bookmark mark;
        bool missing = false;
        std::string why = load_bookmark(bookmark_path_, mark, missing);
        if (missing) return EXIT_OK;
        if (!why.empty()) {
            complain(EXIT_OK, bookmark_path_ + ": " + why + "; every record counts as new");
            return EXIT_OK;
        }
        switch (bookmark_fit(mark, file_.bytes)) {
        case Fit::FITS: start_ = mark.start; break;
        case Fit::SHORTER:
            complain(EXIT_OK, path_ + " is shorter than when new last read it (cut, or replaced): every record counts as new");
            break;
        case Fit::CHANGED:
            complain(EXIT_OK, path_ + " is not as new last read it (replaced, or edited): every record counts as new");
            break;
        }
        return EXIT_OK;
    }

    int read_records()
    {
        reading_ = read_answers(file_.bytes, start_);
        if (has_script_) note_longer_than_script(reading_, script_questions_);
        if (start_.offset == 0 && !reading_.found_separator && !reading_.notes.empty())
            return complain(EXIT_DATA, path_ + ": not an answers file (no line of 62 asterisks in it)");
        for (const Note& n : reading_.notes) note(n.line, n.text);
        if (reading_.notes_left_out > 0)
            complain(EXIT_OK, path_ + ": " + std::to_string(reading_.notes_left_out) + " more notes left out");
        select();
        return EXIT_OK;
    }

    void select()
    {
        std::string needle = folded(o_.name);
        for (const Record& r : reading_.records) {
            if (o_.has_name && !contains_folded(r.caller, needle)) continue;
            if ((o_.since.valid || o_.until.valid) && !r.when.valid) continue;
            if (o_.since.valid && r.when.key() < o_.since.key()) continue;
            if (o_.until.valid && r.when.key() > o_.until.key()) continue;
            selected_.push_back(&r);
        }
    }

    int dispatch()
    {
        switch (o_.command) {
        case Command::LIST: return list();
        case Command::SHOW: return show();
        case Command::NEW: return show_new();
        case Command::EXPORT: return export_records();
        case Command::SUMMARY: return summary();
        default: return EXIT_USAGE;
        }
    }

    int list()
    {
        for (const Record* r : selected_) {
            append_list_line(sink_.text(), *r, reading_.pairs_of(*r));
            sink_.spill();
        }
        return EXIT_OK;
    }

    void show_records(const Selection& records)
    {
        bool first = true;
        for (const Record* r : records) {
            if (!first) sink_.text() += '\n';
            first = false;
            append_record_text(sink_.text(), *r, file_.bytes);
            sink_.spill();
        }
    }

    int show()
    {
        Selection shown;
        for (const Record* r : selected_)
            if (o_.has_name || r->number == o_.number) shown.push_back(r);
        if (shown.empty()) return complain(EXIT_NOT_FOUND, not_found());
        show_records(shown);
        return EXIT_OK;
    }

    std::string not_found() const
    {
        if (o_.has_name) return "no record of a caller named like " + to_utf8(o_.name) + " in " + path_;
        return "no record " + std::to_string(o_.number) + " in " + path_ + " (it holds " +
               std::to_string(reading_.records.size()) + ")";
    }

    int show_new()
    {
        if (reading_.records.empty()) complain(EXIT_OK, "no new records in " + path_);
        show_records(selected_);
        return EXIT_OK;
    }

    int move_bookmark()
    {
        std::string why = save_bookmark(bookmark_path_, bookmark_at(path_, file_.bytes, reading_.resume));
        return why.empty() ? EXIT_OK : complain(EXIT_CANT_CREATE, why);
    }

    int export_records()
    {
        if (o_.format == Format::CSV) write_csv(sink_, reading_, selected_, o_.raw);
        else write_json(sink_, reading_, selected_);
        return EXIT_OK;
    }

    int summary()
    {
        std::size_t top = o_.top > 0 ? o_.top : DEFAULT_TOP;
        std::vector<QuestionTally> questions = tally(reading_, selected_);
        if (o_.html.empty()) {
            append_summary_text(sink_.text(), questions, top);
            return EXIT_OK;
        }
        std::string page = summary_page(questions, top, page_facts());
        if (o_.html == STANDARD_INPUT) {
            sink_.text() += page;
            return EXIT_OK;
        }
        std::string why = launcher::replace_file(o_.html, page);
        return why.empty() ? EXIT_OK : complain(EXIT_CANT_CREATE, o_.html + ": " + why);
    }

    PageFacts page_facts() const
    {
        PageFacts facts;
        facts.file = path_;
        facts.records = static_cast<long>(selected_.size());
        for (const Record* r : selected_) {
            if (!r->when.valid) continue;
            std::string day = iso_text(r->when).substr(0, 10);
            if (facts.first_date.empty() || day < facts.first_date) facts.first_date = day;
            if (day > facts.last_date) facts.last_date = day;
        }
        return facts;
    }

    const Options& o_;
    std::FILE* out_;
    std::FILE* err_;
    Sink sink_;
    std::string path_;
    bool has_script_ = false;
    std::size_t script_questions_ = 0;
    FileRead file_;
    std::string bookmark_path_;
    ReadStart start_;
    Reading reading_;
    Selection selected_;
};

}  // namespace

int run_command(const Options& options, std::FILE* out, std::FILE* err)
{
    return Run(options, out, err).go();
}

}  // namespace answers
