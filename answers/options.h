// options: the command line of quizzel-answers.
//
//   quizzel-answers COMMAND [OPTION...] [ANSWERS_FILE]
//   quizzel-answers COMMAND [OPTION...] --board DIR
//
// COMMAND is list, show N (or show --name TEXT), new, export --csv|--json, summary, or
// summary --html FILE. Options go anywhere after the command, as --opt VALUE or --opt=VALUE;
// `--` ends them. See quizzel-answers(1).
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "answers/date_window.h"

namespace answers {

enum class Command { NONE, LIST, SHOW, NEW, EXPORT, SUMMARY, HELP, VERSION };
enum class Format { NONE, CSV, JSON };

struct Options {
    Command command = Command::NONE;
    std::string file;      // the answers file named; "" with --board
    std::string board;     // --board DIR
    std::string bookmark;  // --bookmark FILE (new); "" for the default place
    bool has_name = false;
    std::string name;    // --name, as CP437
    Stamp since, until;  // --since, --until; invalid when not given
    long number = 0;     // show N
    bool peek = false;   // new --peek
    Format format = Format::NONE;
    bool raw = false;      // export --csv --raw
    std::string html;      // summary --html FILE ("-": standard output)
    std::size_t top = 0;   // summary --top N; 0: the default
    unsigned threads = 0;  // --threads N (list, export): the most; 0: one a core, at most MAX_THREADS
    // The bytes of a chunk when several threads read the file; 0: the default. Not on the
    // command line: a test gives a small one to have even a small file read in chunks.
    std::size_t chunk_size = 0;
};

// The most threads --threads takes.
constexpr long MOST_THREADS = 64;

constexpr const char* USAGE =
    "usage: quizzel-answers COMMAND [OPTION...] [ANSWERS_FILE | --board DIR]\n"
    "\n"
    "commands:\n"
    "  list                      one line a record: number, caller, date and time, questions, answers\n"
    "  show N | show --name TEXT the record numbered N, or every record of a caller, as text\n"
    "  new [--peek]              the records appended since the last new (--peek: keep the bookmark)\n"
    "  export --csv [--raw]      CSV, one row a record and one column a question (--raw: no formula guard)\n"
    "  export --json             a JSON array of the records\n"
    "  summary [--top N]         the answers to each question and how often they were given\n"
    "  summary --html FILE       the same as a page with a bar chart a question\n"
    "\n"
    "options:\n"
    "  --board DIR               the board whose QUIZZEL.CNF (line 3) names the answers file\n"
    "  --name TEXT               only the callers whose name holds TEXT, in any case\n"
    "  --since DATE, --until DATE  only the records from or up to DATE (YYYY-MM-DD or mm-dd-yy;\n"
    "                            two-digit years 80-99 are 1980-1999, 00-79 are 2000-2079)\n"
    "  --bookmark FILE           where new keeps its place (default: in ~/.local/state)\n"
    "  --threads N               list and export: read a large file with at most N threads\n"
    "                            (default: one a core, at most 8; 1 reads it on one)\n"
    "  -h, -?, --help, --version\n";

// Reads the arguments after the program's name. Answers "" or what is wrong with them.
std::string parse_options(const std::vector<std::string>& args, Options& options);

}  // namespace answers
