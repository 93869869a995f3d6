// The host settings check: each kind of wrong value gives its setting, its value and a few
// words on what is wrong; good values and unset settings pass.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <string>

#include "fixtures/host_files.h"
#include "pc/settings.h"

namespace {

class Settings : public ::testing::Test {
protected:
    void SetUp() override
    {
        fixtures::write_host_file(dir + "/keys", "Y\r");
        fixtures::write_host_file(dir + "/plain", "");
        ::mkfifo((dir + "/fifo").c_str(), 0600);
    }

    // The problem found with the one setting, "" when there is none.
    static std::string problem(const std::string& name, const std::string& value)
    {
        // One setting is checked at a time, so a result cannot come from another. Name and value
        // are compared here, which leaves the tables to compare the problem text alone.
        auto found = pc::check_settings({{name, value}});
        if (!found) return "";
        EXPECT_EQ(found->name, name);
        EXPECT_EQ(found->value, value);
        return found->problem;
    }
    // dir is initialised from drive, so drive has to be declared first.
    fixtures::TempDrive drive{"pc-settings"};
    std::string dir{drive.dir()};
};

TEST_F(Settings, GoodValuesPass)
{
    // A list of pairs and not a map, so that PC_KEYS and PC_DRIVE_C can appear twice. Nothing here
    // creates screen.txt or lpt1.txt: an output file passes when its directory exists. fd:2 passes
    // because standard error is open.
    const std::vector<std::pair<std::string, std::string>> good = {
        {"PC_COM1", "none"},
        {"PC_COM2", "stdio"},
        {"PC_COM3", "fd:2"},
        {"PC_COM8", "/dev/null"},
        {"PC_CONSOLE", "none"},
        {"PC_DRIVE_C", dir},
        {"PC_DRIVE_Z", "/"},
        {"PC_KEYS", dir + "/keys"},
        {"PC_KEYS", dir + "/fifo"},
        {"PC_SCREEN", dir + "/screen.txt"},
        {"PC_LPT1", dir + "/lpt1.txt"},
        {"PC_LPT2", "/dev/null"},
        {"PC_CLOCK", "1991-04-01 14:05:00"},
        {"PC_CLOCK_RATE", "0.5"},
        {"PC_ROWS", "43"},
        {"PC_MONO", "1"},
        {"PC_DOS_MEMORY", "64K"},
        {"PC_HEAP", "1M"},
        {"PC_UNKNOWN_TO_THE_TABLE", "anything"},
        {"PC_DRIVE_C", ""},  // set but empty: unset
    };
    for (const auto& [name, value] : good) EXPECT_EQ(problem(name, value), "") << name << "=" << value;
}

TEST_F(Settings, EachWrongValueIsNamedWithWhatIsWrong)
{
    struct Case {
        std::string name, value, problem;
    };
    // Some values have the right form and still fail. 1991 is no leap year, so 29 February is
    // refused, and 100M is 104857600 bytes against the 983024 allowed. 2KB fails on the letter
    // after K. PC_MONO is refused with 0 or Off because any value would switch the monochrome
    // adapter on.
    const std::vector<Case> cases = {
        {"PC_COM1", "fd:200", "descriptor 200 is not open"},
        {"PC_COM1", "fd:x", "not a descriptor number"},
        {"PC_COM2", dir + "/missing", "no such file or device"},
        {"PC_COM2", dir, "a directory, not a device"},
        {"PC_COM1", "stdio,fast", "unknown option fast"},
        {"PC_COM1", "stdio,", "an empty option after a comma"},
        {"PC_COM5", "stdio", "COM5 and COM6 have no standard address; use COM1-COM4, COM7 or COM8"},
        {"PC_CONSOLE", dir + "/plain", "not a terminal"},
        {"PC_CONSOLE", dir + "/missing", "there is no such device"},
        {"PC_DRIVE_C", dir + "/missing", "there is no such directory"},
        {"PC_DRIVE_D", dir + "/plain", "not a directory"},
        {"PC_KEYS", dir + "/missing", "there is no such file"},
        {"PC_KEYS", dir, "a directory, not a file of keys"},
        {"PC_SCREEN", dir + "/missing/screen.txt", "there is no directory " + dir + "/missing"},
        {"PC_SCREEN", dir, "a directory, not a file"},
        {"PC_LPT3", dir + "/missing/lpt3", "there is no directory " + dir + "/missing"},
        {"PC_CLOCK", "1991-02-29 10:00:00", "not a date and time of the form YYYY-MM-DD HH:MM:SS"},
        {"PC_CLOCK", "14:05", "not a date and time of the form YYYY-MM-DD HH:MM:SS"},
        {"PC_CLOCK_RATE", "0", "not a number above 0"},
        {"PC_CLOCK_RATE", "fast", "not a number above 0"},
        {"PC_ROWS", "24", "the screen has 25, 43 or 50 rows"},
        {"PC_MONO", "0", "any value means a monochrome adapter; leave PC_MONO unset for colour"},
        {"PC_MONO", "Off", "any value means a monochrome adapter; leave PC_MONO unset for colour"},
        {"PC_DOS_MEMORY", "lots", "not a size in bytes (a number above 0, optionally followed by K or M)"},
        {"PC_DOS_MEMORY", "100M", "more than the 983024 bytes DOS memory holds"},
        {"PC_HEAP", "0", "not a size in bytes (a number above 0, optionally followed by K or M)"},
        {"PC_HEAP", "2KB", "not a size in bytes (a number above 0, optionally followed by K or M)"},
    };
    for (const Case& c : cases) EXPECT_EQ(problem(c.name, c.value), c.problem) << c.name << "=" << c.value;
}

TEST_F(Settings, TheFirstWrongSettingInTableOrderIsReported)
{
    // Two values are wrong and PC_ROWS is written first, yet PC_COM1 is expected: the order of the
    // check's own table decides, not the order written here.
    auto found = pc::check_settings({{"PC_ROWS", "24"}, {"PC_DRIVE_C", dir}, {"PC_COM1", "fd:200"}});
    ASSERT_TRUE(found);
    EXPECT_EQ(found->name, "PC_COM1");
    // With both values good the result is empty for the set as a whole, too.
    EXPECT_FALSE(pc::check_settings({{"PC_DRIVE_C", dir}, {"PC_ROWS", "25"}}));
}

TEST(SizeSetting, BytesKilobytesAndMegabytes)
{
    std::uint64_t bytes = 0;
    EXPECT_TRUE(pc::parse_size_setting("40000", bytes));
    EXPECT_EQ(bytes, 40000u);
    // K counts 1024 and is taken in either case: 64 * 1024 = 65536.
    EXPECT_TRUE(pc::parse_size_setting("64k", bytes));
    EXPECT_EQ(bytes, 65536u);
    EXPECT_TRUE(pc::parse_size_setting("2M", bytes));
    EXPECT_EQ(bytes, 2u * 1024 * 1024);
    // A unit needs a number before it and nothing after it, and zero and a minus sign are refused
    // too. The last value, with 17 digits, would fit in 64 bits and is refused all the same, so
    // the limit lies below the range of the type.
    for (const char* bad : {"", "K", "0", "12Q", "1MM", "-5", "99999999999999999"})
        EXPECT_FALSE(pc::parse_size_setting(bad, bytes)) << bad;
}

}  // namespace
