// READBAS: lines, typed lines, tokens and the end of the file, through the one open file.
#include <gtest/gtest.h>

#include <string>

#include "fixtures/kit_board.h"
#include "kit/bbs/readbas.h"
#include "kit/door_state.h"
#include "kit/dos/memory_blocks.h"
#include "kit/util/heap_string.h"
#include "kit/util/line_split.h"

namespace {

using fixtures::caller_log_line;

// Differs from the empty string on purpose: an empty line in the middle of a file reads as "",
// while reading past the end gives this.
const std::string EOF_LINE(1, '\x1a');

// The reader keeps its one open file in the global door state, so a test opens a file, reads on
// from where the last call stopped, and closes it before opening the next.
class Readbas : public ::testing::Test {
protected:
    fixtures::KitBoard k;

    void SetUp() override { k.boot(); }

    // Opens a file of the system directory holding `text`.
    void open(const std::string& text, const std::string& name = "TEST.TXT")
    {
        // The file goes to the system directory, which is C:\PCB, so the full path is put together
        // to match on the next line.
        k.write_system_file(name, text);
        openfile(BoundedString<50>("C:\\PCB\\" + name));
        // An ASSERT needs a function that returns void, and a failure leaves only this helper, not
        // the test that called it.
        ASSERT_TRUE(door.life.ok_flag);
    }
};

TEST_F(Readbas, LinesAndTheEndOfTheFile)
{
    // Both CR LF and a lone LF end a line. A CR inside a line is dropped, which makes "thr\ree"
    // into "three", and the last line needs no ending.
    open("one\r\ntwo\nthr\ree\r\n\r\nlast");
    for (const char* line : {"one", "two", "three", "", "last"}) {
        // Asked before each read: neither the empty line nor the unfinished last one may look like
        // the end of the file.
        EXPECT_FALSE(readbas_eof());
        EXPECT_EQ(read_line(256), line);
    }
    EXPECT_TRUE(readbas_eof());
    // Reading past the end is allowed and can be repeated. Each kind of read has its own answer:
    // Ctrl-Z for a line or a token, 0 for a number and false for a switch.
    EXPECT_EQ(read_line(256), EOF_LINE);
    EXPECT_EQ(read_int_line(), 0);
    EXPECT_FALSE(read_bool_line());
    EXPECT_EQ(read_token(10), EOF_LINE);
    closefile();
    EXPECT_EQ(door.readbas.readbas_buffer, nullptr);
}

TEST_F(Readbas, CtrlZEndsTheFile)
{
    // The literal is split because a hex escape takes in all hex digits that follow, and the "a"
    // of "after" is one.
    open("one\r\n\x1a"
         "after\r\n");
    EXPECT_EQ(read_line(256), "one");
    EXPECT_TRUE(readbas_eof());
    EXPECT_EQ(read_line(256), EOF_LINE);
}

TEST_F(Readbas, LongLinesComeInPieces)
{
    // A size of 256 gives at most 255 characters, so 300 come as 255 and then 45. The changing
    // letters show that the second piece starts exactly where the first one stopped.
    std::string long_line(300, 'x');
    for (std::size_t i = 0; i < long_line.size(); ++i) long_line[i] = static_cast<char>('a' + i % 26);
    std::string exact(255, 'e');
    open(long_line + "\r\n" + exact + "\r\nnext\r\n");
    EXPECT_EQ(read_line(256), long_line.substr(0, 255));
    EXPECT_EQ(read_line(256), long_line.substr(255));
    // A line of exactly the size leaves no empty line behind it.
    EXPECT_EQ(read_line(256), exact);
    EXPECT_EQ(read_line(256), "next");
}

TEST_F(Readbas, SizeCutsTheLineAndSkipsTheRest)
{
    open("123456789012\r\nnext\r\n");
    // The size includes one more than the characters returned, so 5 gives "1234". Unlike a line
    // longer than 255, the rest of this one is thrown away and the next call starts on the next
    // line.
    EXPECT_EQ(read_line(5), "1234");
    EXPECT_EQ(read_line(256), "next");
}

TEST_F(Readbas, StringLinesLoseLeadingBlanksAndComments)
{
    // Blanks before a comment go together with it, but blanks at the end of a line without a
    // comment stay. A path with a blank left behind it therefore keeps that blank.
    open("C:\\PCB\\USERS  # main user file\r\n"
         "  C:\\PCB\\USERS  \r\n"
         "# all comment\r\n"
         "\t tab led\r\n");
    EXPECT_EQ(read_string_line(256), "C:\\PCB\\USERS");
    EXPECT_EQ(read_string_line(256), "C:\\PCB\\USERS  ");
    EXPECT_EQ(read_string_line(256), "");
    EXPECT_EQ(read_string_line(256), "tab led");
    EXPECT_EQ(read_string_line(256), EOF_LINE);

    // The comment sign is a setting of the reader, and with ';' in force '#' is ordinary text. The
    // leading blanks go here as well.
    door.readbas.comment_char = ';';
    BoundedString<255> s("  level 20 ; the members # not a comment now");
    strip_comment(s);
    EXPECT_EQ(s, "level 20");
}

TEST_F(Readbas, NumbersAndSwitches)
{
    struct Case {
        const char* line;
        std::int16_t number;
        bool yes;
    };
    // A number may have blanks before it, but a blank after it or a tab before it makes it 0. As a
    // switch, "-12" counts as yes just like "-1", and so does a capital "Y" but not "y". Values
    // too large wrap: 70000 - 65536 = 4464, and 123456789 leaves 52501, which is -13035 as a
    // signed value.
    const Case cases[] = {
        {"30", 30, false},
        {" 30", 30, false},
        {"30 ", 0, false},
        {"abc", 0, false},
        {"-12", -12, true},
        {"+7", 7, false},
        {"", 0, false},
        {"-1", -1, true},
        {"Y", 0, true},
        {"y", 0, false},
        {"\t5", 0, false},
        {" 0", 0, false},
        {"1234567890", -13035, false},  // the first nine characters, cut to 16 bits
        {"70000", 4464, false},
    };
    std::string text;
    for (const Case& c : cases) text += std::string(c.line) + "\r\n";
    // The same lines are read twice, once as numbers and once as switches. Each read uses up its
    // line, so the file is closed and opened again in between.
    open(text);
    for (const Case& c : cases) EXPECT_EQ(read_int_line(), c.number) << c.line;
    closefile();
    open(text);
    for (const Case& c : cases) EXPECT_EQ(read_bool_line(), c.yes) << c.line;
}

TEST_F(Readbas, TextLinesBecomeHeapStrings)
{
    std::string long_line(300, 'L');
    open("  Sysop Name  # kept as it is\r\n" + long_line + "\r\n");
    // One variable takes all four lines in turn and is freed once at the end.
    HeapString s = nullptr;
    read_text_line(s);
    EXPECT_EQ(heap_view(s), "  Sysop Name  # kept as it is");
    read_text_line(s);
    // The text keeps 254 characters while the reader moves on by 255, so character 255 of the line
    // is in neither piece.
    EXPECT_EQ(heap_view(s), long_line.substr(0, 254));
    read_text_line(s);  // the line came in pieces of 255
    EXPECT_EQ(heap_view(s), long_line.substr(255));
    read_text_line(s);
    EXPECT_EQ(heap_view(s), EOF_LINE);
    free_str(s);
}

TEST_F(Readbas, SkippedLinesAreLeftInTheWorkLine)
{
    open("a\r\nb\r\n  c # note\r\nd\r\n");
    // A count of zero or less reads nothing, so the next read still gets the first line.
    skip_lines(0);
    skip_lines(-3);
    EXPECT_EQ(read_line(256), "a");
    skip_lines(2);
    // The last line skipped is left here with its leading blanks and its comment removed, so "  c
    // # note" is found as "c".
    EXPECT_EQ(door.input.work_line, "c");
    EXPECT_EQ(read_line(256), "d");
}

TEST_F(Readbas, Tokens)
{
    // A comma or a CR LF ends a token, and a comment line is passed over as a whole. Leading
    // blanks are dropped but trailing ones stay, as "ABC " shows.
    open("  ABC ,DEF\r\n"
         "# a comment line\r\n"
         "ABCDEFGHIJKL,c:\\files\\,R3X\r\n"
         "tab\there\nand on,last");
    EXPECT_EQ(read_token(10), "ABC ");
    EXPECT_EQ(read_token(10), "DEF");
    EXPECT_EQ(read_token(10), "ABCDEFGHIL");  // the first nine, then the twelfth in the last place
    // A path is turned into capitals and loses its closing backslash.
    EXPECT_EQ(read_path_token(), "C:\\FILES");
    // The letters around the digit are ignored: "R3X" gives 3.
    EXPECT_EQ(read_int_token(), 3);
    EXPECT_EQ(read_token(20), "tab\there\nand on");  // a lone line feed does not end a token
    EXPECT_EQ(read_token(20), "last");
    EXPECT_EQ(read_token(20), EOF_LINE);
}

TEST_F(Readbas, FilesLargerThanTheBuffer)
{
    std::string text;
    for (int i = 1; i <= 2000; ++i) text += "line number " + std::to_string(i) + "\r\n";
    // Makes sure the text really needs several refills of the buffer, also if the buffer is made
    // larger one day.
    ASSERT_GT(text.size(), std::size_t{READBAS_BUFFER_SIZE} * 3);
    open(text);
    for (int i = 1; i <= 2000; ++i) ASSERT_EQ(read_line(256), "line number " + std::to_string(i));
    EXPECT_TRUE(readbas_eof());
}

TEST_F(Readbas, SplitterOnATextFileOfItsOwn)
{
    // The splitter works on any TextFile and does not touch the reader's one open file. A size of
    // 129 gives pieces of 128, so 200 characters come as 128 and 72.
    k.write_system_file("OWN.TXT", std::string(200, 'z') + "\r\nshort\r\n");
    TextFile f;
    assign_text(f, "C:\\PCB\\OWN.TXT");
    ASSERT_EQ(text_reset(f), 0);
    BoundedString<255> line;
    read_buffered_line(f, line, 129);
    EXPECT_EQ(line, std::string(128, 'z'));
    read_buffered_line(f, line, 129);
    EXPECT_EQ(line, std::string(72, 'z'));
    read_buffered_line(f, line, 129);
    EXPECT_EQ(line, "short");
    read_buffered_line(f, line, 129);
    EXPECT_EQ(line, EOF_LINE);
    text_close(f);
}

// A program beside the door (the launcher's set-up check) splits a BBS file in memory; it must
// find every line where the door's reader finds it, through the buffer refills included.
TEST_F(Readbas, TheLinesOfAFileInMemoryAreTheReadersLines)
{
    // Every third row ends in a lone LF and the others in CR LF, so both endings occur throughout
    // the text.
    std::string refills;
    for (int i = 0; i < 700; ++i) refills += "row " + std::to_string(i) + (i % 3 ? "\r\n" : "\n");
    const std::string files[] = {
        "one\r\ntwo\nthr\ree\r\n\r\nlast",  // CR LF, LF, a CR inside, no end on the last
        "mac\rlines\rend\r",                // lone CRs end nothing
        "cut\x1a"
        "after\r\nmore\r\n",  // a Ctrl-Z inside a line: reading goes on
        "one\r\n\x1a"
        "after\r\n",  // ... at the start of one: the end
        std::string(300, 'x') + "\r\n" + std::string(255, 'e') + "\r\n\r\n",
        "",
        "\r",
        refills,
    };
    for (const std::string& file : files) {
        open(file);
        // The second argument is the most lines wanted. The size of the file is always enough, as
        // each line takes at least one byte.
        std::vector<std::string> lines = readbas_lines(file, file.size());
        for (std::size_t i = 0; i < lines.size(); ++i)
            ASSERT_EQ(lines[i], std::string(read_line(256).view())) << "line " << i + 1;
        // Catches a list that is too short: after the last line in memory the reader must be at
        // its end too.
        EXPECT_EQ(read_line(256), EOF_LINE) << "after line " << lines.size();
        EXPECT_EQ(readbas_lines(file, 2).size(), std::min<std::size_t>(lines.size(), 2));
        // Needed before the next round, since opening a second file over an open one is logged as
        // a warning.
        closefile();
    }
}

TEST_F(Readbas, FailedOpensLeaveTheReaderClosed)
{
    // After a failed open the name is kept but there is no buffer. Asking for the end then gives
    // true, and closing with nothing open does no harm.
    openfile("");
    EXPECT_FALSE(door.life.ok_flag);
    openfile("C:\\PCB\\MISSING.TXT");
    EXPECT_FALSE(door.life.ok_flag);
    EXPECT_EQ(door.readbas.readbas_buffer, nullptr);
    EXPECT_EQ(door.readbas.readbas_name, "C:\\PCB\\MISSING.TXT");
    EXPECT_TRUE(readbas_eof());
    closefile();
}

TEST_F(Readbas, SecondOpenWarnsAndGoesOnWithTheSecondFile)
{
    // Stored before the free memory is measured, so that memory taken for the path cannot be
    // mistaken for a lost buffer.
    savestr(door.config.caller_log_path, "C:\\PCB\\CALLER");
    std::int32_t free_before = dos_maxavail();
    k.write_system_file("B.TXT", "from b\r\n");
    open("from a\r\n", "A.TXT");
    // There is deliberately no closefile between the two opens; the second one has to give back
    // the first buffer and read from its own file.
    openfile("C:\\PCB\\B.TXT");
    ASSERT_TRUE(door.life.ok_flag);
    EXPECT_EQ(read_line(256), "from b");
    closefile();
    // The first file's buffer went back with it.
    EXPECT_EQ(dos_maxavail(), free_before);

    // The warning goes to the caller log and names the new file first, then the one that was still
    // open.
    std::string warning = "      ?READBAS: openfile C:\\PCB\\B.TXT during C:\\PCB\\A.TXT!";
    EXPECT_EQ(k.read_system_file("CALLER"), caller_log_line(warning));
}

}  // namespace
