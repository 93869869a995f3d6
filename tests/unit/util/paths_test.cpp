// Path helpers: joining, directory parts, stripping directories, DOS wildcards.
#include <gtest/gtest.h>

#include "kit/util/paths.h"

namespace {

// Checks the path helpers on plain text, with no disk behind them. Joining puts in a backslash
// only where the directory does not already end in one, even for an empty directory. Results come
// out in upper case.
TEST(Paths, JoinAndConcatUpperCase)
{
    EXPECT_EQ(path_join("C:\\PCB\\", "$DOOR.BAT"), "C:\\PCB\\$DOOR.BAT");
    EXPECT_EQ(path_join("c:\\pcb", "door.log"), "C:\\PCB\\DOOR.LOG");
    EXPECT_EQ(path_join("", "x.dat"), "\\X.DAT");
    // 60 + 1 + 1 characters are cut to 50, so an overlong directory pushes the file name out.
    EXPECT_EQ(path_join(std::string(60, 'd'), "x").length(), 50u);
    EXPECT_EQ(concat_path("c:\\pcb\\", "users", ".inf"), "C:\\PCB\\USERS.INF");
}

TEST(Paths, DirPartHasNoTrailingBackslash)
{
    struct Case {
        const char* path;
        const char* dir;
    } cases[] = {{"C:\\PCB\\PCBOARD.DAT", "C:\\PCB"},
                 {"C:X.DAT", "C:"},
                 {"C:\\X.DAT", "C:"},
                 {"\\X.DAT", ""},
                 {"X.DAT", ""},
                 {"A\\B\\", "A\\B"}};
    for (const Case& c : cases) EXPECT_EQ(dir_part(c.path), c.dir) << c.path;
}

TEST(Paths, StripPathOnlyFromNamesOfAPlaceOnDisk)
{
    struct Case {
        const char* s;
        const char* result;
    } cases[] = {
        {"C:\\DOS\\X.COM", "X.COM"},
        {"\\X.COM", "X.COM"},
        {"SUB/X.COM", "SUB/X.COM"},
        {"/X/Y.COM", "Y.COM"},
        {"C:X.COM", "X.COM"},
        {"c:\\dos\\", ""},
        {"AB", "AB"},
        {"1:\\X", "1:\\X"},
        {"", ""},
        {"sub\\x.com", "sub\\x.com"},
        {"C:/A/B.TXT", "B.TXT"},
    };
    for (const Case& c : cases) EXPECT_EQ(strip_path(c.s), c.result) << c.s;
}

TEST(Paths, WildcardMatchFollowsDos)
{
    // Compared as given, so callers must pass it in upper case to match letters.
    struct Case {
        const char* pattern;
        // Raised to upper case and cut to 12 characters before the comparison, which is why
        // readme.txt matches *.TXT.
        const char* name;
        bool match;
    } cases[] = {
        {"*.TXT", "readme.txt", true},
        {"A?C", "AC", false},
        {"A?C", "ABC", true},
        {"*.", "README", true},
        {"*.", "README.TXT", false},
        {"*.", "ABCDEFGH.X", false},
        {"*.", "ABCDEFGHI.X", true},  // a dot after position 9 is no extension dot
        {"*.*", "anything at all", true},
        {"FILE", "FILENAME", false},
        {"FILENAME.EXT", "FILENAME.EXT", true},
        {"FILENAME.EXT", "FILENAME.EXTRA", true},  // the name is cut to 12
        {"*", "X", true},
        {"*X", "ABX", true},
        {"*X", "ABXY", false},
        {"A*", "", false},
        {"a*", "ABC", false},  // the pattern keeps its case
        {"???", "AB", false},
        {"*.B?T", "DOOR.BAT", true},
        {"*A*", "BANANA", true},
    };
    for (const Case& c : cases) EXPECT_EQ(wildcard_match(c.pattern, c.name), c.match) << c.pattern << " " << c.name;
}

}  // namespace
