// The ANSI interpreter: bytes written to standard output, and the cell, cursor and
// attribute that the local screen shows afterwards.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "fixtures/door_test.h"
#include "kit/console/ansi.h"
#include "kit/console/local_screen.h"
#include "kit/door_state.h"
#include "pc/boot.h"
#include "pc/env.h"
#include "pc/video.h"

namespace {

// Feeds escape sequences to the ANSI interpreter and reads the result back from the emulated
// screen. Bytes arrive through ansi_write or through the driver slots of std_output; the parser
// keeps its open sequence, parameters and colours in door.console, so a sequence can carry over
// from one write to the next. start() rebuilds the screen and that state, and the table calls it
// again for each case. The remaining tests cover what a table row cannot show: attributes of
// single cells, the cursor_moved flag, monochrome screens and the driver slots.
class Ansi : public fixtures::DoorTest {
protected:
    void start(const pc::EnvList& env = {})
    {
        boot({}, env);
        // The video reset comes before local_init and ansi_install, because the interpreter takes
        // its first colours from the cell under the cursor.
        pc::reset_video();
        reset_door_state();
        local_init();
        ansi_install(std_output);
    }
    void SetUp() override { start(); }

    static void write_all(const std::vector<std::string>& writes)
    {
        // Each string is a separate call, so a case can break a sequence at any byte.
        for (const std::string& w : writes) ansi_write(w);
    }
    static int column()
    {
        int c = 0, r = 0;
        pc::screen_cursor(c, r);
        return c;
    }
    static int row()
    {
        int c = 0, r = 0;
        pc::screen_cursor(c, r);
        return r;
    }
};

struct Case {
    const char* name;
    std::vector<std::string> writes;  // each one write of standard output
    int column;                       // cursor afterwards (screen columns and rows from 1)
    int row;
    std::uint8_t attr;  // current text attribute afterwards
    // Trailing blanks are not part of the row's text, so an empty row compares equal to "".
    int text_row;       // and a row of the screen, as text
    std::string text;
};

// Kept apart from the text that follows it: a hex escape takes in every hex digit after it, so
// "\x1b7" would be read as one number. It is defined before CASES because that table is built from
// it.
const std::string ESC = "\x1b";

// The attribute holds the background in the high digit and the foreground in the low one: 1;33;44
// gives bright 8 + yellow 6 = E on blue 1, so 0x1E. Numbers keep 8 bits: 300 - 256 = 44, so column
// 10 moves to 54, while 50 + 44 = 94 is off the screen and refused. Up and left stop at the edge,
// but down is refused: 20 + 9 = 29 is past row 25.
const std::vector<Case> CASES = {
    {"clear with 2J", {"Hello\r\nWorld", ESC + "[2J"}, 1, 1, 0x07, 2, ""},
    {"clear without a parameter", {"Hello\r\nWorld", ESC + "[J"}, 1, 1, 0x07, 1, ""},
    {"position row;column", {ESC + "[10;5H"}, 5, 10, 0x07, 1, ""},
    {"f positions as H does", {ESC + "[7;3f"}, 3, 7, 0x07, 1, ""},
    {"H alone homes", {ESC + "[10;5H", ESC + "[H"}, 1, 1, 0x07, 1, ""},
    {"H with empty parameters homes", {ESC + "[10;5H", ESC + "[;H"}, 1, 1, 0x07, 1, ""},
    {"bright yellow on blue", {ESC + "[1;33;44m"}, 1, 1, 0x1E, 1, ""},
    {"reset", {ESC + "[1;33;44m", ESC + "[0m"}, 1, 1, 0x07, 1, ""},
    {"m alone changes nothing", {ESC + "[1;33;44m", ESC + "[m"}, 1, 1, 0x1E, 1, ""},
    {"blink", {ESC + "[5;32m"}, 1, 1, 0x82, 1, ""},
    {"a sequence split across two writes", {ESC + "[1;3", "1m"}, 1, 1, 0x0C, 1, ""},
    {"split right after ESC: the next write's [ is ignored", {"AB" + ESC, "[2J"}, 1, 1, 0x07, 1, ""},
    {"text after a sequence in the same write", {ESC + "[1mAB" + ESC + "[0mC"}, 4, 1, 0x07, 1, "ABC"},
    {"300 kept to 8 bits: 44 columns right", {ESC + "[1;10H", ESC + "[300C"}, 54, 1, 0x07, 1, ""},
    {"300C from column 50 leaves the window: no move", {ESC + "[1;50H", ESC + "[300C"}, 50, 1, 0x07, 1, ""},
    {"286 is 30 in 8 bits: black foreground", {ESC + "[286m"}, 1, 1, 0x00, 1, ""},
    {"ESC not followed by [: skipped, H executed", {ESC + "[5;5H", ESC + "7Hello"}, 5, 1, 0x07, 1, "ello"},
    {"up past the top stops at row 1", {ESC + "[3;3H", ESC + "[10A"}, 3, 1, 0x07, 1, ""},
    {"left past the edge stops at column 1", {ESC + "[3;3H", ESC + "[9D"}, 1, 3, 0x07, 1, ""},
    {"down and right", {ESC + "[2B", ESC + "[4C"}, 5, 3, 0x07, 1, ""},
    {"down past the window: no move", {ESC + "[20;1H", ESC + "[9B"}, 1, 20, 0x07, 1, ""},
    {"save and restore", {ESC + "[3;7H" + ESC + "[s" + ESC + "[5;5H" + ESC + "[u"}, 7, 3, 0x07, 1, ""},
    {"an eleventh parameter is dropped", {ESC + "[1;1;1;1;1;1;1;1;1;1;31m"}, 1, 1, 0x0F, 1, ""},
    {"an unknown letter ends the sequence", {ESC + "[5XAB"}, 3, 1, 0x07, 1, "AB"},
    {"other characters inside are ignored", {ESC + "[1 ;? 4 4m"}, 1, 1, 0x1F, 1, ""},
    {"erase to end of line", {"ABCDEF\r" + ESC + "[3C" + ESC + "[K"}, 4, 1, 0x07, 1, "ABC"},
};

TEST_F(Ansi, TableOfCases)
{
    for (const Case& c : CASES) {
        SCOPED_TRACE(c.name);
        // Cursor, colours and an open sequence would otherwise carry over from the case before.
        start();
        write_all(c.writes);
        EXPECT_EQ(column(), c.column);
        EXPECT_EQ(row(), c.row);
        EXPECT_EQ(text_attr(), c.attr);
        EXPECT_EQ(pc::screen_text(c.text_row), c.text);
        EXPECT_FALSE(door.console.escape_state);
    }
}

TEST_F(Ansi, TextTakesTheAttributeOfItsSequence)
{
    // The attribute is taken as each character is written: A and B get bright white 0x0F, and the
    // reset before C does not repaint them.
    ansi_write(ESC + "[1mAB" + ESC + "[0mC");
    EXPECT_EQ(pc::screen_attr(1, 1), 0x0F);
    EXPECT_EQ(pc::screen_attr(2, 1), 0x0F);
    EXPECT_EQ(pc::screen_attr(3, 1), 0x07);
}

TEST_F(Ansi, ClearUsesTheCurrentAttribute)
{
    ansi_write("text" + ESC + "[44m" + ESC + "[2J");
    // Blue background 1 with the default foreground 7. The last cell is checked as well, since the
    // clear has to fill all 25 rows.
    EXPECT_EQ(pc::screen_attr(1, 1), 0x17);
    EXPECT_EQ(pc::screen_attr(80, 25), 0x17);
}

TEST_F(Ansi, PositioningSetsCursorMovedAndColoursDoNot)
{
    // The flag reports that a positioning sequence was run, not that the position changed: [1A on
    // the top row sets it too. The test clears it by hand before each sequence.
    for (const char* seq : {"[1A", "[1B", "[1C", "[1D", "[1;1H", "[1;1f", "[u"}) {
        door.console.cursor_moved = false;
        ansi_write(ESC + seq);
        EXPECT_TRUE(door.console.cursor_moved) << seq;
    }
    // [2J homes the cursor and still leaves the flag alone.
    for (const char* seq : {"[0m", "[2J", "[K", "[s", "[5Z"}) {
        door.console.cursor_moved = false;
        ansi_write(ESC + seq);
        EXPECT_FALSE(door.console.cursor_moved) << seq;
    }
}

TEST_F(Ansi, SequenceStaysOpenAcrossWritesUntilALetter)
{
    ansi_write(ESC + "[1");
    EXPECT_TRUE(door.console.escape_state);
    // This write ends in the middle of a number: the 3 here and the 4 in the next write join up as
    // 34, blue.
    ansi_write(";3");
    EXPECT_TRUE(door.console.escape_state);
    ansi_write("4mX");
    EXPECT_FALSE(door.console.escape_state);
    EXPECT_EQ(pc::screen_attr(1, 1), 0x09);  // bright blue
    EXPECT_EQ(pc::screen_text(1), "X");
}

TEST_F(Ansi, MonochromeBackgroundClearsTheForeground)
{
    start({{"PC_MONO", "1"}});
    ASSERT_EQ(pc::video_mode(), pc::VIDEO_MODE_MONO);
    ansi_write(ESC + "[44m");
    // On colour the same sequence gives 0x17. Here the 7 is left out of the attribute but still
    // remembered, which is why black background plus bright gives 0x0F next.
    EXPECT_EQ(text_attr(), 0x10);
    ansi_write(ESC + "[1;40m");  // background black again: the foreground is kept
    EXPECT_EQ(text_attr(), 0x0F);
}

TEST_F(Ansi, ColourScreenKeepsTheForegroundOnABackground)
{
    ansi_write(ESC + "[44m");
    EXPECT_EQ(text_attr(), 0x17);
}

TEST_F(Ansi, ColoursStartFromTheAttributeUnderTheCursor)
{
    boot();
    pc::reset_video();
    // The cell is coloured before ansi_install runs. 0x1E splits into background 1 and foreground
    // E, which is the bright bit 8 plus colour 6.
    pc::video_write_cell(' ', 0x1E, 1);
    local_init();
    ansi_install(std_output);
    EXPECT_EQ(door.console.ansi_fg, 6);
    EXPECT_EQ(door.console.ansi_bg, 1);
    ansi_write(ESC + "[m");  // rebuilt from those colours and the bright bit: unchanged
    EXPECT_EQ(text_attr(), 0x1E);
}

TEST_F(Ansi, StandardOutputDriverSlotsInterpretTheBuffer)
{
    ASSERT_EQ(std_output.flush_func, ansi_flush);
    ASSERT_EQ(std_output.inout_func, ansi_flush);
    std::string text = ESC + "[2;3HHi";
    // Fills the buffer directly and sets buf_pos to the 8 bytes in it, the state a flush expects.
    // The flush must run the sequence and set buf_pos back to 0.
    std::copy(text.begin(), text.end(), std_output.own_buffer);
    std_output.buf_pos = static_cast<std::uint16_t>(text.size());
    EXPECT_EQ(std_output.flush_func(std_output), 0);
    EXPECT_EQ(std_output.buf_pos, 0);
    EXPECT_EQ(pc::screen_text(2), "  Hi");
}

TEST_F(Ansi, ReopeningStandardOutputKeepsTheInterpreter)
{
    // With both slots emptied, only the open function can put the interpreter back.
    std_output.inout_func = nullptr;
    std_output.flush_func = nullptr;
    ASSERT_NE(std_output.open_func, nullptr);
    EXPECT_EQ(std_output.open_func(std_output), 0);
    EXPECT_EQ(std_output.flush_func, ansi_flush);
    EXPECT_EQ(std_output.inout_func, ansi_flush);
}

TEST_F(Ansi, ParserAloneStoresParameters)
{
    // Beginning a sequence sets the parameters to 1, so an empty one such as the middle of "12;;7"
    // counts as 1. ansi_parse_char returns true only for the letter that ends the sequence.
    ansi_begin_sequence();
    for (char c : std::string("12;;7")) EXPECT_FALSE(ansi_parse_char(c));
    EXPECT_TRUE(ansi_parse_char('m'));
    EXPECT_EQ(door.console.param_count, 3);
    EXPECT_EQ(door.console.params[0], 12);
    EXPECT_EQ(door.console.params[1], 1);  // empty: keeps its 1
    EXPECT_EQ(door.console.params[2], 7);
    EXPECT_EQ(door.console.params[3], 1);
}

}  // namespace
