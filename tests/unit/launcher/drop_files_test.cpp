// The text drop files, DOOR32.SYS and DOOR.SYS: what the launcher takes from them, what it
// refuses (with the line and the reason), and DOOR.SYS with its level line rewritten and every
// other byte kept; and the line rewriting under both, every line end and Ctrl-Z tail kept.
#include <gtest/gtest.h>

#include <string>

#include "board_files/drop_files.h"
#include "launcher/door32_sys_file.h"
#include "launcher/door_sys_file.h"
#include "launcher/drop_text.h"

namespace {

using launcher::Caller;
using launcher::CommType;

// Each expected caller comes from the builder's default file with at most the first two lines
// changed. Comm type 0 makes the call local and needs no descriptor, so the handle reads -1; types
// 1 and 2 are remote and carry theirs over.
TEST(Door32Sys, TheCallerAndTheLine)
{
    struct Case {
        const char* what;
        board_files::Door32Sys file;
        CommType comm;
        int handle;
        bool local;
        char graphics;
    } cases[] = {
        {"standard I/O (comm type 0)", {}, CommType::STDIO, -1, true, 'Y'},
        {"a serial handle", {1, 7}, CommType::SERIAL, 7, false, 'Y'},
        {"a telnet socket", {2, 5}, CommType::TELNET, 5, false, 'Y'},
    };
    for (auto c : cases) {
        SCOPED_TRACE(c.what);
        // A new Caller for each case, so that no field can pass on a value left by the case
        // before.
        Caller caller;
        // The parser returns its error text, and an empty string means success. It is asserted
        // because the fields are of no use after a refusal.
        ASSERT_EQ(launcher::parse_door32_sys(c.file.text(), caller), "");
        EXPECT_EQ(caller.comm, c.comm);
        EXPECT_EQ(caller.comm_handle, c.handle);
        EXPECT_EQ(caller.local, c.local);
        EXPECT_EQ(caller.graphics, c.graphics);
        EXPECT_EQ(caller.name, "JOHN SMITH");
        EXPECT_EQ(caller.level, 10);
        EXPECT_EQ(caller.minutes_left, 60);
        EXPECT_EQ(caller.node, 1);
        EXPECT_EQ(caller.user_number, 2);
        EXPECT_EQ(caller.port_speed, "38400");
    }
    // LF line ends, an ASCII caller known only by an alias, a baud rate of 0.
    Caller caller;
    ASSERT_EQ(launcher::parse_door32_sys("0\n-1\n0\nBBS\n7\n\nJohnny\n20\n30\n0\n3\n", caller), "");
    EXPECT_EQ(caller.name, "Johnny");
    EXPECT_EQ(caller.graphics, 'N');
    EXPECT_EQ(caller.port_speed, "38400");
    EXPECT_EQ(caller.node, 3);
}

TEST(Door32Sys, WhatIsRefused)
{
    auto with_line = [](int n, const std::string& text) {
        std::string f = board_files::Door32Sys{}.text();
        std::size_t at = 0;
        for (int i = 1; i < n; ++i) at = f.find("\r\n", at) + 2;
        return f.replace(at, f.find("\r\n", at) - at, text);
    };
    // An empty error means that the file must be accepted.
    struct Case {
        std::string file;
        std::string error;
    } cases[] = {
        {"", "0 lines, 11 expected"},
        {"2\r\n5\r\n38400\r\n", "3 lines, 11 expected"},
        {with_line(1, "3"), "line 1: comm type \"3\" is not 0, 1 or 2"},
        {with_line(1, "2"), "line 2: no descriptor for comm type 2"},
        {with_line(8, "ten"), "line 8: security level \"ten\" is not a number from -32768 to 32767"},
        {with_line(11, "0"), "line 11: node \"0\" is not a number from 1 to 255"},
        {with_line(6, ""), ""},  // no real name: the alias serves
    };
    for (const Case& c : cases) {
        Caller caller;
        EXPECT_EQ(launcher::parse_door32_sys(c.file, caller), c.error) << c.file;
    }
    std::string nameless = with_line(6, "");
    std::size_t alias = nameless.find("Johnny");
    nameless.erase(alias, 6);
    Caller caller;
    EXPECT_EQ(launcher::parse_door32_sys(nameless, caller), "line 6: no caller name (nor an alias on line 7)");
}

TEST(DoorSys, TheCaller)
{
    board_files::DoorSys file;
    file.graphics = "GR";
    Caller caller;
    ASSERT_EQ(launcher::parse_door_sys(file.text(), caller), "");
    EXPECT_EQ(caller.name, "JOHN SMITH");
    EXPECT_EQ(caller.city, "SPRINGFIELD, OH");
    EXPECT_EQ(caller.password, "SECRET");
    EXPECT_EQ(caller.level, 10);
    EXPECT_EQ(caller.minutes_left, 60);
    EXPECT_EQ(caller.graphics, 'Y');
    EXPECT_EQ(caller.node, 1);
    EXPECT_EQ(caller.user_number, 2);
    EXPECT_EQ(caller.last_date_on, "910401");
    EXPECT_EQ(caller.expiry_date, "");  // 00/00/00: none
    EXPECT_EQ(caller.page_length, 24);
    EXPECT_FALSE(caller.local);

    struct Case {
        const char* com;
        const char* graphics;
        int lines;
        bool local;
        char mode;
    } cases[] = {
        {"COM0:", "NG", 52, true, 'N'}, {"com2", "7E", 31, false, '7'},  // the short form of 31 lines; no colon
    };
    for (const Case& c : cases) {
        board_files::DoorSys f;
        f.com_port = c.com;
        f.graphics = c.graphics;
        f.lines = c.lines;
        Caller other;
        ASSERT_EQ(launcher::parse_door_sys(f.text(), other), "") << c.com;
        EXPECT_EQ(other.local, c.local) << c.com;
        EXPECT_EQ(other.graphics, c.mode) << c.com;
    }
}

TEST(DoorSys, WhatIsRefused)
{
    // Each case spoils one field of an otherwise valid file, so the message can only come from
    // that field. 30 lines is one short of the 31 accepted above, and 99999 does not fit the
    // 16-bit level.
    struct Case {
        board_files::DoorSys file;
        std::string error;
    } cases[] = {
        {{.lines = 30}, "30 lines, at least 31 expected"},
        {{.com_port = "LPT1:"}, "line 1: \"LPT1:\" is not COM0: to COM99:"},
        {{.node = 0}, "line 4: node \"0\" is not a number from 1 to 255"},
        {{.name = ""}, "line 10: no caller name"},
        {{.security_level = 99999}, "line 15: security level \"99999\" is not a number from -32768 to 32767"},
    };
    for (const Case& c : cases) {
        Caller caller;
        EXPECT_EQ(launcher::parse_door_sys(c.file.text(), caller), c.error);
    }
}

TEST(DoorSys, OnlyTheLevelLineIsRewritten)
{
    struct Case {
        const char* what;
        std::string before;
        std::string after;
    } cases[] = {
        {"CR LF", board_files::DoorSys{}.text(), ""},
        {"LF and a Ctrl-Z tail", "", ""},
        {"a last line without an end", "", ""},
    };
    std::string lf;
    for (int i = 1; i <= 31; ++i) lf += (i == 15 ? std::string("5") : "line" + std::to_string(i)) + "\n";
    // The bytes after the Ctrl-Z must come through unchanged, although the mark ends the text.
    cases[1].before = lf + "\x1atrailing bytes";
    // Drops the final LF; the rewrite must not add one.
    cases[2].before = lf.substr(0, lf.size() - 1);
    for (Case& c : cases) {
        std::string expected = c.before;
        std::size_t at = 0;
        for (int line = 1; line < 15; ++line) at = expected.find_first_of("\n", at) + 1;
        // Stops at the CR if there is one, so that the line end stays outside the replaced text.
        std::size_t end = expected.find_first_of("\r\n", at);
        expected.replace(at, end - at, "20");
        // In the two LF files the new level is longer than the old, "5" to "20", so the bytes
        // behind it move by one and must still match.
        EXPECT_EQ(launcher::door_sys_with_level(c.before, 20), expected) << c.what;
        int level = 0;
        // Reads the level back from the expected text, so reader and writer must agree on the
        // line.
        EXPECT_TRUE(launcher::door_sys_level(expected, level));
        EXPECT_EQ(level, 20);
    }
}

// Lines replaced in place and added at the end: added lines take the end of the last line that
// has one (a lone CR stays a lone CR, never a CR that the next line's LF would join), a last
// line without an end gets one only when lines follow it, and the last entry for a line wins.
TEST(DropText, LinesReplacedAndAdded)
{
    struct Case {
        const char* what;
        std::string file;
        std::vector<std::pair<int, std::string>> replace;
        std::string expected;
    } cases[] = {
        {"lone CRs, grown", "a\rb", {{3, "X"}}, "a\rb\rX\r"},
        {"nothing, grown", "", {{2, "X"}}, "\r\nX\r\n"},
        {"mixed ends and a Ctrl-Z tail", "a\r\nb\n\x1az\r", {{1, "Q"}}, "Q\r\nb\n\x1az\r"},
        {"a last line without an end, replaced", "a\nb", {{2, "B"}}, "a\nB"},
        {"the last entry wins, line 0 ignored", "x\n", {{1, "A"}, {0, "Z"}, {1, "B"}}, "B\n"},
    };
    for (const Case& c : cases) EXPECT_EQ(launcher::with_lines(c.file, c.replace), c.expected) << c.what;
}

// One line taken out agrees with the whole split, at every line of files with each kind of
// line end, an empty line, a Ctrl-Z, and a line past the end.
TEST(DropText, OneLineAsTheSplitHasIt)
{
    const char* files[] = {"a\r\nb\rc\nd", "\r\n\r\nx\r\n", "a\r\r\nb\n\n", "one\x1atwo\r\n", "\x1a", ""};
    for (const char* file : files) {
        std::vector<launcher::TextLine> lines = launcher::split_lines(file);
        for (std::size_t n = 1; n <= lines.size() + 1; ++n)
            EXPECT_EQ(launcher::line_of(file, n), n <= lines.size() ? lines[n - 1].text : "") << file << " line " << n;
    }
}

}  // namespace
