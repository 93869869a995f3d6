// BIOS video: geometry from the settings, the interrupt 10h services, and the PC_SCREEN
// dump (its format, when it is written, and that it is written atomically).
#include <gtest/gtest.h>

#include <dirent.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "fixtures/host_files.h"
#include "pc/boot.h"
#include "pc/idle.h"
#include "pc/process.h"
#include "pc/video.h"

namespace {

using fixtures::host_file_exists;
using fixtures::read_host_file;

// Splits at newlines, keeping empty lines in between but adding none for a final newline:
// "a\n\nb\n" gives "a", "" and "b". So the line counts below can't tell whether the dump ends in a
// newline.
std::vector<std::string> lines_of(const std::string& text)
{
    std::vector<std::string> lines;
    std::size_t at = 0;
    while (at < text.size()) {
        std::size_t end = text.find('\n', at);
        if (end == std::string::npos) end = text.size();
        lines.push_back(text.substr(at, end - at));
        at = end + 1;
    }
    return lines;
}

// Boots with PC_SCREEN set to a file in a fresh directory before each test. The drive is declared
// before dir because dir is initialised from it, and members are built in order of declaration.
class Video : public ::testing::Test {
protected:
    fixtures::TempDrive drive{"video-test"};
    std::string dir{drive.dir()};
    std::string dump;

    void SetUp() override
    {
        dump = dir + "/screen.txt";
        // The settings must be in place before reset_video, which takes the screen's geometry from
        // them.
        pc::boot_for_test({}, {{"PC_SCREEN", dump}});
        pc::reset_idle();
        pc::reset_video();
    }

    // Counts directory entries whose name does not start with a dot, so a temporary file or link
    // left beside the dump shows up as one too many.
    int files_in_dir()
    {
        int n = 0;
        DIR* d = opendir(dir.c_str());
        while (dirent* e = readdir(d))
            if (e->d_name[0] != '.') ++n;
        closedir(d);
        return n;
    }
};

TEST_F(Video, GeometryFromTheSettings)
{
    struct {
        const char* rows;
        const char* mono;
        int want_rows;
        std::uint8_t want_mode;
    } cases[] = {
        {"", "", 25, pc::VIDEO_MODE_COLOUR},
        {"43", "", 43, pc::VIDEO_MODE_COLOUR},
        {"50", "1", 50, pc::VIDEO_MODE_MONO},
        {"30", "", 25, pc::VIDEO_MODE_COLOUR},  // not a text mode the adapter has
    };
    for (const auto& c : cases) {
        pc::boot_for_test({}, {{"PC_ROWS", c.rows}, {"PC_MONO", c.mono}});
        pc::reset_video();
        EXPECT_EQ(pc::video_rows(), c.want_rows) << c.rows;
        // The font rows value is the last row's number, not a count: 42 for 43 rows.
        EXPECT_EQ(pc::video_font_rows(), c.want_rows - 1) << c.rows;
        EXPECT_EQ(pc::video_mode(), c.want_mode) << c.rows;
        EXPECT_EQ(pc::ega_info_byte() & pc::EGA_INFO_INACTIVE, 0);
    }
}

TEST_F(Video, PowerOnScreenIsBlankGrey)
{
    // The screen_ calls take column then row, counted from 1, while video_set_cursor takes row
    // then column, counted from 0.
    EXPECT_EQ(pc::screen_char(1, 1), ' ');
    EXPECT_EQ(pc::screen_attr(80, 25), pc::BLANK_ATTR);
    EXPECT_EQ(pc::screen_char(81, 1), 0);  // outside
    EXPECT_EQ(pc::screen_text(26), "");
}

TEST_F(Video, WriteCellRunsOnIntoTheNextRowsAndStopsAtTheEnd)
{
    pc::video_set_cursor(0, 78);
    // From column 78 two cells fit in row 0 and the other two land in columns 0 and 1 of row 1.
    // screen_text leaves off trailing blanks, hence plain "xx" for the second row.
    pc::video_write_cell('x', 0x1E, 4);
    EXPECT_EQ(pc::screen_text(1), std::string(78, ' ') + "xx");
    EXPECT_EQ(pc::screen_text(2), "xx");
    EXPECT_EQ(pc::screen_attr(2, 2), 0x1E);
    int column = 0, row = 0;
    pc::screen_cursor(column, row);
    EXPECT_EQ(column, 79);  // the cursor does not move
    pc::video_set_cursor(24, 79);
    // Only one of the 100 cells fits. The rest are dropped without wrapping to the top or
    // scrolling, so 'y' stays in the corner.
    pc::video_write_cell('y', 0x07, 100);
    EXPECT_EQ(pc::screen_char(80, 25), 'y');
    pc::video_set_cursor(25, 0);  // off the screen: nothing
    pc::video_write_cell('z', 0x07, 1);
    EXPECT_EQ(pc::video_read_cell(), 0);
}

TEST_F(Video, ScrollWindows)
{
    // Fills the first five rows with 111, 222, 333, 444 and 555, so each digit tells which row it
    // came from.
    for (int row = 0; row < 5; ++row) {
        pc::video_set_cursor(row, 0);
        pc::video_write_cell(static_cast<std::uint8_t>('1' + row), 0x07, 3);
    }
    pc::video_scroll_up(1, 0x70, 1, 1, 3, 1);  // rows 2-4, column 2 only
    EXPECT_EQ(pc::screen_text(2), "232");
    EXPECT_EQ(pc::screen_text(3), "343");
    EXPECT_EQ(pc::screen_text(4), "4 4");
    EXPECT_EQ(pc::screen_attr(2, 4), 0x70);
    // Moves the top five rows down by two: 111 goes from row 1 to row 3, and rows 1 and 2 are
    // blanked with attribute 1Fh.
    pc::video_scroll_down(2, 0x1F, 0, 0, 4, 79);
    EXPECT_EQ(pc::screen_text(1), "");
    EXPECT_EQ(pc::screen_attr(1, 2), 0x1F);
    EXPECT_EQ(pc::screen_text(3), "111");
    // A count of 0 blanks the whole window instead of moving it by nothing.
    pc::video_scroll_up(0, 0x07, 0, 0, 99, 99);  // clipped to the screen, cleared
    EXPECT_EQ(pc::screen_text(3), "");
}

TEST_F(Video, TeletypeScrollsAtTheBottom)
{
    pc::video_set_cursor(24, 0);
    // The line feed on the last row scrolls "ab" up to row 24, the carriage return puts 'c' in
    // column 1, and the bell is counted without taking a cell.
    for (char c : std::string("ab\r\nc\a")) pc::video_teletype(static_cast<std::uint8_t>(c));
    EXPECT_EQ(pc::screen_text(24), "ab");
    EXPECT_EQ(pc::screen_text(25), "c");
    EXPECT_EQ(pc::bell_count(), 1);
}

TEST_F(Video, DumpFormat)
{
    pc::video_set_cursor(0, 0);
    pc::video_write_cell(0xC9, 0x1F, 1);  // a box corner
    pc::video_set_cursor(0, 1);
    pc::video_write_cell(0x01, 0x07, 1);  // a face: every code is a glyph
    pc::video_set_cursor(0, 2);
    pc::video_write_cell(0x00, 0x8C, 1);  // 00h shows as a blank
    pc::video_set_cursor(24, 79);
    pc::video_write_cell('z', 0x70, 1);
    ASSERT_TRUE(pc::dump_screen_now(true));
    std::vector<std::string> lines = lines_of(read_host_file(dump));
    // 25 rows of text, the "--" separator and 25 rows of attributes.
    ASSERT_EQ(lines.size(), 51u);
    EXPECT_EQ(lines[0], "\u2554\u263A " + std::string(77, ' '));
    EXPECT_EQ(lines[24], std::string(79, ' ') + "z");
    EXPECT_EQ(lines[25], "--");
    // Attributes are two uppercase hex digits a cell, so a row is 160 characters and the last cell
    // starts at offset 158.
    std::string attrs = "1F078C";
    for (int i = 3; i < 80; ++i) attrs += "07";
    EXPECT_EQ(lines[26], attrs);
    EXPECT_EQ(lines[50].size(), 160u);
    EXPECT_EQ(lines[50].substr(158), "70");
    EXPECT_EQ(read_host_file(dump), pc::screen_dump());
    EXPECT_EQ(read_host_file(dump).back(), '\n');
}

// The new file of a dump is never written through a link planted under its name.
TEST_F(Video, DumpNeverWritesThroughALinkUnderItsNewName)
{
    std::string victim = dir + "/victim";
    fixtures::write_host_file(victim, "keep");
    // The link has to carry the very name the dump gives its new file, process id included. Under
    // another name it would survive and make the file count below 3.
    ASSERT_EQ(symlink(victim.c_str(), (dump + ".new." + std::to_string(getpid())).c_str()), 0);
    ASSERT_TRUE(pc::dump_screen_now(true));
    EXPECT_EQ(read_host_file(victim), "keep");
    EXPECT_EQ(read_host_file(dump), pc::screen_dump());
    EXPECT_EQ(files_in_dir(), 2);  // the dump and the victim: the link is gone
}

TEST_F(Video, DumpHas43RowsOnA43RowScreen)
{
    // Booting replaces the earlier settings, so PC_SCREEN has to be given again.
    pc::boot_for_test({}, {{"PC_SCREEN", dump}, {"PC_ROWS", "43"}});
    pc::reset_video();
    ASSERT_TRUE(pc::dump_screen_now(true));
    std::vector<std::string> lines = lines_of(read_host_file(dump));
    // 43 rows of text, the separator and 43 rows of attributes.
    ASSERT_EQ(lines.size(), 87u);
    EXPECT_EQ(lines[43], "--");
}

TEST_F(Video, IdleCallDumpsOnlyAfterTheScreenChanged)
{
    // The first idle call after a reset writes the dump even though nothing has been drawn yet.
    pc::int15_idle();
    ASSERT_TRUE(host_file_exists(dump));
    // With the file removed, its reappearance shows that a later idle call wrote it.
    unlink(dump.c_str());
    pc::int15_idle();
    EXPECT_FALSE(host_file_exists(dump));  // nothing changed
    // This goes round the video services, so the change has to be noticed from the memory itself.
    pc::video_memory()[0] = 'Q';           // a direct write counts too
    pc::int15_idle();
    ASSERT_TRUE(host_file_exists(dump));
    EXPECT_EQ(read_host_file(dump).substr(0, 1), "Q");
    EXPECT_EQ(files_in_dir(), 1);  // no temporary file left behind
}

TEST_F(Video, ExitWritesTheFinalScreen)
{
    // terminate ends the process it runs in, so it gets a child of its own and the parent reads
    // the dump once the child is gone.
    pid_t child = fork();
    if (child == 0) {
        pc::boot_for_test({}, {{"PC_SCREEN", dump}});
        pc::video_set_cursor(3, 0);
        for (char c : std::string("goodbye")) pc::video_teletype(static_cast<std::uint8_t>(c));
        pc::terminate(0);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    std::vector<std::string> lines = lines_of(read_host_file(dump));
    ASSERT_EQ(lines.size(), 51u);
    // Cursor row 3 counts from 0, as do the dump's lines, so the text is in lines[3].
    EXPECT_EQ(lines[3].substr(0, 7), "goodbye");
}

TEST_F(Video, NoDumpWithoutTheSetting)
{
    pc::boot_for_test({});
    pc::reset_video();
    // Having no dump file to write counts as success, not as a failure.
    EXPECT_TRUE(pc::dump_screen_now(true));
    pc::int15_idle();
    EXPECT_EQ(files_in_dir(), 0);
}

}  // namespace
