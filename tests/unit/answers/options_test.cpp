// The command line of quizzel-answers: what each command takes, and a clear reason for what
// it does not.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "answers/options.h"

namespace {

using answers::Command;
using answers::Options;

// parse_options returns the reason for a refusal, so an empty text means the line was taken.
// ASSERT_EQ stops at the first refusal, since the fields checked after it would mean nothing.
TEST(Options, WhatIsTaken)
{
    // One Options goes through every call here, so values left by an earlier line must not count
    // in a later one. The board set by the second call, for example, must not clash with the file
    // named in the third, as a file and a board together are refused.
    Options o;
    // A value may follow its option after an equals sign or as the next argument; both forms are
    // mixed here.
    ASSERT_EQ(answers::parse_options({"list", "--name=smith", "--since", "1991-01-01", "--until=12-31-25", "A.TXT"}, o),
              "");
    EXPECT_EQ(o.command, Command::LIST);
    EXPECT_EQ(o.file, "A.TXT");
    EXPECT_EQ(o.name, "smith");
    EXPECT_EQ(answers::iso_text(o.since), "1991-01-01T00:00");
    // The until date is taken to the end of its day and the since date from the start, so both
    // days named belong to the range.
    EXPECT_EQ(answers::iso_text(o.until), "2025-12-31T23:59");

    ASSERT_EQ(answers::parse_options({"show", "12", "--board", "/srv/bbs"}, o), "");
    EXPECT_EQ(o.number, 12);
    EXPECT_EQ(o.board, "/srv/bbs");
    // After a bare -- a leading dash no longer marks an option, so -odd-name is the file. The name
    // arrives in UTF-8 and is kept in CP437, where é is the single byte 0x82, ready to match the
    // bytes of the records.
    ASSERT_EQ(answers::parse_options({"show", "--name", "Jérôme", "--", "-odd-name"}, o), "");
    EXPECT_EQ(o.name, "J\x82r\x93me");
    EXPECT_EQ(o.file, "-odd-name");
    ASSERT_EQ(answers::parse_options({"new", "--peek", "--bookmark", "/tmp/b", "A"}, o), "");
    EXPECT_TRUE(o.peek);
    ASSERT_EQ(answers::parse_options({"export", "--csv", "--raw", "-"}, o), "");
    EXPECT_EQ(o.format, answers::Format::CSV);
    // A lone dash is taken as the file, not as an option; it stands for standard input, which new
    // refuses.
    EXPECT_EQ(o.file, "-");
    ASSERT_EQ(answers::parse_options({"summary", "--html", "out.html", "--top", "3", "A"}, o), "");
    EXPECT_EQ(o.top, 3u);
    ASSERT_EQ(answers::parse_options({"export", "--json", "--threads", "3", "A"}, o), "");
    EXPECT_EQ(o.threads, 3u);
    ASSERT_EQ(answers::parse_options({"--version"}, o), "");
    EXPECT_EQ(o.command, Command::VERSION);
    // Help is given although no file is named, which list alone would be refused for.
    ASSERT_EQ(answers::parse_options({"list", "--help"}, o), "");
    EXPECT_EQ(o.command, Command::HELP);
}

TEST(Options, WhatIsRefused)
{
    // Some lines have more than one thing wrong, and the text expected fixes which is reported:
    // show alone lacks both a number and a file but is told of the number, and list --name lacks a
    // file too but is told of the value. The thread counts 0 and 65 lie just outside the range on
    // either side.
    struct Case {
        std::vector<std::string> args;
        const char* error;
    } cases[] = {
        {{}, "a command is missing"},
        {{"lsit", "A"}, "unknown command lsit"},
        {{"list"}, "which answers file? Name it, or give --board DIR"},
        {{"list", "A", "--board", "B"}, "an answers file or --board, not both"},
        {{"list", "A", "B"}, "one answers file, not also B"},
        {{"list", "--frob", "A"}, "unknown option --frob"},
        {{"list", "--name"}, "--name needs a value"},
        {{"list", "--since", "yesterday", "A"}, "--since yesterday: not a date (YYYY-MM-DD or mm-dd-yy)"},
        {{"list", "--name", "\xe6\x97\xa5", "A"}, "--name \xe6\x97\xa5: not a name the door can have written (CP437)"},
        {{"show", "A"}, "show A: not a record number"},
        {{"show"}, "show needs a record number or --name"},
        {{"show", "0", "A"}, "show 0: not a record number"},
        {{"export", "A"}, "export needs --csv or --json"},
        {{"export", "--csv", "--json", "A"}, "--csv or --json, not both"},
        {{"export", "--json", "--raw", "A"}, "--raw goes with export --csv"},
        {{"list", "--peek", "A"}, "--peek goes with new"},
        {{"list", "--html", "x", "A"}, "--html and --top go with summary"},
        {{"summary", "--top", "0", "A"}, "--top 0: not a number from 1 up"},
        {{"new", "-"}, "new needs a file, not standard input"},
        {{"list", "--peek=yes", "A"}, "--peek takes no value"},
        {{"list", "--threads", "0", "A"}, "--threads 0: not a number from 1 to 64"},
        {{"list", "--threads=65", "A"}, "--threads 65: not a number from 1 to 64"},
        {{"summary", "--threads", "2", "A"}, "--threads goes with list and export"},
    };
    for (const Case& c : cases) {
        // A new Options for each case keeps a refused line's half-filled fields out of the next
        // one.
        Options o;
        EXPECT_EQ(answers::parse_options(c.args, o), c.error);
    }
}

}  // namespace
