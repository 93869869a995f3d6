// The sysop's function keys: switches, time, lock-out and disconnect, macros typed for the
// caller, input from a file, the file-out copy, the DOS shell and the status-line pages.
#include <sys/stat.h>

#include <regex>

#include "kit/bbs/time_limits.h"
#include "kit/dos/dos_files.h"
#include "kit/input/key_wait.h"
#include "kit/input/line_editor.h"
#include "kit/sysop/sysop_keys.h"
#include "pc/process.h"
#include "sysop_fixture.h"

namespace {

using fixtures::caller_log_line;

// Scan codes of the extended keys. A test either hands one straight to sysop_key() or sends it
// through press(), which queues a zero byte and then the code, so that the key takes the way
// through the keyboard and the input routines.
constexpr std::uint8_t F2 = 0x3C, F3 = 0x3D, F4 = 0x3E, F5 = 0x3F, F7 = 0x41, F8 = 0x42, F9 = 0x43, F10 = 0x44;
constexpr std::uint8_t HOME = 0x47, UP = 0x48, PGUP = 0x49, DOWN = 0x50, PGDN = 0x51;
constexpr std::uint8_t ALT_I = 0x17, ALT_P = 0x19, ALT_F = 0x21, ALT_X = 0x2D, ALT_B = 0x30, ALT_N = 0x31, ALT_M = 0x32;
constexpr std::uint8_t SHIFT_F1 = 0x54, SHIFT_F10 = 0x5D;

// The two helpers read the switches and the credit from the record itself, where the keys leave
// their result, instead of from a copy.
class SysopKeys : public SysopFixture {
protected:
    static std::string sys_text(const formats::Field& f) { return std::string(door.sys.text(f)); }
    static std::int16_t credit() { return door.sys.int16(SYS_CREDIT_MINUTES); }
};

TEST_F(SysopKeys, ShiftF1TypesTheFirstMacroAsACallerLine)
{
    savestr(door.config.sysop_macros[0], "HELLO");
    // The key waits in the keyboard buffer until get_line() reads it. The macro then becomes
    // type-ahead with a carriage return behind it, which ends the line without a further key.
    press(SHIFT_F1);
    BoundedString<255> answer;
    get_line(answer, 80);
    EXPECT_EQ(answer, "HELLO");
    EXPECT_TRUE(contains(file_out_captured(), "HELLO"));  // echoed as if typed
}

TEST_F(SysopKeys, ShiftKeysReplaceTheTypeAheadWithTheirEntry)
{
    savestr(door.config.sysop_macros[1], "SECOND");
    savestr(door.config.sysop_macros[9], "TENTH");
    door.out.type_ahead = "typed before";
    // The scan codes of the shifted keys follow one another, so the key less SHIFT_F1 is the index
    // of the macro: 0x5D - 0x54 = 9 gives the tenth entry.
    sysop_key(SHIFT_F1 + 1);
    EXPECT_EQ(door.out.type_ahead, "SECOND\r");
    sysop_key(SHIFT_F10);
    EXPECT_EQ(door.out.type_ahead, "TENTH\r");
    sysop_key(SHIFT_F1);  // an entry the board left empty is just Enter
    EXPECT_EQ(door.out.type_ahead, "\r");
    // The whole is cut to the type-ahead's 128 characters, the carriage return first.
    savestr(door.config.sysop_macros[2], std::string(128, 'M'));
    sysop_key(SHIFT_F1 + 2);
    EXPECT_EQ(door.out.type_ahead, std::string(128, 'M'));
}

TEST_F(SysopKeys, TwoCharacterSwitchesToggle)
{
    struct {
        std::uint8_t key;
        formats::Field field;
    } switches[] = {{F3, SYS_PRINTER_FLAG}, {F4, SYS_PAGE_BELL_FLAG}, {F7, SYS_ALARM_FLAG}, {F9, SYS_DISPLAY_FLAG}};
    // The first character alone decides: "-0" counts as on and goes to " 0", while "X1" and "Y "
    // count as off and go to "-1". Whatever stood there before, the result is one of the two
    // regular forms.
    struct {
        const char* before;
        const char* after;
    } cases[] = {{"-1", " 0"}, {" 0", "-1"}, {"-0", " 0"}, {"X1", "-1"}, {"Y ", "-1"}};
    for (const auto& s : switches) {
        for (const auto& c : cases) {
            door.sys.set_text(s.field, c.before);
            sysop_key(s.key);
            EXPECT_EQ(sys_text(s.field), c.after) << "key " << int(s.key) << " from '" << c.before << "'";
        }
    }
}

TEST_F(SysopKeys, F9TwiceGivesTheLocalDisplayBack)
{
    door.sys.set_text(SYS_DISPLAY_FLAG, "-1");
    sysop_key(F9);
    EXPECT_EQ(sys_text(SYS_DISPLAY_FLAG), " 0");
    sysop_key(F9);
    EXPECT_EQ(sys_text(SYS_DISPLAY_FLAG), "-1");
    out_text("back on the screen");
    // The text lands on row 1 because switching the display off had cleared the screen and sent
    // the cursor home.
    EXPECT_EQ(pc::screen_text(1), "back on the screen");
}

TEST_F(SysopKeys, CursorKeysGiveAndTakeTime)
{
    // Logged on at 14:00, now 14:07: 7 minutes used.
    struct {
        int allowed;
        std::uint8_t key;
        int change;
    } cases[] = {{10, DOWN, -1}, {11, DOWN, -1}, {12, DOWN, -5}, {17, DOWN, -5},
                 {60, DOWN, -5}, {10, UP, 5},    {60, UP, 5}};
    for (const auto& c : cases) {
        door.sys.set_int16(SYS_MINUTES_ALLOWED, c.allowed);
        // The credit is set back for each case, so that it holds the change made by this one key.
        door.sys.set_int16(SYS_CREDIT_MINUTES, 0);
        std::int16_t left = time_left();
        sysop_key(c.key);
        EXPECT_EQ(credit(), c.change) << left << " minutes left, key " << int(c.key);
    }
}

// The same key twice clears the flag to a blank. The other key replaces the letter at once,
// without passing through the blank.
TEST_F(SysopKeys, AltNAndAltXCycleTheSysopFlag)
{
    door.sys.set_flag(SYS_SYSOP_FLAG, ' ');
    struct {
        std::uint8_t key;
        char flag;
    } steps[] = {{ALT_N, 'N'}, {ALT_N, ' '}, {ALT_X, 'X'}, {ALT_N, 'N'}, {ALT_X, 'X'}, {ALT_X, ' '}};
    for (const auto& s : steps) {
        sysop_key(s.key);
        EXPECT_EQ(door.sys.flag(SYS_SYSOP_FLAG), s.flag);
    }
}

TEST_F(SysopKeys, AltPTurnsGraphicsOffOnlyWhenPrinterEchoGoesOn)
{
    door.sys.ansi_graphics = true;
    door.sys.set_flag(SYS_GRAPHICS_MODE, 'Y');
    sysop_key(ALT_P);
    EXPECT_TRUE(door.log.printer_echo);
    EXPECT_FALSE(door.sys.ansi_graphics);
    EXPECT_EQ(door.sys.flag(SYS_GRAPHICS_MODE), 'N');

    // Both settings are put back by hand, so the second press can show that switching the echo off
    // leaves graphics alone.
    door.sys.ansi_graphics = true;
    door.sys.set_flag(SYS_GRAPHICS_MODE, 'Y');
    sysop_key(ALT_P);
    EXPECT_FALSE(door.log.printer_echo);
    EXPECT_TRUE(door.sys.ansi_graphics);
    EXPECT_EQ(door.sys.flag(SYS_GRAPHICS_MODE), 'Y');
}

TEST_F(SysopKeys, PageKeysChooseTheStatusPageAndAnyOtherKeyGoesBackToPageZero)
{
    // PgUp, Home and PgDn select pages 2, 1 and 3. Any other key draws page 0 again, whether it
    // has a function, like F3, or none, like F1.
    sysop_key(PGUP);
    EXPECT_EQ(door.sysop.status_page, 2);
    EXPECT_TRUE(contains(pc::screen_text(25), " Areas: "));
    sysop_key(F3);  // a key of the table too
    EXPECT_EQ(door.sysop.status_page, 0);
    EXPECT_TRUE(contains(pc::screen_text(25), "(Home)=Help"));
    sysop_key(HOME);
    EXPECT_EQ(door.sysop.status_page, 1);
    sysop_key(PGDN);
    EXPECT_EQ(door.sysop.status_page, 3);
    sysop_key(0x3B);  // F1 means nothing here
    EXPECT_EQ(door.sysop.status_page, 0);
}

TEST_F(SysopKeys, EveryKeyClearsTheInputErrorCount)
{
    // One page key, one switch and two codes without a function: the count is cleared before it
    // matters what the key does.
    for (std::uint8_t key : {HOME, F3, std::uint8_t{0x3B}, std::uint8_t{0x01}}) {
        door.input.input_error_count = 7;
        sysop_key(key);
        EXPECT_EQ(door.input.input_error_count, 0) << int(key);
    }
}

TEST_F(SysopKeys, KeyWaitHandsTheScanCodeOverAndAnswersNoKey)
{
    door.sys.set_text(SYS_PRINTER_FLAG, " 0");
    press(F3);
    // The zero byte and the scan code are both consumed here. The switch changes during the wait,
    // and the caller of wait_key() just learns that there is no character for it.
    EXPECT_EQ(wait_key(), KEY_NONE);
    EXPECT_EQ(sys_text(SYS_PRINTER_FLAG), "-1");
    EXPECT_EQ(pc::keyboard_pending(), 0u);
}

// There is no line to drop in a local run, but the forced logoff is set all the same, so the door
// still ends. The caller sees the goodbye file, and the log gets the message.
TEST_F(SysopKeys, F8DisconnectsEvenInALocalRun)
{
    write_host_file("DURDUMP", "Goodbye from the sysop\r\n");
    sysop_key(F8);
    EXPECT_TRUE(door.life.forced_logoff);
    std::string caller = file_out_captured();
    EXPECT_TRUE(contains(caller, "Goodbye from the sysop\r\n"));
    EXPECT_FALSE(contains(caller, "Automatic Disconnect"));  // logged only
    EXPECT_EQ(caller_log(), caller_log_line("      Automatic Disconnect Completed!"));
}

// Unlike F8, the lock-out does nothing in a local run: the level stays at 20, no logoff is forced,
// and neither the caller nor the log gets a line.
TEST_F(SysopKeys, F2AtTheConsoleDoesNothing)
{
    door.user.set_byte(USR_SECURITY_LEVEL, 20);
    sysop_key(F2);
    EXPECT_EQ(door.user.byte(USR_SECURITY_LEVEL), 20);
    EXPECT_FALSE(door.life.forced_logoff);
    EXPECT_EQ(file_out_captured(), "");
    EXPECT_EQ(caller_log(), "");
}

TEST_F(SysopKeys, F2LocksARemoteCallerOut)
{
    // Puts the caller on the line first, since the lock-out depends on the run not being local.
    // What the caller got is then read from the line.
    call_remote();
    // The level is kept twice, in the user record and as a number beside it; both are set so that
    // they agree before the key.
    door.user.set_byte(USR_SECURITY_LEVEL, 20);
    door.user.security_level = 20;
    sysop_key(F2);
    EXPECT_EQ(door.user.byte(USR_SECURITY_LEVEL), 0);
    EXPECT_TRUE(door.life.forced_logoff);
    EXPECT_TRUE(contains(caller_received(), "Automatic Lock-Out completed!\r\n"));
    EXPECT_EQ(caller_log(), caller_log_line("      Automatic Lock-Out completed!"));
}

TEST_F(SysopKeys, AltITakesKeysFromAFileUntilSwitchedOff)
{
    write_host_file("KEYS.TXT", "from the file\rsecond line\r");
    // The name must be queued before the key, because the key itself asks for it and reads the
    // answer. Lower case finds KEYS.TXT too.
    pc::keyboard_push("c:\\keys.txt\r");
    sysop_key(ALT_I);
    EXPECT_TRUE(door.input.input_file_open);
    // The file name was read with the same input routine and must not be left behind as if it were
    // the caller's answer.
    EXPECT_EQ(door.input.input_line, "");

    BoundedString<255> answer;
    get_line(answer, 80);
    EXPECT_EQ(answer, "from the file");
    EXPECT_TRUE(contains(file_out_captured(), "Input from what file: (Enter)=none? "));

    // The second line is still unread at this point. If the file stayed open, it would be the next
    // answer instead of "typed".
    sysop_key(ALT_I);  // off again: the rest of the file is not taken
    EXPECT_FALSE(door.input.input_file_open);
    pc::keyboard_push("typed\r");
    get_line(answer, 80);
    EXPECT_EQ(answer, "typed");
}

TEST_F(SysopKeys, AltIWithNoAnswerOrAMissingFileTakesNothing)
{
    for (const char* answer : {"\r", "C:\\NOSUCH.TXT\r"}) {
        pc::keyboard_push(answer);
        sysop_key(ALT_I);
        EXPECT_FALSE(door.input.input_file_open) << answer;
        EXPECT_EQ(door.input.input_line, "");
        // The answer was used up by the question in both cases; a rest would be taken as the
        // caller's next input.
        EXPECT_EQ(pc::keyboard_pending(), 0u);
    }
}

TEST_F(SysopKeys, AltFSwitchesTheFileOutCopy)
{
    out_text("before ");
    sysop_key(ALT_F);
    EXPECT_FALSE(door.out.file_out_open);
    out_text("unseen ");
    // Opening again adds to the file: "before " is still there at the end, and just the text sent
    // in between is lacking.
    sysop_key(ALT_F);
    EXPECT_TRUE(door.out.file_out_open);
    out_text("after");
    EXPECT_EQ(file_out_captured(), "before after");
}

TEST_F(SysopKeys, AltBReportsMemoryOnTheLocalScreenOnly)
{
    sysop_key(ALT_B);
    const std::regex report(R"(\[A\d+/B0/R0/T0/L0\]\d+/\d+)");
    // The whole row must match, so the report stands alone on its line. Rows 24 and 25 are left
    // out because they hold the status line.
    bool found = false;
    for (int row = 1; row <= 23; ++row) found = found || std::regex_match(pc::screen_text(row), report);
    EXPECT_TRUE(found);
    EXPECT_EQ(file_out_captured(), "");
}

TEST_F(SysopKeys, F10AndAltMDropLocalTypeAheadAndRepaintTheInput)
{
    // The chat reads "hi" and the sysop's Esc; what was typed after it is dropped.
    pc::keyboard_push("hi\x1b"
                      "zz");
    sysop_key(F10);
    EXPECT_FALSE(door.sysop.chat_active);
    EXPECT_EQ(door.out.type_ahead, "");
    EXPECT_EQ(pc::keyboard_pending(), 0u);
    EXPECT_EQ(door.out.line_count, 2000);

    door.out.type_ahead = "abc";
    // The chat left the count at 2000, so it is lowered first; otherwise the check after Alt-M
    // would pass without the key doing anything.
    door.out.line_count = 1;
    sysop_key(ALT_M);  // no node status file: nothing is listed
    EXPECT_EQ(door.out.type_ahead, "");
    EXPECT_EQ(door.out.line_count, 2000);
}

// What the local screen showed while the shell ran.
std::vector<std::string> screen_in_shell;

// Runs as the hook before the shell starts. Row n is kept at index n - 1, blank rows included, so
// a test can check the spacing as well.
void remember_screen()
{
    screen_in_shell.clear();
    for (int row = 1; row <= 25; ++row) screen_in_shell.push_back(pc::screen_text(row));
}

TEST_F(SysopKeys, F5RunsTheShellInTheCurrentDirectoryAndComesBackToTheStart)
{
    // The script writes its result into the directory it runs in, so the place of SHELL.RAN tells
    // where that was. Exit code 3 shows that a shell ending with an error still leads to the
    // normal return.
    write_host_file("SHELL.SH", "#!/bin/sh\npwd > SHELL.RAN\nexit 3\n");
    ASSERT_EQ(::chmod(host_path("SHELL.SH").c_str(), 0755), 0);
    ASSERT_EQ(::mkdir(host_path("WORK").c_str(), 0755), 0);
    // The current directory now differs from the start directory C:\, so the test can tell running
    // in the one from coming back to the other.
    ASSERT_EQ(dos_change_dir("C:\\WORK"), 0);
    pc::add_shell_hooks(remember_screen, nullptr);
    door.out.type_ahead = "abc";

    sysop_key(F5);

    EXPECT_TRUE(host_file_exists("WORK/SHELL.RAN"));
    EXPECT_EQ(dos_current_dir(), "C:\\");
    EXPECT_EQ(door.out.type_ahead, "");
    EXPECT_EQ(door.out.line_count, 2000);
    // The screen was cleared for the shell, which found only the two texts on it.
    ASSERT_EQ(screen_in_shell.size(), 25u);
    // Blank rows are dropped over all 25 rows, so finding just two texts also means that the
    // status line was gone while the shell ran.
    std::vector<std::string> text;
    for (const auto& row : screen_in_shell)
        if (!row.empty()) text.push_back(row);
    EXPECT_EQ(text, (std::vector<std::string>{"Sysop exited to DOS at 14:07", "Type EXIT to return to Quizzel"}));
    EXPECT_EQ(screen_in_shell[3], "");  // the empty line before the reminder

    std::string caller = file_out_captured();
    // The caller gets the first message and blank lines, but not the reminder to type EXIT, which
    // is for the local screen.
    EXPECT_EQ(caller.substr(0, caller.find("Sysop back")), "\r\n\r\nSysop exited to DOS at 14:07\r\n\r\n\r\n");
    EXPECT_TRUE(contains(caller, "\r\n\r\nSysop back from DOS at 14:07\r\n\r\n"));
    EXPECT_FALSE(contains(caller, "Type EXIT"));
    EXPECT_EQ(caller_log(), caller_log_line("      Sysop exited to DOS at 14:07") +
                                caller_log_line("      Sysop back from DOS at 14:07"));
}

TEST_F(SysopKeys, F5WithoutAShellComesStraightBack)
{
    sysop_key(F5);  // COMSPEC names a file that is not there
    std::string caller = file_out_captured();
    // Both messages are sent even though nothing could run, so the caller is not left with a
    // notice that the sysop went to DOS and no word of the return.
    EXPECT_TRUE(contains(caller, "Sysop exited to DOS at 14:07"));
    EXPECT_TRUE(contains(caller, "Sysop back from DOS at 14:07"));
    EXPECT_EQ(door.out.line_count, 2000);
}

}  // namespace
