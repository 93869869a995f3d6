// The local screen: start-up geometry, the window of the console device (wrap, scroll,
// control characters), cursor placement, and the local keyboard's extended keys.
#include <gtest/gtest.h>

#include <string>

#include "fixtures/door_test.h"
#include "kit/console/local_screen.h"
#include "kit/door_state.h"
#include "pc/boot.h"
#include "pc/env.h"
#include "pc/keyboard.h"
#include "pc/video.h"

namespace {

// Checks the local screen by writing through the console functions and reading cells, attributes
// and cursor back from the emulated video memory. local_init works out the geometry and picks
// direct or BIOS writes from the environment and the display; after that, text_window sets how
// many rows wrap, scroll and clear, and the rows below hold the status lines. goto_xy obeys that
// window, so tests put text in the status rows before narrowing it. One long test checks that both
// ways of writing leave the same screen.
class LocalScreen : public fixtures::DoorTest {
protected:
    void start(const pc::EnvList& env = {})
    {
        boot({}, env);
        pc::reset_video();
        pc::reset_keyboard();
        reset_door_state();
        local_init();
    }
    void SetUp() override { start(); }

    static void cursor(int& column, int& row) { pc::screen_cursor(column, row); }
};

struct InitCase {
    const char* name;
    pc::EnvList env;
    bool ega_inactive;
    int rows;
    bool direct_video;
    // Rows for the caller's text, with the two status rows taken off: 25 gives 23.
    int text_rows;
};

TEST_F(LocalScreen, StartUpGeometry)
{
    // Only direct video on an active EGA or VGA uses the extra rows: 43 - 2 = 41. With /BIO, OVCRT
    // or an inactive EGA the text area stays at 23, although the display still has 43 rows. An
    // inactive EGA keeps direct writes.
    const InitCase cases[] = {
        {"25 rows", {}, false, 25, true, 23},
        {"43-row EGA", {{"PC_ROWS", "43"}}, false, 43, true, 41},
        {"50-row VGA", {{"PC_ROWS", "50"}}, false, 50, true, 48},
        {"PCB with /BIO among other options", {{"PC_ROWS", "43"}, {"PCB", "/FOSSIL /BIO /X"}}, false, 43, false, 23},
        {"PCB without /BIO", {{"PCB", "/FOSSIL"}}, false, 25, true, 23},
        {"OVCRT set", {{"PC_ROWS", "43"}, {"OVCRT", "1"}}, false, 43, false, 23},
        {"EGA not the active display", {{"PC_ROWS", "43"}}, true, 43, true, 23},
    };
    for (const InitCase& c : cases) {
        SCOPED_TRACE(c.name);
        boot({}, c.env);
        pc::reset_video();
        // Set after the video reset and before local_init, which decides the geometry from it.
        if (c.ega_inactive) pc::set_ega_info_byte(pc::EGA_INFO_INACTIVE);
        reset_door_state();
        local_init();
        EXPECT_EQ(pc::video_rows(), c.rows);
        EXPECT_EQ(door.console.direct_video, c.direct_video);
        EXPECT_EQ(door.console.text_rows, c.text_rows);
        // The whole screen is the window: status rows included.
        EXPECT_EQ(door.console.win_bottom, c.text_rows + 2);
    }
}

TEST_F(LocalScreen, StatusRowsOfA43RowScreenAreTheLastTwo)
{
    start({{"PC_ROWS", "43"}});
    // With 41 text rows the status lines are rows 42 and 43. The window still covers the whole
    // screen here, so goto_xy accepts row 42.
    goto_xy(1, 42);
    console_write("status");
    EXPECT_EQ(pc::screen_text(42), "status");
    hide_cursor();
    int column = 0, row = 0;
    cursor(column, row);
    EXPECT_EQ(row, 44);  // parked one row below the screen
}

TEST_F(LocalScreen, WritingWrapsAtTheRightEdge)
{
    // The 80 characters fill row 1 exactly; the b opens row 2 and leaves the cursor in column 2.
    console_write(std::string(80, 'a') + "b");
    int column = 0, row = 0;
    cursor(column, row);
    EXPECT_EQ(row, 2);
    EXPECT_EQ(column, 2);
    EXPECT_EQ(pc::screen_text(2), "b");
}

TEST_F(LocalScreen, ControlCharacters)
{
    console_write("abc\ndef");
    EXPECT_EQ(pc::screen_text(2), "   def");  // LF keeps the column
    // After X the cursor is in column 2, so the first of the three backspaces below reaches column
    // 1 and the other two do nothing. None of them erases: Y simply overwrites X.
    console_write("\rX");
    EXPECT_EQ(pc::screen_text(2), "X  def");
    console_write("\b\b\bY");  // not past the left edge
    EXPECT_EQ(pc::screen_text(2), "Y  def");
    console_write("\a");
    EXPECT_EQ(pc::bell_count(), 1);
    EXPECT_EQ(pc::screen_text(2), "Y  def");
}

TEST_F(LocalScreen, LineFeedAtTheBottomScrollsOnlyTheTextWindow)
{
    // Row 24 is written before the window shrinks to 23 rows; afterwards goto_xy would refuse it.
    goto_xy(1, 24);
    console_write("status one");
    goto_xy(1, 1);
    console_write("first");
    text_window(23);
    goto_xy(1, 23);
    // The line feed on row 23 moves rows 1 to 23 up by one, so "last" ends on row 22 and the
    // cursor stays on 23.
    console_write("last\r\n");
    EXPECT_EQ(pc::screen_text(1), "");  // "first" scrolled out
    EXPECT_EQ(pc::screen_text(22), "last");
    EXPECT_EQ(pc::screen_text(23), "");
    EXPECT_EQ(pc::screen_text(24), "status one");
    int column = 0, row = 0;
    cursor(column, row);
    EXPECT_EQ(row, 23);
}

TEST_F(LocalScreen, ScrolledLinesTakeTheCurrentAttribute)
{
    text_window(23);
    set_text_attr(0x1F);
    goto_xy(1, 23);
    // The blank line scrolled in is filled with 0x1F. Row 24 is outside the window and keeps 0x07.
    console_write("\n");
    EXPECT_EQ(pc::screen_attr(1, 23), 0x1F);
    EXPECT_EQ(pc::screen_attr(1, 24), 0x07);
}

TEST_F(LocalScreen, TheBottomRightCellScrollsTheWindow)
{
    text_window(23);
    goto_xy(80, 23);
    // Filling the last cell scrolls at once, without waiting for another character, so the Z is
    // found on row 22 and the cursor at the start of row 23.
    console_write("Z");
    EXPECT_EQ(pc::screen_text(22), std::string(79, ' ') + "Z");
    int column = 0, row = 0;
    cursor(column, row);
    EXPECT_EQ(column, 1);
    EXPECT_EQ(row, 23);
}

TEST_F(LocalScreen, GotoXyRules)
{
    text_window(23);
    // The cases build on each other: a refused move is expected to leave the position set by the
    // case before, so their order matters. The test for values below 1 comes before the cut to 8
    // bits: 0 becomes 1 and is accepted, while 256 passes that test, turns into 0 and is refused.
    struct {
        std::int16_t column, row;
        int want_column, want_row;
    } cases[] = {
        {10, 5, 10, 5},   {0, -3, 1, 1},  // below 1 becomes 1
        {81, 5, 1, 1},                    // outside the window: no move (from the previous position)
        {5, 24, 1, 1},                    // row 24 is below the text window
        {257, 3, 1, 3},                   // only the low 8 bits count
        {256, 3, 1, 3},                   // 256 is 0 in 8 bits: refused
        {80, 23, 80, 23},
    };
    goto_xy(1, 1);
    for (const auto& c : cases) {
        goto_xy(c.column, c.row);
        EXPECT_EQ(cursor_column(), c.want_column) << c.column << "," << c.row;
        EXPECT_EQ(cursor_row(), c.want_row) << c.column << "," << c.row;
    }
}

TEST_F(LocalScreen, ClearWindowLeavesTheStatusRows)
{
    // Written while the window still reaches row 25.
    goto_xy(1, 25);
    console_write("keep");
    goto_xy(1, 3);
    console_write("gone");
    text_window(23);
    set_text_attr(0x1E);
    clear_window();
    EXPECT_EQ(pc::screen_text(3), "");
    // Column 80 of row 23 is the last cell of the window, so the clear has to reach it with the
    // current attribute.
    EXPECT_EQ(pc::screen_attr(80, 23), 0x1E);
    EXPECT_EQ(pc::screen_text(25), "keep");
    EXPECT_EQ(cursor_column(), 1);
    EXPECT_EQ(cursor_row(), 1);
}

TEST_F(LocalScreen, ClearToEndOfLine)
{
    console_write("ABCDEFGH");
    goto_xy(4, 1);
    set_text_attr(0x70);
    // The clear includes the cursor's own cell: column 4 takes 0x70, column 3 keeps 0x07, and the
    // cursor does not move.
    clear_to_eol();
    EXPECT_EQ(pc::screen_text(1), "ABC");
    EXPECT_EQ(pc::screen_attr(3, 1), 0x07);
    EXPECT_EQ(pc::screen_attr(4, 1), 0x70);
    EXPECT_EQ(pc::screen_attr(80, 1), 0x70);
    EXPECT_EQ(cursor_column(), 4);
}

TEST_F(LocalScreen, BiosWritesGiveTheSameScreen)
{
    start({{"PCB", "/BIO"}});
    // Stops the test if the BIOS path was not chosen; the checks below would pass on the direct
    // path too.
    ASSERT_FALSE(door.console.direct_video);
    set_text_attr(0x1E);
    console_write("Hello\r\nthere");
    EXPECT_EQ(pc::screen_text(1), "Hello");
    EXPECT_EQ(pc::screen_text(2), "there");
    EXPECT_EQ(pc::screen_attr(1, 2), 0x1E);
    EXPECT_EQ(cursor_column(), 6);
    EXPECT_EQ(cursor_row(), 2);
}

// Long runs of characters that wrap at the right edge and scroll the window, broken by
// control characters, in one write and split into pieces of every size: the same cells and
// cursor as the BIOS path writing them one at a time.
TEST_F(LocalScreen, DirectWritesOfLongRunsMatchTheBios)
{
    // The runs are i * 7 % 190 characters long, up to 189, so the longest wrap over more than two
    // rows. Each is followed by CR LF, except when i divides by 3: then it is two backspaces and
    // an x for odd i, or a lone LF for even i.
    std::string text;
    for (int i = 0; i < 40; ++i)
        text += std::string(static_cast<std::size_t>(i * 7 % 190), static_cast<char>('A' + i % 26)) + (i % 3   ? "\r\n"
                                                                                                       : i % 2 ? "\b\bx"
                                                                                                               : "\n");
    auto screen_after = [&](bool bios, std::size_t piece) {
        start(bios ? pc::EnvList{{"PCB", "/BIO"}} : pc::EnvList{});
        text_window(23);
        // Starting near the right edge and close to the bottom makes wrapping and scrolling begin
        // early.
        goto_xy(70, 20);
        set_text_attr(0x1E);
        // substr cuts the last piece short, so the piece size need not divide the length.
        for (std::size_t at = 0; at < text.size(); at += piece) console_write(std::string_view(text).substr(at, piece));
        std::string cells;
        for (int row = 1; row <= 25; ++row) {
            // The bar marks where a row's text ends, since its trailing blanks are left out. The
            // attributes of all 80 columns follow, so a difference in colour alone is caught too.
            cells += pc::screen_text(row) + "|";
            for (int column = 1; column <= 80; ++column) cells += static_cast<char>(pc::screen_attr(column, row));
        }
        int column = 0, row = 0;
        cursor(column, row);
        return cells + std::to_string(column) + "," + std::to_string(row);
    };
    std::string bios = screen_after(true, 1);
    // 79 and 80 sit on either side of a full row, 3 can part a CR from its LF, and the full length
    // is one single write.
    for (std::size_t piece : {std::size_t{1}, std::size_t{3}, std::size_t{79}, std::size_t{80}, text.size()}) {
        SCOPED_TRACE(piece);
        EXPECT_EQ(screen_after(false, piece), bios);
    }
}

TEST_F(LocalScreen, SetCursorBypassesTheWindow)
{
    text_window(10);
    // goto_xy would refuse row 20 with a window of 10 rows; set_cursor takes screen positions as
    // they are.
    set_cursor(5, 20);
    int column = 0, row = 0;
    cursor(column, row);
    EXPECT_EQ(column, 5);
    EXPECT_EQ(row, 20);
    hide_cursor();
    cursor(column, row);
    EXPECT_EQ(row, 26);
}

TEST_F(LocalScreen, StatusAttributes)
{
    status_normal();
    EXPECT_EQ(text_attr(), 0x0F);
    // Saves 0x0F, so the restore must skip back over both later changes. Blinking is reverse 0x70
    // plus the blink bit 0x80, giving 0xF0.
    save_text_attr();
    status_reverse();
    EXPECT_EQ(text_attr(), 0x70);
    status_blink();
    EXPECT_EQ(text_attr(), 0xF0);
    restore_text_attr();
    EXPECT_EQ(text_attr(), 0x0F);
}

TEST_F(LocalScreen, ExtendedKeyReadsAsZeroThenScanCode)
{
    EXPECT_FALSE(local_key_waiting());
    // The length is given because a plain literal would end at the zero byte and lose the scan
    // code.
    pc::keyboard_push(std::string("a\0\x3b", 3));
    ASSERT_TRUE(local_key_waiting());
    EXPECT_EQ(local_read_key(), 'a');
    // The zero announces an extended key; the reader must call again to get its scan code, 3B
    // here.
    EXPECT_EQ(local_read_key(), 0);
    EXPECT_TRUE(local_key_waiting());  // the scan code is still to come
    EXPECT_EQ(local_read_key(), 0x3B);
    EXPECT_FALSE(local_key_waiting());
}

}  // namespace
