// The machine's own word on standard error: the paragraph after a fatal end names the
// error as shown, the host path of the error log, and where a failed DOS path was looked
// for with the drive setting behind it; it follows the exit chain, and the caller's line gets
// only a neutral notice in its place.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <string>

#include "fixtures/child_run.h"
#include "fixtures/host_files.h"
#include "fixtures/pty.h"
#include "pc/boot.h"
#include "pc/files.h"
#include "pc/host_report.h"
#include "pc/process.h"

namespace {

class FatalParagraph : public ::testing::Test {
protected:
    void SetUp() override
    {
        ::mkdir((board + "/PCB").c_str(), 0755);
        pc::set_program_name("/usr/local/bin/quizzel");
        pc::boot_for_test({}, {{"PC_DRIVE_C", board}, {"PC_CONSOLE", "none"}});
    }
    void TearDown() override { pc::reset_files(); }
    static int open_fails(const std::string& dos_path)
    {
        int handle = -1;
        return pc::open_file(dos_path, pc::OPEN_READ, handle);
    }
    fixtures::TempDrive drive{"pc-report"};
    std::string board{drive.dir()};
};

TEST_F(FatalParagraph, NamesTheHostPathTriedAndTheDriveSettingBehindIt)
{
    ASSERT_EQ(open_fails("C:\\PCB\\PCBOARD.DAT"), pc::DOS_FILE_NOT_FOUND);
    pc::note_fatal_error("Error: [108] Can't open: C:\\PCB\\PCBOARD.DAT", "$door.err");
    EXPECT_EQ(pc::fatal_paragraph(99), "quizzel: fatal error (exit code 99):\n"
                                       "  Error: [108] Can't open: C:\\PCB\\PCBOARD.DAT\n"
                                       "  C:\\PCB\\PCBOARD.DAT was looked for as " +
                                           board + "/PCB/PCBOARD.DAT: there is no such file (C: is " + board +
                                           ", from PC_DRIVE_C).\n"
                                           "  The error log is " +
                                           board + "/$door.err\n");
}

TEST_F(FatalParagraph, SaysWhichDirectoryOrDriveIsMissing)
{
    // The open and the message differ in case but must still be matched. In the host path, pcb
    // becomes the existing PCB, while the missing quiz keeps the spelling used in the open.
    ASSERT_EQ(open_fails("c:\\pcb\\quiz\\SAMPLE.QUZ"), pc::DOS_PATH_NOT_FOUND);
    pc::note_fatal_error("Error: [20000] Can't open: C:\\PCB\\QUIZ\\SAMPLE.QUZ", "");
    EXPECT_NE(pc::fatal_paragraph(99).find("looked for as " + board + "/PCB/quiz/SAMPLE.QUZ: there is no directory " +
                                           board + "/PCB/quiz (C: is "),
              std::string::npos)
        << pc::fatal_paragraph(99);

    // A second failure in the same run: the exact comparison below proves that the newer note
    // replaces the earlier one, and that an empty log name gives no log line.
    ASSERT_EQ(open_fails("D:\\USERS"), pc::DOS_PATH_NOT_FOUND);
    pc::note_fatal_error("Error: [9999] Can't open: D:\\USERS", "");
    EXPECT_EQ(pc::fatal_paragraph(99),
              "quizzel: fatal error (exit code 99):\n"
              "  Error: [9999] Can't open: D:\\USERS\n"
              "  D:\\USERS could not be looked for: there is no drive D: because PC_DRIVE_D is not set.\n");
}

TEST_F(FatalParagraph, ARunTimeErrorGetsTheLatestFailedOpen)
{
    // The run-time message names no path, so the paragraph can only get this one from the
    // remembered failed open.
    ASSERT_EQ(open_fails("C:\\NOSUCH.CNF"), pc::DOS_FILE_NOT_FOUND);
    pc::note_fatal_error("Runtime error: 2 PC=0000:0000", "$door.err");
    EXPECT_NE(pc::fatal_paragraph(99).find("  The latest file it could not open, C:\\NOSUCH.CNF, was looked for as " +
                                           board + "/NOSUCH.CNF: there is no such file"),
              std::string::npos)
        << pc::fatal_paragraph(99);
}

TEST_F(FatalParagraph, ShowsTheMessageAsATerminalDoesWithoutColours)
{
    // The colour sequence and the bell (\x07) vanish, while byte \x82, é in code page 437, comes
    // out as UTF-8.
    pc::note_fatal_error("\x1b[0;1;37mError: caf\x82 \x07gone", "");
    EXPECT_EQ(pc::fatal_paragraph(99), "quizzel: fatal error (exit code 99):\n  Error: café gone\n");
}

// ---- Written after the exit chain, never to the caller ----------------------------------

void last_exit_proc() { std::fputs("chain ran\n", stderr); }

TEST(FatalEnd, TheParagraphFollowsTheExitChain)
{
    // terminate ends the process, so it has to run in a child whose exit code and output can be
    // inspected.
    fixtures::ChildEnd ended = fixtures::run_in_child([] {
        pc::boot_for_test({}, {{"PC_CONSOLE", "none"}});
        pc::add_exit_proc(last_exit_proc);
        pc::note_fatal_error("Error: it broke", "");
        pc::terminate(99);
    });
    EXPECT_TRUE(ended.exited(99));
    EXPECT_EQ(ended.output, "chain ran\nquizzel: fatal error (exit code 99):\n  Error: it broke\n");
}

TEST(FatalEnd, TheCallersLineGetsOnlyTheNotice)
{
    // The child's standard output and error are one pipe, and the caller is on standard output.
    fixtures::ChildEnd ended = fixtures::run_in_child(
        [] {
            pc::boot_for_test({}, {{"PC_CONSOLE", "none"}, {"PC_COM1", "stdio"}});
            pc::note_fatal_error("Error: it broke", "$door.err");
            pc::terminate(99);
        },
        true);
    EXPECT_TRUE(ended.exited(99));
    EXPECT_EQ(ended.output, std::string(pc::CALLER_NOTICE) + "\r\n");
}

// The notice is one line as the caller sees it: a terminal that adds CR before LF itself
// gets LF alone, a raw terminal and a pipe (a socket, say) CR LF.
TEST(FatalEnd, TheNoticeEndsInOneCrLfOnEveryLine)
{
    for (bool cooked : {true, false}) {
        SCOPED_TRACE(cooked ? "cooked terminal" : "raw terminal");
        fixtures::Pty pty;
        ASSERT_TRUE(pty.open(cooked));
        std::string line = pc::caller_notice_line(pty.slave);
        ASSERT_EQ(write(pty.slave, line.data(), line.size()), static_cast<ssize_t>(line.size()));
        EXPECT_EQ(pty.read_available(2000), std::string(pc::CALLER_NOTICE) + "\r\n");
    }
    int pipe_ends[2];
    ASSERT_EQ(pipe(pipe_ends), 0);
    EXPECT_EQ(pc::caller_notice_line(pipe_ends[1]), std::string(pc::CALLER_NOTICE) + "\r\n");
    close(pipe_ends[0]);
    close(pipe_ends[1]);
}

// Under a launcher with a report channel, the paragraph and a bad setting's line go there,
// line by line, and nothing to standard error.
TEST(FatalEnd, AReportChannelTakesTheMachinesMessages)
{
    int channel[2];
    ASSERT_EQ(pipe(channel), 0);
    fixtures::ChildEnd ended = fixtures::run_in_child([&channel] {
        pc::boot_for_test({}, {{"PC_CONSOLE", "none"}, {"PC_REPORT", "fd:" + std::to_string(channel[1])}});
        pc::report_bad_setting("PC_ROWS", "24", "the screen has 25, 43 or 50 rows");
        pc::note_fatal_error("Error: it \x1b[1mbroke", "");
        pc::terminate(99);
    });
    close(channel[1]);
    std::string sent;
    char buffer[512];
    for (ssize_t n; (n = read(channel[0], buffer, sizeof buffer)) > 0;)
        sent.append(buffer, static_cast<std::size_t>(n));
    close(channel[0]);
    EXPECT_TRUE(ended.exited(99));
    EXPECT_EQ(ended.output, "");
    EXPECT_EQ(sent, "host quizzel: PC_ROWS=24: the screen has 25, 43 or 50 rows\n"
                    "fatal Error: it broke\n"
                    "host quizzel: fatal error (exit code 99):\n"
                    "host   Error: it broke\n");
}

TEST(FatalEnd, AnOrderlyEndSaysNothing)
{
    fixtures::ChildEnd ended = fixtures::run_in_child([] {
        pc::boot_for_test({}, {{"PC_CONSOLE", "none"}});
        // No error was noted and the code is 0, so no paragraph is due.
        pc::terminate(0);
    });
    EXPECT_TRUE(ended.exited(0));
    EXPECT_EQ(ended.output, "");
}

}  // namespace
