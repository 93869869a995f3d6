#include "call_fixture.h"
#include "kit/console/local_screen.h"
#include "kit/input/line_editor.h"
#include "kit/output/output_core.h"

namespace {

// Step back, blank the character, step back again: the cursor ends where the erased character
// stood.
const std::string ERASE_ONE = "\b \b";
// Bell, then a mark that is wiped at once, so a refused key leaves the screen as it was.
const std::string LINE_FULL = "\a\x18\b \b";
// Three marks, three steps back, three blanks, three steps back: the net cursor movement is zero.
const std::string REJECT_CONTROL = "\x18\x18\x18\b\b\b   \b\b\b";

std::string times(const std::string& s, int n)
{
    std::string r;
    while (n-- > 0) r += s;
    return r;
}

struct KeyCase {
    const char* name;
    std::string before;  // the buffer as passed in
    int max_length;
    bool echo;
    std::string keys;   // what the caller types, Enter included
    std::string after;  // the buffer returned
    std::string sent;   // what the caller received
};

class LineEditorKeys : public CallFixture, public ::testing::WithParamInterface<KeyCase> {};

TEST_P(LineEditorKeys, EditsTheLineAndEchoesExactly)
{
    const KeyCase& c = GetParam();
    // A prefilled buffer is part of the line: the editor shows it first, and the keys edit it from
    // its end.
    BoundedString<255> buffer(c.before);
    caller_types(c.keys);
    line_input(buffer, static_cast<std::uint8_t>(c.max_length), c.echo);
    EXPECT_EQ(buffer.str(), c.after);
    EXPECT_EQ(caller_received(), c.sent);
}

INSTANTIATE_TEST_SUITE_P(
    Table, LineEditorKeys,
    ::testing::Values(KeyCase{"backspace", "", 20, true, "abc\b\bx\r", "ax", "abc" + ERASE_ONE + ERASE_ONE + "x"},
                      KeyCase{"delete_is_backspace", "", 20, true, "ab\x7f\r", "a", "ab" + ERASE_ONE},
                      KeyCase{"backspace_on_empty", "", 20, true, "\b\r", "", ""},
                      KeyCase{"escape_erases_all", "", 20, true, "hello\x1b\r", "", "hello" + times(ERASE_ONE, 5)},
                      KeyCase{"escape_on_empty", "", 20, true, "\x1b\r", "", ""},
                      KeyCase{"tab_on_empty", "", 20, true, "\t\r", "    ", "    "},
                      KeyCase{"tab_after_five", "", 20, true, "abcde\t\r", "abcde   ", "abcde   "},
                      KeyCase{"tab_stops_at_max", "", 6, true, "abcde\t\r", "abcde ", "abcde "},
                      KeyCase{"line_full", "", 3, true, "abcde\r", "abc", "abc" + LINE_FULL + LINE_FULL},
                      KeyCase{"max_zero", "xyz", 0, true, "ab\r", "xyz", "xyz" + LINE_FULL + LINE_FULL},
                      KeyCase{"prefilled_kept", "xyz", 20, true, "\r", "xyz", "xyz"},
                      KeyCase{"prefilled_edited", "xyz", 20, true, "\bq\r", "xyq", "xyz" + ERASE_ONE + "q"},
                      KeyCase{"echo_off", "", 20, false, "secret\r", "secret", "......"},
                      KeyCase{"echo_off_prefilled_shows_dots", "pw", 20, false, "x\r", "pwx", "..."},
                      KeyCase{"reject_control", "", 20, true, "a\x01z\r", "az", "a" + REJECT_CONTROL + "z"},
                      KeyCase{"reject_ctrl_z", "", 20, true, "\x1a\r", "", REJECT_CONTROL},
                      KeyCase{"line_feed_ignored", "", 20, true, "a\nb\r", "ab", "ab"},
                      KeyCase{"accented_dropped", "", 20, true,
                              "a\xa0\x80\xe0\xfe"
                              "b\r",
                              "ab", "ab"},
                      KeyCase{"line_drawing_kept", "", 20, true, "\xb3\xcd\r", "\xb3\xcd", "\xb3\xcd"}),
    [](const ::testing::TestParamInfo<KeyCase>& info) { return std::string(info.param.name); });

// Codes 8, 9, 13 and 27 have to pass the filter, since the editor acts on them as backspace, tab,
// Enter and Escape.
TEST(FilterChar, DropsControlAccentedAndGreekCodes)
{
    std::string dropped;
    // An int counter, because an 8-bit one would wrap at 255 and the loop would not end.
    for (int c = 0; c < 256; ++c)
        if (!filter_char(static_cast<std::uint8_t>(c))) dropped += static_cast<char>(c);
    std::string expected;
    auto add = [&](int from, int to) {
        for (int c = from; c <= to; ++c) expected += static_cast<char>(c);
    };
    // The ranges must be added in ascending order, as the loop above collects the dropped codes
    // that way and the strings are compared whole.
    add(0, 7), add(10, 12), add(14, 26), add(30, 30), add(128, 168), add(224, 246), add(251, 255);
    EXPECT_EQ(dropped, expected);

    door.config.allow_all_chars = true;
    for (int c = 0; c < 256; ++c) EXPECT_TRUE(filter_char(static_cast<std::uint8_t>(c))) << c;
}

TEST_F(CallFixture, AllowAllCharsLetsAccentedLettersIn)
{
    door.config.allow_all_chars = true;
    BoundedString<255> buffer;
    caller_types("\xa0\r");
    get_line(buffer, 20);
    EXPECT_EQ(buffer, "\xa0");
}

TEST_F(CallFixture, LeavesPromptAndTypedTextInCurrentLine)
{
    out_text("Name? ");
    take_caller_received();
    BoundedString<255> buffer;
    caller_types("bob\r");
    get_line(buffer, 20);
    EXPECT_EQ(door.out.current_line, "Name? bob");

    // The carriage return starts current_line afresh; without it the second check would still find
    // the name prompt in front.
    out_char('\r');
    out_text("Password? ");
    caller_types("pw\r");
    // The assignment empties the buffer and yields the buffer itself, so the name typed before is
    // not taken as prefilled text.
    line_input(buffer = "", 20, false);
    EXPECT_EQ(door.out.current_line, "Password? ..");
}

// The prefilled "abc" must not survive: the one-character result replaces the whole buffer, so
// that code calling the editor can tell a lost call from an answer.
TEST_F(CallFixture, CarrierLossGivesTheOneCharacterCallLost)
{
    pc::set_clock_step(100);  // the carrier watch waits a second before it gives up
    BoundedString<255> buffer("abc");
    line().set_dcd(false);
    line_input(buffer, 20, true);
    EXPECT_EQ(buffer, std::string_view("\xE3", 1));
    EXPECT_TRUE(door.life.forced_logoff);
}

TEST_F(CallFixture, LocalCallLostKeyIsIgnored)
{
    door.life.local_call = true;
    pc::keyboard_push("a\xE3"
                      "b\r");
    BoundedString<255> buffer;
    get_line(buffer, 20);
    EXPECT_EQ(buffer, "ab");
}

// The caller's Ctrl-K: on the BIOS path it arrives as a key and the editor aborts; on the UART
// path the interrupt handler aborts the output as it comes (the editor's default colour after
// the key shows that abort) and the editor, given the Ctrl-K by wait_key, aborts again, so its
// repaint comes after a second "^K" line.
class CallerCtrlK : public CallFixture, public ::testing::WithParamInterface<bool> {
protected:
    bool bios_path() const override { return GetParam(); }
};

TEST_P(CallerCtrlK, RepaintsThePromptAfterACaretKLine)
{
    out_text("Name? ");
    take_caller_received();
    caller_types("ab");
    caller_replies("ab", "\x0b");
    caller_replies("^K\r\n\rName? ab", "c\r");
    BoundedString<255> buffer;
    line_input(buffer, 20, true);
    EXPECT_EQ(buffer, "abc");
    EXPECT_EQ(caller_received(), bios_path() ? "ab^K\r\n\rName? abc" : "ab^K\r\n^K\r\n\rName? abc");
}

// Here the buffer is door.input.input_line itself, and the typed "ab" does not outlive the abort:
// the repaint shows the prompt alone and the line starts over with z.
TEST_P(CallerCtrlK, LosesTheTypedTextWhenEditingInputLine)
{
    out_text("Cmd? ");
    take_caller_received();
    caller_types("ab");
    caller_replies("ab", "\x0b");
    caller_replies("^K\r\n\rCmd? ", "z\r");
    get_line(door.input.input_line, 255);
    EXPECT_EQ(door.input.input_line, "z");
}

INSTANTIATE_TEST_SUITE_P(SerialPath, CallerCtrlK, ::testing::Bool(),
                         [](const ::testing::TestParamInfo<bool>& info) { return info.param ? "bios" : "uart"; });

// On the UART path the keys that arrive with the Ctrl-K, behind it, are in the receive ring by
// the time the editor gets the Ctrl-K: its own abort drops them with the rest of the line.
TEST_F(CallFixture, KeysBehindACallerCtrlKGoWithTheLine)
{
    out_text("Cmd? ");
    caller_types("ab");
    caller_replies("ab", "\x0b"
                         "cd");
    caller_replies("\rCmd? ", "z\r");
    get_line(door.input.input_line, 255);
    EXPECT_EQ(door.input.input_line, "z");
}

TEST_F(CallFixture, NewLineBeforeAKeyAtColumnEighty)
{
    // The local screen shows what the caller sees; 79 characters leave its cursor at column 80.
    door.sys.set_flag(SYS_DISPLAY_FLAG, '-');
    out_text(std::string(79, '-'));
    ASSERT_EQ(cursor_column(), 80);
    take_caller_received();
    caller_types("xy\r");
    BoundedString<255> buffer;
    get_line(buffer, 20);
    EXPECT_EQ(buffer, "xy");
    EXPECT_EQ(caller_received(), "\r\nxy");
}

}  // namespace
