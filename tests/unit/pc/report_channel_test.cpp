// The report channel to a launcher: whole plain lines, never a wait, kept from the programs
// the machine starts, and a clear word on a setting that names no usable descriptor.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <string>

#include "pc/boot.h"
#include "pc/report_channel.h"

namespace {

class ReportChannel : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The pipe comes before the boot, since PC_REPORT carries the number of its write end.
        ASSERT_EQ(pipe(fds), 0);
        pc::boot_for_test({}, {{"PC_CONSOLE", "none"}, {"PC_REPORT", "fd:" + std::to_string(fds[1])}});
    }
    void TearDown() override
    {
        close(fds[0]);
        close(fds[1]);
    }
    std::string sent()
    {
        // This process keeps the write end open, so reading the emptied pipe would wait for ever;
        // with O_NONBLOCK the read returns -1 and the loop ends.
        fcntl(fds[0], F_SETFL, O_NONBLOCK);
        std::string text;
        char buffer[4096];
        for (ssize_t n; (n = read(fds[0], buffer, sizeof buffer)) > 0;)
            text.append(buffer, static_cast<std::size_t>(n));
        return text;
    }
    int fds[2] = {-1, -1};
};

TEST_F(ReportChannel, EachKindIsOnePlainLine)
{
    ASSERT_TRUE(pc::report_channel_open());
    pc::report_call_end("carrier lost");
    // The colour sequence and the CR LF are taken out, and the DOS byte 82h (e acute) goes out as
    // UTF-8 C3 A9.
    pc::report_fatal("\x1b[0;1;37mError: [108] Can't open: C:\\PCB\\caf\x82\r\n");
    pc::report_diagnostic(" DOS error [ACCESS DENIED] on file [C:\\QUIZ\\ANSWERS.TXT] during [OPEN]");
    // A line feed inside the text must not start a second line, which would pass for a report of
    // its own, so the two parts arrive joined.
    pc::report_line("host", "a\nforged line\x7f");
    EXPECT_EQ(sent(), "end carrier lost\n"
                      "fatal Error: [108] Can't open: C:\\PCB\\caf\xc3\xa9\n"
                      "diag  DOS error [ACCESS DENIED] on file [C:\\QUIZ\\ANSWERS.TXT] during [OPEN]\n"
                      "host aforged line\n");
}

TEST_F(ReportChannel, NeverWaitsAndStopsAtItsLimit)
{
    // Nobody reads: the pipe fills, and every later line is dropped at once, not waited for.
    const std::string text(pc::REPORT_LINE_LIMIT + 500, 'x');
    // The texts come to about four times REPORT_CHANNEL_LIMIT, each 500 characters over the line
    // limit and so cut. Nothing reads before sent(), so a write that waited could hang the test
    // here.
    for (std::size_t i = 0; i < 4 * pc::REPORT_CHANNEL_LIMIT / pc::REPORT_LINE_LIMIT; ++i)
        pc::report_line("diag", text);
    std::string all = sent();
    EXPECT_LE(all.size(), pc::REPORT_CHANNEL_LIMIT);
    EXPECT_GT(all.size(), 0u);
    EXPECT_EQ(all.substr(0, 5 + pc::REPORT_LINE_LIMIT + 1), "diag " + std::string(pc::REPORT_LINE_LIMIT, 'x') + "\n");
    EXPECT_EQ(all.back(), '\n') << "only whole lines";
}

TEST_F(ReportChannel, IsKeptFromProgramsTheMachineStarts)
{
    // pipe() makes descriptors without this flag, so the boot has to set it.
    EXPECT_EQ(fcntl(fds[1], F_GETFD) & FD_CLOEXEC, FD_CLOEXEC);
}

TEST(ReportSetting, NamesWhatIsWrong)
{
    int fds[2];
    ASSERT_EQ(pipe(fds), 0);
    struct Case {
        std::string value, problem;
    };
    // The read end is open but refused, as the channel has to be written to. Unlike a COM setting,
    // PC_REPORT takes no option after a comma.
    const Case cases[] = {
        {"fd:" + std::to_string(fds[1]), ""},
        {"fd:" + std::to_string(fds[0]), "descriptor " + std::to_string(fds[0]) + " is not open for writing"},
        {"fd:250", "descriptor 250 is not open"},
        {"/tmp/report", "not fd:N (the descriptor of a pipe to write the report to)"},
        {"fd:" + std::to_string(fds[1]) + ",telnet", "not fd:N (the descriptor of a pipe to write the report to)"},
    };
    for (const Case& c : cases) EXPECT_EQ(pc::report_setting_problem(c.value), c.problem) << c.value;
    // A setting that names no usable descriptor leaves no channel.
    pc::boot_for_test({}, {{"PC_CONSOLE", "none"}, {"PC_REPORT", "fd:250"}});
    EXPECT_FALSE(pc::report_channel_open());
    close(fds[0]);
    close(fds[1]);
}

}  // namespace
