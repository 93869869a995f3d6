// Text streams: the disk driver's open, fill, drain and close, appending over an end-of-file mark
// and from many nodes at once, and the standard layer's reading, writing and I/O results.
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <set>
#include <string>
#include <vector>

#include "dos_fixture.h"
#include "fixtures/full_disk.h"
#include "fixtures/locking_peer.h"
#include "kit/door_state.h"
#include "kit/dos/dos_files.h"
#include "kit/dos/text_file.h"
#include "pc/clock.h"
#include "pc/files.h"

namespace {

using fixtures::console_text;
using dos_test::diag_text;

class TextFiles : public dos_test::Machine {
protected:
    void SetUp() override
    {
        Machine::SetUp();
        pc::set_clock(1991, 4, 1, 9, 0, 0);
        pc::set_clock_step(100);
        dos_files_init();
    }
    // Every line of a file, read back through the standard layer.
    std::vector<std::string> read_lines(const char* name)
    {
        TextFile f;
        assign_text(f, name);
        std::vector<std::string> lines;
        EXPECT_EQ(text_reset(f), 0);
        while (!text_eof(f)) {
            std::string line;
            EXPECT_EQ(text_readln(f, line, 255), 0);
            lines.push_back(line);
        }
        EXPECT_EQ(text_close(f), 0);
        return lines;
    }
};

// The sizes of the host writes, to see the drains.
std::vector<unsigned long> write_sizes;
long (*posix_write)(int, const void*, unsigned long) = nullptr;
long counting_write(int fd, const void* buffer, unsigned long count)
{
    write_sizes.push_back(count);
    return posix_write(fd, buffer, count);
}

// ---- The disk driver ---------------------------------------------------------------------------

TEST_F(TextFiles, OutputReachesTheDiskInBufferLoads)
{
    TextFile f;
    assign_text(f, "C:\\OUT.TXT");
    EXPECT_EQ(door.dos.dos_file_name, "C:\\OUT.TXT");
    ASSERT_EQ(text_rewrite(f), 0);
    posix_write = pc::host_calls().write;
    pc::host_calls().write = counting_write;
    const std::string text(300, 'x');
    EXPECT_EQ(text_write(f, text), 0);
    EXPECT_EQ(write_sizes, (std::vector<unsigned long>{128, 128}));  // flush does nothing
    EXPECT_EQ(text_close(f), 0);
    EXPECT_EQ(write_sizes, (std::vector<unsigned long>{128, 128, 44}));
    pc::reset_host_calls();
    EXPECT_EQ(read_host_file("OUT.TXT"), text);
    EXPECT_EQ(f.handle, -1);
}

TEST_F(TextFiles, AppendWritesOverTheEndOfFileMark)
{
    write_host_file("LOG.TXT", "ABC\x1a");
    TextFile f;
    assign_text(f, "C:\\LOG.TXT");
    ASSERT_EQ(text_append(f), 0);
    EXPECT_EQ(f.mode, TextMode::output);
    EXPECT_EQ(text_writeln(f, "DEF"), 0);
    EXPECT_EQ(text_close(f), 0);
    EXPECT_EQ(read_host_file("LOG.TXT"), "ABCDEF\r\n");

    assign_text(f, "C:\\NEW.TXT");  // a missing file is created
    ASSERT_EQ(text_append(f), 0);
    EXPECT_EQ(text_writeln(f, "first"), 0);
    EXPECT_EQ(text_close(f), 0);
    EXPECT_EQ(read_host_file("NEW.TXT"), "first\r\n");
    EXPECT_EQ(diag_text, "");
}

TEST_F(TextFiles, OpenFailuresComeBackAsResults)
{
    TextFile f;
    assign_text(f, "C:\\MISSING.TXT");
    EXPECT_EQ(text_reset(f), 2);
    EXPECT_EQ(f.mode, TextMode::closed);
    EXPECT_EQ(diag_text, "");  // a missing file is no diagnostic

    assign_text(f, "C:\\NODIR\\X.TXT");
    EXPECT_EQ(text_rewrite(f), 3);
    EXPECT_EQ(diag_text, " DOS error [DIR NOT FOUND] on file [C:\\NODIR\\X.TXT] during [CREAT]\r\n");
    EXPECT_EQ(text_append(f), 3);

    TextFile never_assigned;
    EXPECT_EQ(text_reset(never_assigned), IO_FILE_NOT_ASSIGNED);
}

// A write that fails, or comes up short on a full disk, fails the stream: it is reported,
// nothing more is written (the rest would be glued to a hole), and every later write and the
// close answer the I/O error.
TEST_F(TextFiles, WriteFailuresFailTheStream)
{
    struct Case {
        int error;
        std::string diag;
        std::string left;
    } cases[] = {
        {pc::DOS_ACCESS_DENIED, " DOS error [ACCESS DENIED] on file [C:\\OUT.TXT] during [WRITE]\r\n", ""},
        {pc::DOS_DISK_FULL, " DOS error [39] on file [C:\\OUT.TXT] during [WRITE]\r\n", std::string(64, 'y')},
    };
    for (const Case& c : cases) {
        diag_text.clear();
        TextFile f;
        assign_text(f, "C:\\OUT.TXT");
        ASSERT_EQ(text_rewrite(f), 0);
        pc::fail_call(pc::Op::WRITE, 1, c.error);
        EXPECT_EQ(text_write(f, std::string(130, 'y')), IO_DISK_WRITE_ERROR);
        EXPECT_EQ(text_writeln(f, "more"), IO_DISK_WRITE_ERROR);
        EXPECT_EQ(text_close(f), IO_DISK_WRITE_ERROR);
        EXPECT_EQ(diag_text, c.diag);
        EXPECT_EQ(read_host_file("OUT.TXT"), c.left);  // a stream keeps what reached the disk
    }
}

// A record (a caller-log line, an answers record, an error-log entry) reaches the file whole or
// not at all: a write that fails at any point puts the file back as it was at the open, the
// end-of-file mark and what followed it included.
TEST_F(TextFiles, RecordThatCannotBeWrittenWholeLeavesTheFileAsItWas)
{
    const std::string before = std::string(200, 'o') + "\r\n\x1a" + "after the mark";
    const std::string record = std::string(300, 'r');
    for (int nth : {1, 2, 3}) {
        SCOPED_TRACE(nth);
        diag_text.clear();
        write_host_file("LOG.TXT", before);
        TextFile f;
        assign_text(f, "C:\\LOG.TXT");
        ASSERT_EQ(text_append_record(f), 0);
        pc::fail_call(pc::Op::WRITE, nth, pc::DOS_DISK_FULL);
        std::int16_t written = text_writeln(f, record);
        std::int16_t closed = text_close(f);
        EXPECT_EQ(written, nth < 3 ? IO_DISK_WRITE_ERROR : 0);  // the third write is the close's
        EXPECT_EQ(closed, IO_DISK_WRITE_ERROR);
        EXPECT_EQ(read_host_file("LOG.TXT"), before);
        EXPECT_EQ(diag_text, " DOS error [39] on file [C:\\LOG.TXT] during [WRITE]\r\n");
        pc::reset_faults();
    }
    // Written whole, it goes over the mark as any append does.
    TextFile f;
    assign_text(f, "C:\\LOG.TXT");
    ASSERT_EQ(text_append_record(f), 0);
    EXPECT_EQ(text_writeln(f, record), 0);
    EXPECT_EQ(text_close(f), 0);
    EXPECT_EQ(read_host_file("LOG.TXT"), std::string(200, 'o') + "\r\n" + record + "\r\n");
}

// A record reaches the disk in one write, at its close, whatever its length; and it starts on a
// line of its own, after a last line that another program left without its end.
TEST_F(TextFiles, RecordGoesOutInOneWriteOnALineOfItsOwn)
{
    const std::string block(128, 'x');  // a mark at the start of a block: the byte before is in the one before
    struct Case {
        std::string before;
        std::string after;
    } cases[] = {
        {"", "rec\r\n"},
        {"ABC\r\n", "ABC\r\nrec\r\n"},
        {"ABC", "ABC\r\nrec\r\n"},
        {"ABC\r", "ABC\r\nrec\r\n"},
        {"ABC\x1a", "ABC\r\nrec\r\n"},
        {"ABC\r\n\x1a", "ABC\r\nrec\r\n"},
        {block + "\x1a", block + "\r\nrec\r\n"},
        {block.substr(2) + "\r\n\x1a", block.substr(2) + "\r\nrec\r\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.before.size());
        write_host_file("LOG.TXT", c.before);
        TextFile f;
        assign_text(f, "C:\\LOG.TXT");
        ASSERT_EQ(text_append_record(f), 0);
        EXPECT_EQ(text_writeln(f, "rec"), 0);
        EXPECT_EQ(text_close(f), 0);
        EXPECT_EQ(read_host_file("LOG.TXT"), c.after);
    }
    write_host_file("LOG.TXT", "");
    TextFile f;
    assign_text(f, "C:\\LOG.TXT");
    ASSERT_EQ(text_append_record(f), 0);
    write_sizes.clear();
    posix_write = pc::host_calls().write;
    pc::host_calls().write = counting_write;
    const std::string line(100, 'x');
    for (int i = 0; i < 5; ++i) EXPECT_EQ(text_writeln(f, line), 0);
    EXPECT_EQ(read_host_file("LOG.TXT"), "");
    EXPECT_EQ(text_close(f), 0);
    pc::reset_host_calls();
    EXPECT_EQ(write_sizes, std::vector<unsigned long>{510});
    EXPECT_EQ(read_lines("C:\\LOG.TXT"), std::vector<std::string>(5, line));
}

// On a disk that cannot reserve space for what a record holds, a full disk shows only at the
// close, when the record goes out: the file stays as it was, and the close fails as the write
// would have, reported.
int cannot_reserve(int, int, long, long)
{
    errno = EOPNOTSUPP;
    return -1;
}

TEST_F(TextFiles, RecordThatCannotGoOutAtTheCloseFailsItAndLeavesTheFile)
{
    write_host_file("LOG.TXT", "before\r\n");
    fixtures::fill_disk_of(host_path("LOG.TXT"), 100);
    pc::host_calls().fallocate = cannot_reserve;
    TextFile f;
    assign_text(f, "C:\\LOG.TXT");
    ASSERT_EQ(text_append_record(f), 0);
    EXPECT_EQ(text_writeln(f, std::string(200, 'r')), 0);
    EXPECT_EQ(text_close(f), IO_DISK_WRITE_ERROR);
    pc::reset_host_calls();
    EXPECT_EQ(read_host_file("LOG.TXT"), "before\r\n");
    EXPECT_NE(diag_text.find("on file [C:\\LOG.TXT] during [WRITE]"), std::string::npos) << diag_text;
}

// Another node holding the file for longer than an append takes is a sharing conflict: the
// append retries as the DOS layer retries any, then fails as any open does. A lock that clears
// within the retries costs one report and no line.
TEST_F(TextFiles, AppendToAFileAnotherNodeHoldsIsRetriedForABoundedTime)
{
    write_host_file("LOG.TXT", "before\r\n");
    const std::string report = " DOS error [ACCESS DENIED] on file [C:\\LOG.TXT] during [LSEEK]\r\n";
    door.dos.retry_count = 2;
    {
        fixtures::LockingPeer peer(host_path("LOG.TXT"), 0, 0);
        auto start = std::chrono::steady_clock::now();
        TextFile f;
        assign_text(f, "C:\\LOG.TXT");
        EXPECT_EQ(text_append_record(f), pc::DOS_ACCESS_DENIED);
        double waited = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        EXPECT_EQ(diag_text, report + report);
        EXPECT_LT(waited, 2 * pc::APPEND_LOCK_WAIT_MS / 1000.0 + 10.0);  // bounded, however long the lock
        EXPECT_EQ(f.mode, TextMode::closed);
    }
    EXPECT_EQ(read_host_file("LOG.TXT"), "before\r\n");

    diag_text.clear();
    fixtures::LockingPeer brief(host_path("LOG.TXT"), 0, 0, pc::APPEND_LOCK_WAIT_MS * 3 / 2);
    TextFile f;
    assign_text(f, "C:\\LOG.TXT");
    ASSERT_EQ(text_append_record(f), 0);
    EXPECT_EQ(text_writeln(f, "after"), 0);
    EXPECT_EQ(text_close(f), 0);
    EXPECT_EQ(diag_text, report);
    EXPECT_EQ(read_host_file("LOG.TXT"), "before\r\nafter\r\n");
}

// The file-out copy carries the diagnostics; one about its own failed write goes to the screen.
TEST_F(TextFiles, DiagnosticOfTheDiagnosticsStreamGoesToTheScreen)
{
    TextFile copy;
    assign_text(copy, "C:\\COPY.OUT");
    ASSERT_EQ(text_rewrite(copy), 0);
    door.out.diag_out = &copy;
    pc::fail_call(pc::Op::WRITE, 1, pc::DOS_DISK_FULL);
    EXPECT_EQ(text_write(copy, std::string(128, 'c')), IO_DISK_WRITE_ERROR);
    diag_writeln("later");
    EXPECT_EQ(console_text, " DOS error [39] on file [C:\\COPY.OUT] during [WRITE]\r\nlater\r\n");
    EXPECT_EQ(text_close(copy), IO_DISK_WRITE_ERROR);
    EXPECT_EQ(read_host_file("COPY.OUT"), std::string(64, 'c'));
}

// The copy failing on every write from one on, by an error or by a full disk, while text of
// several buffers and a trace longer than the buffer are written to it: its one failed drain
// is reported once, on the screen, and nothing is written into the copy while it reports, so
// its buffer, its name and the diagnostics pointer beside it stay whole.
TEST_F(TextFiles, ACopyFailingOnEveryWriteIsReportedOnceAndOverrunsNothing)
{
    struct Case {
        int dos_error;
        const char* report;
    } cases[] = {
        {pc::DOS_ACCESS_DENIED, " DOS error [ACCESS DENIED] on file [C:\\COPY.OUT] during [WRITE]\r\n"},
        {pc::DOS_DISK_FULL, " DOS error [39] on file [C:\\COPY.OUT] during [WRITE]\r\n"},
    };
    door.out.debug_trace = true;
    for (const Case& c : cases) {
        console_text.clear();
        TextFile& copy = door.out.file_out;  // the diagnostics pointer lies just past it
        assign_text(copy, "C:\\COPY.OUT");
        ASSERT_EQ(text_rewrite(copy), 0);
        door.out.diag_out = &copy;
        pc::fail_call(pc::Op::WRITE, 1, c.dos_error, -1);
        for (int i = 0; i < 3; ++i)
            EXPECT_EQ(text_write(copy, std::string(3 * TEXT_OWN_BUFFER, 'c')), IO_DISK_WRITE_ERROR);
        const std::string trace(2 * TEXT_OWN_BUFFER, 't');
        diag_writeln(trace);
        EXPECT_EQ(console_text, c.report + trace + "\r\n") << c.dos_error;
        EXPECT_STREQ(copy.name, "C:\\COPY.OUT");
        EXPECT_EQ(door.out.diag_out, &copy);
        EXPECT_LE(copy.buf_pos, TEXT_OWN_BUFFER);
        EXPECT_EQ(text_close(copy), IO_DISK_WRITE_ERROR);
        pc::reset_faults();
    }
    door.out.diag_out = nullptr;
}

TEST_F(TextFiles, ReadFailuresEndTheInput)
{
    write_host_file("IN.TXT", "one\r\ntwo\r\n");
    TextFile f;
    assign_text(f, "C:\\IN.TXT");
    ASSERT_EQ(text_reset(f), 0);
    pc::fail_call(pc::Op::READ, 1, pc::DOS_INVALID_HANDLE);
    EXPECT_TRUE(text_eof(f));
    EXPECT_EQ(diag_text, " DOS error [6] on file [C:\\IN.TXT] during [READ]\r\n");
}

// Several nodes append to the caller log, the answers file and "$door.err" at once, each one
// line per open. Lines longer than the buffer take two writes, so an append that let another
// node in between would tear them.
TEST_F(TextFiles, ManyNodesAppendingLoseAndTearNoLine)
{
    constexpr int NODES = 32;
    constexpr int LINES = 500;
    const std::string filler(130, 'x');
    // All nodes start together, so that several find the file missing at the same moment.
    int start[2];
    ASSERT_EQ(pipe(start), 0);
    std::vector<pid_t> children;
    for (int node = 0; node < NODES; ++node) {
        pid_t pid = fork();
        ASSERT_GE(pid, 0);
        if (pid == 0) {
            close(start[1]);
            char go = 0;
            if (read(start[0], &go, 1) != 0) _exit(2);
            pc::use_host_clock();
            for (int i = 0; i < LINES; ++i) {
                char head[32];
                std::snprintf(head, sizeof head, "node %02d line %03d ", node, i);
                TextFile f;
                assign_text(f, "C:\\SHARED.LOG");
                if (text_append(f) != 0) _exit(1);
                text_writeln(f, head + filler + "|");
                text_close(f);
            }
            _exit(diag_text.empty() ? 0 : 3);
        }
        children.push_back(pid);
    }
    close(start[0]);
    close(start[1]);
    for (pid_t pid : children) {
        int status = -1;
        waitpid(pid, &status, 0);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    }

    std::string text = read_host_file("SHARED.LOG");
    std::set<std::string> seen;
    std::size_t at = 0;
    int torn = 0;
    while (at < text.size()) {
        std::size_t end = text.find("\r\n", at);
        if (end == std::string::npos) end = text.size();
        std::string line = text.substr(at, end - at);
        at = end + 2;
        int node = -1, i = -1;
        char tail[200] = {};
        bool whole = line.size() == 17 + filler.size() + 1 &&
                     std::sscanf(line.c_str(), "node %2d line %3d %199s", &node, &i, tail) == 3 &&
                     std::string(tail) == filler + "|";
        if (!whole) ++torn;
        else seen.insert(line.substr(0, 16));
    }
    EXPECT_EQ(torn, 0);
    EXPECT_EQ(seen.size(), static_cast<std::size_t>(NODES * LINES));
    EXPECT_EQ(text.size(), static_cast<std::size_t>(NODES * LINES) * (17 + filler.size() + 1 + 2));
}

// ---- The standard layer: reading -------------------------------------------------------------

TEST_F(TextFiles, LinesEndInAnyOfTheUsualWays)
{
    std::string long_line(300, 'L');
    write_host_file("IN.TXT", "dos\r\nhost\nold mac\r" + long_line + "\r\nlast");
    EXPECT_EQ(read_lines("C:\\IN.TXT"),
              (std::vector<std::string>{"dos", "host", "old mac", std::string(255, 'L'), "last"}));

    write_host_file("Z.TXT", "before\r\nmark\x1a"
                             "after\r\n");
    EXPECT_EQ(read_lines("C:\\Z.TXT"), (std::vector<std::string>{"before", "mark"}));
}

TEST_F(TextFiles, ReadlnCutsToTheCapacityAndSkipsTheRest)
{
    write_host_file("IN.TXT", "ABCDEFGH\r\nnext\r\n");
    TextFile f;
    assign_text(f, "C:\\IN.TXT");
    ASSERT_EQ(text_reset(f), 0);
    BoundedString<3> s;
    EXPECT_EQ(text_readln(f, s), 0);
    EXPECT_EQ(s, "ABC");
    EXPECT_FALSE(text_eoln(f));
    EXPECT_EQ(text_readln(f, s), 0);
    EXPECT_EQ(s, "nex");
    EXPECT_TRUE(text_eof(f));
    EXPECT_TRUE(text_eoln(f));
    EXPECT_EQ(text_readln(f, s), 0);  // at the end: an empty line
    EXPECT_EQ(s, "");
}

TEST_F(TextFiles, ReadingNumbers)
{
    struct Case {
        const char* text;
        std::int16_t result;
        std::int32_t value;
    } cases[] = {
        {"  42\r\nrest", 0, 42},
        {"\r\n\t-7 9", 0, -7},
        {"+12", 0, 12},
        {"", 0, 0},
        {"  \r\n", 0, 0},
        {"12x", 106, 0},
        {"abc", 106, 0},
        {"99999999999", 106, 0},
        {"-2147483648", 0, -2147483647 - 1},
    };
    for (const Case& c : cases) {
        write_host_file("N.TXT", c.text);
        TextFile f;
        assign_text(f, "C:\\N.TXT");
        ASSERT_EQ(text_reset(f), 0);
        std::int32_t value = 123;
        EXPECT_EQ(text_read_int(f, value), c.result) << c.text;
        EXPECT_EQ(value, c.value) << c.text;
        text_close(f);
    }
}

TEST_F(TextFiles, CharactersAndSkippedLines)
{
    write_host_file("K.TXT", "ab\r\ncd\r\n");
    TextFile f;
    assign_text(f, "C:\\K.TXT");
    ASSERT_EQ(text_reset(f), 0);
    char c = 0;
    EXPECT_EQ(text_read_char(f, c), 0);
    EXPECT_EQ(c, 'a');
    EXPECT_EQ(text_skip_line(f), 0);
    std::string rest;
    for (int i = 0; i < 5; ++i) {
        EXPECT_EQ(text_read_char(f, c), 0);
        rest += c;
    }
    EXPECT_EQ(rest, "cd\r\n\x1a");  // the end reads as Ctrl-Z
}

TEST_F(TextFiles, InstalledBufferIsUsedForFills)
{
    std::string text;
    for (int i = 0; i < 200; ++i) text += "line " + std::to_string(i) + "\r\n";
    write_host_file("BIG.TXT", text);
    std::vector<std::uint8_t> big(8704);
    TextFile f;
    assign_text(f, "C:\\BIG.TXT");
    set_text_buffer(f, big.data(), static_cast<std::uint16_t>(big.size()));
    ASSERT_EQ(text_reset(f), 0);
    std::string line;
    EXPECT_EQ(text_readln(f, line, 255), 0);
    EXPECT_EQ(f.buf_end, text.size());  // the whole file in one read
    EXPECT_EQ(std::string(reinterpret_cast<char*>(big.data()), 8), "line 0\r\n");
    text_close(f);
}

// ---- I/O results ------------------------------------------------------------------------------

TEST_F(TextFiles, WrongModesAnswerTheirResults)
{
    write_host_file("IN.TXT", "x\r\n");
    TextFile in;
    assign_text(in, "C:\\IN.TXT");
    std::string line;
    EXPECT_EQ(text_readln(in, line, 10), IO_FILE_NOT_OPEN);
    EXPECT_EQ(text_write(in, "x"), IO_FILE_NOT_OPEN);
    EXPECT_EQ(text_close(in), IO_FILE_NOT_OPEN);
    ASSERT_EQ(text_reset(in), 0);
    EXPECT_EQ(text_write(in, "x"), IO_NOT_OPEN_FOR_OUTPUT);
    EXPECT_EQ(text_writeln(in), IO_NOT_OPEN_FOR_OUTPUT);

    TextFile out;
    assign_text(out, "C:\\OUT.TXT");
    ASSERT_EQ(text_rewrite(out), 0);
    std::int32_t value = 0;
    char c = 0;
    EXPECT_EQ(text_readln(out, line, 10), IO_NOT_OPEN_FOR_INPUT);
    EXPECT_EQ(text_read_int(out, value), IO_NOT_OPEN_FOR_INPUT);
    EXPECT_EQ(text_read_char(out, c), IO_NOT_OPEN_FOR_INPUT);
    EXPECT_TRUE(text_eof(out));

    // Opening an open stream closes it first, draining its output.
    EXPECT_EQ(text_write(out, "kept"), 0);
    ASSERT_EQ(text_reset(out), 0);
    EXPECT_EQ(text_readln(out, line, 10), 0);
    EXPECT_EQ(line, "kept");
}

TEST_F(TextFiles, IoCheckTurnsAResultIntoARuntimeError)
{
    io_check(0);
    door.life.door_name = "Quizzel";
    door.life.kit_version = "3.40 of 04-01-91";
    door.life.local_call = true;
    EXPECT_EXIT(io_check(IO_INVALID_NUMERIC_FORMAT), ::testing::ExitedWithCode(99), "");
    EXPECT_NE(read_host_file("$door.err").find("\r\n Runtime error: 106 PC=0000:0000\r\n"), std::string::npos);
}

// ---- Standard output and diagnostics ------------------------------------------------------------

int flushes = 0;
std::int16_t count_flush(TextFile& f)
{
    ++flushes;
    return fixtures::keep_console_text(f);
}

TEST_F(TextFiles, EveryWriteEndsWithTheFlushSlot)
{
    std_output.flush_func = count_flush;
    EXPECT_EQ(text_write(std_output, "a"), 0);
    EXPECT_EQ(text_writeln(std_output, "b"), 0);
    EXPECT_EQ(flushes, 2);
    EXPECT_EQ(console_text, "ab\r\n");
}

TEST_F(TextFiles, DiagnosticsGoToStandardOutputWithoutAFileOutCopy)
{
    diag_writeln("to the copy");
    door.out.diag_out = nullptr;
    diag_write("to the ");
    diag_writeln("screen");
    EXPECT_EQ(diag_text, "to the copy\r\n");
    EXPECT_EQ(console_text, "to the screen\r\n");
}

TEST(StandardOutput, IsOpenFromTheStartAndDropsTextUntilTheConsoleComes)
{
    EXPECT_EQ(std_output.mode, TextMode::output);
    EXPECT_EQ(text_writeln(std_output, std::string(300, 's')), 0);
    EXPECT_EQ(std_output.buf_pos, 0);
}

}  // namespace
