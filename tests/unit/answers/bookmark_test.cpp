// The bookmark of new: its text read back, a damaged one refused, and the check that tells a
// file that was cut, replaced or edited from one that was only appended to.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "answers/bookmark.h"
#include "fixtures/host_files.h"

namespace {

using answers::Bookmark;
using answers::Fit;

TEST(Bookmark, TextReadBack)
{
    // The three numbers are offset, line and records. The last argument is the text just before
    // the offset; its 3 bytes give the check length expected below.
    Bookmark mark = answers::bookmark_at("/srv/bbs/QUIZ/ANSWERS.TXT", {5000, 120, 9}, "abc");
    Bookmark again;
    ASSERT_EQ(answers::parse_bookmark(answers::bookmark_text(mark), again), "");
    EXPECT_EQ(again.file, mark.file);
    EXPECT_EQ(again.start.offset, 5000u);
    EXPECT_EQ(again.start.line, 120);
    EXPECT_EQ(again.start.records, 9);
    EXPECT_EQ(again.check_length, 3u);
    EXPECT_EQ(again.check, mark.check);

    for (const char* bad : {"offset=1\nline=1\nrecords=0\n", "offset=x\nline=1\nrecords=0\ncheck=0:0\n",
                            "offset=1\nline=0\nrecords=0\ncheck=0:0\n", "offset=1\nline=1\nrecords=0\ncheck=9999:0\n",
                            "offset=1\nline=1\nrecords=0\ncheck=0:zz\n", "garbage\n"}) {
        Bookmark b;
        EXPECT_NE(answers::parse_bookmark(bad, b), "") << bad;
    }
}

TEST(Bookmark, TheFileStillHoldsWhatItSaw)
{
    std::string file(10000, 'x');
    file[7000] = 'y';
    std::size_t offset = 8000;
    auto before = [](const std::string& f, std::size_t at) {
        // The CHECK_LENGTH bytes that end at `at`. A smaller `at` would wrap the unsigned
        // subtraction and make substr throw.
        return f.substr(at - answers::CHECK_LENGTH, answers::CHECK_LENGTH);
    };
    Bookmark mark = answers::bookmark_at("F", {offset, 50, 3}, before(file, offset));

    EXPECT_EQ(answers::bookmark_fit(mark, file.size(), before(file, offset)), Fit::FITS);
    std::string appended = file + "more records";
    // Appending leaves the bytes before offset 8000 as they were, so the bookmark still fits.
    EXPECT_EQ(answers::bookmark_fit(mark, appended.size(), before(appended, offset)), Fit::FITS);
    // One byte less than the offset is enough for SHORTER, whatever the text says.
    EXPECT_EQ(answers::bookmark_fit(mark, 7999, ""), Fit::SHORTER);
    std::string edited = file;
    // The size stays 10000, so only the check can notice this. The byte lies 1000 before the
    // offset, so CHECK_LENGTH must be at least 1000 to cover it.
    edited[7000] = 'z';
    EXPECT_EQ(answers::bookmark_fit(mark, edited.size(), before(edited, offset)), Fit::CHANGED);
}

TEST(Bookmark, KeptInTheStateDirectoryAndReplacedWhole)
{
    fixtures::TempDrive state("quizzel-answers-state");
    // Points the default path into the temporary directory, away from the user's own state; it
    // must come before default_bookmark_path is called.
    setenv("XDG_STATE_HOME", state.dir().c_str(), 1);
    std::string path = answers::default_bookmark_path("/no/such/dir/ANSWERS.TXT");
    EXPECT_EQ(path.rfind(state.dir() + "/quizzel-answers/ANSWERS.TXT-", 0), 0u) << path;
    // Two files of the same name in different directories need separate bookmarks, so the part
    // after "ANSWERS.TXT-" has to differ.
    EXPECT_NE(path, answers::default_bookmark_path("/other/ANSWERS.TXT"));

    Bookmark mark = answers::bookmark_at("/no/such/dir/ANSWERS.TXT", {10, 3, 1}, "0123456789");
    ASSERT_EQ(answers::save_bookmark(path, mark), "");
    Bookmark loaded;
    // Starts as true so that the check below proves load_bookmark clears it.
    bool missing = true;
    ASSERT_EQ(answers::load_bookmark(path, loaded, missing), "");
    EXPECT_FALSE(missing);
    EXPECT_EQ(loaded.check, mark.check);
    EXPECT_EQ(answers::load_bookmark(path + ".none", loaded, missing), "no such file");
    EXPECT_TRUE(missing);
}

}  // namespace
