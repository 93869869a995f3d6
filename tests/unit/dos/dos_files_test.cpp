// DOS file calls: the diagnostic lines and pauses, the retry rules, the append positioning, the
// record calls and their fatal texts.
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "dos_fixture.h"
#include "fixtures/locking_peer.h"
#include "kit/door_state.h"
#include "kit/dos/dos_files.h"
#include "kit/dos/record_files.h"
#include "pc/clock.h"
#include "pc/files.h"

namespace {

using dos_test::diag_text;

// Shared setup for the tests of file calls. The clock is simulated, so the pause after a reported
// error can be measured in milliseconds without the test really waiting. A test that boots the
// machine again has to set the clock step and call dos_files_init() again.
class DosFiles : public dos_test::Machine {
protected:
    void SetUp() override
    {
        Machine::SetUp();
        pc::set_clock(1991, 4, 1, 9, 0, 0);
        pc::set_clock_step(100);  // a three-second pause takes 30 idle calls and no real time
        dos_files_init();
    }
    // Milliseconds the machine's clock moved since `start`.
    static std::uint32_t waited_since(std::uint32_t start) { return pc::ms_since_midnight() - start; }
};

// Builds one whole diagnostic line, with its leading space and CR LF, so tests can join one per
// expected attempt. Some errors appear as words and the rest as the decimal DOS code, such as 33
// for a lock violation.
std::string line(const char* error, const std::string& file, const char* op)
{
    return std::string(" DOS error [") + error + "] on file [" + file + "] during [" + op + "]\r\n";
}

// ---- Opening --------------------------------------------------------------------------------

TEST_F(DosFiles, OpenFailuresReportOnceOrNotAtAll)
{
    write_host_file("HERE.DAT", "x");
    struct Case {
        const char* name;
        std::string diag;
        bool pause;
    } cases[] = {
        {"C:\\MISSING.DAT", "", false},  // callers probe for optional files
        {"C:\\NODIR\\X.DAT  ", line("DIR NOT FOUND", "C:\\NODIR\\X.DAT", "OPEN"), true},  // not retried
        {"   ", "", false},  // an empty name never reaches DOS
    };
    for (const Case& c : cases) {
        // keep_diag only appends, so text from the case before would otherwise be compared again.
        diag_text.clear();
        std::uint32_t start = pc::ms_since_midnight();
        EXPECT_EQ(dos_open(c.name, 0), -1) << c.name;
        EXPECT_EQ(diag_text, c.diag) << c.name;
        // The simulated clock moves in 100 ms steps, so a pause is checked by its lower bound.
        // Where nothing is reported, the clock must not have moved at all.
        if (c.pause) EXPECT_GE(waited_since(start), 3000u) << c.name;
        else EXPECT_EQ(waited_since(start), 0u) << c.name;
    }
    // The blank at the end is dropped before the name is stored, while its letter case is kept;
    // HERE.DAT is still found because DOS names ignore case.
    std::int16_t h = dos_open("C:\\here.dat ", 0);
    // DOS reserves handles 0 to 4 for its standard devices, so the first file a program opens gets
    // 5 or more.
    ASSERT_GE(h, 5);
    EXPECT_EQ(door.dos.dos_file_name, "C:\\here.dat");
    // The name table is indexed by handle minus 2, so handle 5 has its name in entry 3.
    EXPECT_EQ(door.dos.handle_names[h - 2], "C:\\here.dat");
    dos_close(h);
}

TEST_F(DosFiles, RetryCountSetsTheAttempts)
{
    write_host_file("BUSY.DAT", "x");
    struct Case {
        const char* value;
        int attempts;
    } cases[] = {{nullptr, 5}, {"0", 5}, {"1", 1}, {"3", 3}, {"-2", 5}, {"x7", 5}, {"70000", 5}, {" 2 ", 2}};
    // Zero, negative, non-numeric and too large values all fall back to 5 attempts, as does a
    // missing variable. Blanks around a number are accepted, so " 2 " gives 2.
    for (const Case& c : cases) {
        pc::EnvList env;
        if (c.value) env.push_back({"RETRY_COUNT", c.value});
        // The retry count comes from the environment, so each case boots with its own and then
        // runs dos_files_init() to pick it up.
        boot({}, env);
        pc::set_clock_step(100);
        dos_files_init();
        EXPECT_EQ(door.dos.retry_count, c.attempts) << (c.value ? c.value : "unset");

        diag_text.clear();
        // A count of -1 keeps the fault on for every open until reset_faults(), so the number of
        // reports equals the number of attempts.
        pc::fail_call(pc::Op::OPEN, 1, pc::DOS_ACCESS_DENIED, -1);
        std::uint32_t start = pc::ms_since_midnight();
        EXPECT_EQ(dos_open("C:\\BUSY.DAT", 2), -1);
        std::string expected;
        for (int i = 0; i < c.attempts; ++i) expected += line("ACCESS DENIED", "C:\\BUSY.DAT", "OPEN");
        EXPECT_EQ(diag_text, expected) << (c.value ? c.value : "unset");
        // Each failed attempt pauses, the last one included: 5 attempts take at least 15000 ms,
        // and a single attempt still takes 3000.
        EXPECT_GE(waited_since(start), 3000u * c.attempts);
        pc::reset_faults();
    }
}

TEST_F(DosFiles, OpenSucceedsOnceTheConflictClears)
{
    write_host_file("BUSY.DAT", "x");
    // Only the first two opens fail. The third succeeds within the default five attempts, leaving
    // two reports and a last error reset to 0.
    pc::fail_call(pc::Op::OPEN, 1, pc::DOS_LOCK_VIOLATION, 2);
    std::int16_t h = dos_open("C:\\BUSY.DAT", 0);
    EXPECT_GE(h, 5);
    EXPECT_EQ(diag_text, line("33", "C:\\BUSY.DAT", "OPEN") + line("33", "C:\\BUSY.DAT", "OPEN"));
    EXPECT_EQ(door.dos.last_dos_error, 0);
}

// ---- Reading and writing ----------------------------------------------------------------------

TEST_F(DosFiles, ReadRetriesOnlyLockedRegions)
{
    write_host_file("DATA.DAT", "0123456789");
    write_host_file("OTHER.DAT", "");
    std::int16_t h = dos_open("C:\\DATA.DAT", 0);
    std::int16_t other = dos_open("C:\\OTHER.DAT", 0);  // the latest name is now another file's
    char buffer[16] = {};

    // Two refusals and then success: the read is repeated from the same position and still returns
    // the first four bytes. The reports must name DATA.DAT, which shows that the name is looked up
    // by handle and not taken from the latest open.
    pc::fail_call(pc::Op::READ, 1, pc::DOS_ACCESS_DENIED, 2);
    EXPECT_EQ(dos_read(h, buffer, 4), 4);
    EXPECT_EQ(std::string(buffer, 4), "0123");
    EXPECT_EQ(diag_text, line("ACCESS DENIED", "C:\\DATA.DAT", "READ") + line("ACCESS DENIED", "C:\\DATA.DAT", "READ"));

    diag_text.clear();
    pc::fail_call(pc::Op::READ, 1, pc::DOS_INVALID_HANDLE, -1);
    // An invalid handle cannot clear by waiting, so there is one report and -1 at once, although
    // the fault would have lasted through more attempts.
    EXPECT_EQ(dos_read(h, buffer, 4), -1);
    EXPECT_EQ(diag_text, line("6", "C:\\DATA.DAT", "READ"));
    pc::reset_faults();

    // The first read took 4 of the 10 bytes and the failed one moved nothing, so 6 remain. A short
    // count at the end of the file is a normal result, not an error.
    EXPECT_EQ(dos_read(h, buffer, 16), 6);
    EXPECT_EQ(dos_read(h, buffer, 16), 0);  // the end of the file
    dos_close(h);
    dos_close(other);
}

TEST_F(DosFiles, LockHeldByAnotherNodeClearsWithinTheRetries)
{
    write_host_file("USERS", std::string(400, 'u'));
    // The child writes a byte to this pipe once it holds the lock. Without that signal the parent
    // could read before the lock exists and see no conflict.
    int ready[2];
    ASSERT_EQ(pipe(ready), 0);
    pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // Another node appending: the seek to the end holds the whole file until the close.
        std::int16_t h = dos_open("C:\\USERS", 2);
        dos_seek(h, 0, 2);
        char go = 'g';
        if (write(ready[1], &go, 1) != 1) _exit(2);
        // The lock lasts 1.8 seconds, less than one three-second pause, so the first read is
        // refused and the second succeeds. That gives exactly one report and the time bounds
        // checked below.
        usleep(1800 * 1000);
        dos_close(h);
        _exit(0);
    }
    char go = 0;
    ASSERT_EQ(read(ready[0], &go, 1), 1);

    // On the simulated clock the pauses would take no real time, and all retries could be used up
    // while the child still slept with the lock.
    pc::use_host_clock();  // the other node keeps real time
    std::int16_t h = dos_open("C:\\USERS", 0);
    char buffer[400];
    auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(dos_read(h, buffer, 400), 400);
    double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    EXPECT_EQ(diag_text, line("ACCESS DENIED", "C:\\USERS", "READ"));
    EXPECT_GE(seconds, 2.9);
    EXPECT_LT(seconds, 5.0);
    int status = 0;
    waitpid(child, &status, 0);
    EXPECT_EQ(status, 0);
}

TEST_F(DosFiles, WritesAreNotRetriedAndShortOnesAreMarked)
{
    std::int16_t h = dos_create("C:\\NEW.DAT");
    ASSERT_GE(h, 5);
    dos_write(h, "hello", 5);
    EXPECT_FALSE(door.dos.short_write);

    // A full disk is no error to DOS, only a short write; it is reported as a failed one.
    pc::fail_call(pc::Op::WRITE, 1, pc::DOS_DISK_FULL);
    std::uint32_t start = pc::ms_since_midnight();
    // The simulated full disk takes half of the write, 3 of the 6 bytes, so "wor" stays in the
    // file after "hello".
    dos_write(h, "world!", 6);
    EXPECT_TRUE(door.dos.short_write);
    EXPECT_EQ(door.dos.last_dos_error, pc::DOS_DISK_FULL);
    EXPECT_EQ(diag_text, line("39", "C:\\NEW.DAT", "WRITE"));
    EXPECT_GE(waited_since(start), 3000u);

    diag_text.clear();
    pc::fail_call(pc::Op::WRITE, 1, pc::DOS_ACCESS_DENIED);
    dos_write(h, "x", 1);
    EXPECT_TRUE(door.dos.short_write);
    EXPECT_EQ(diag_text, line("ACCESS DENIED", "C:\\NEW.DAT", "WRITE"));
    dos_close(h);
    // 5 bytes from the first write, 3 from the short one and none from the refused one. A retry of
    // either failed write would have left more.
    EXPECT_EQ(read_host_file("NEW.DAT"), "hellowor");

    diag_text.clear();
    EXPECT_EQ(dos_create("C:\\NODIR\\NEW.DAT"), -1);
    EXPECT_EQ(diag_text, line("DIR NOT FOUND", "C:\\NODIR\\NEW.DAT", "CREAT"));
}

TEST_F(DosFiles, SeeksLeaveThePosition)
{
    write_host_file("REC.DAT", std::string(100, 'r'));
    std::int16_t h = dos_open("C:\\REC.DAT", 0);
    // The offset is record number times record size, here 3 * 20 = 60.
    dos_seek_record(h, 3, 20, 0);
    EXPECT_EQ(dos_position(), 60);
    dos_seek(h, -10, 2);
    EXPECT_EQ(dos_position(), 90);
    // From 90, moving back 200 would land at -110, before the start of the file. The seek fails
    // with error 25 and the recorded position becomes -1.
    dos_seek(h, -200, 1);
    EXPECT_EQ(dos_position(), -1);
    EXPECT_EQ(diag_text, line("25", "C:\\REC.DAT", "LSEEK"));
    dos_close(h);
}

// ---- Names ------------------------------------------------------------------------------------

TEST_F(DosFiles, ExistsFindsFilesAndDirectoriesAndTraces)
{
    write_host_file("FILE.TXT", "x");
    std::filesystem::create_directory(host_path("PCB"));
    EXPECT_TRUE(dos_exists("C:\\file.txt"));
    EXPECT_TRUE(dos_exists("C:\\PCB"));
    EXPECT_FALSE(dos_exists("C:\\NONE.TXT"));
    EXPECT_FALSE(dos_exists(""));
    EXPECT_EQ(diag_text, "");

    door.out.debug_trace = true;
    dos_exists("C:\\FILE.TXT");
    dos_exists("C:\\NONE.TXT");
    EXPECT_EQ(diag_text, "dos_exists(C:\\FILE.TXT)? -> TRUE\r\ndos_exists(C:\\NONE.TXT)? -> FALSE\r\n");
}

TEST_F(DosFiles, DeleteRenameAndDirectories)
{
    write_host_file("A.TXT", "a");
    EXPECT_EQ(dos_rename("C:\\A.TXT", "C:\\B.TXT"), 0);
    EXPECT_EQ(read_host_file("B.TXT"), "a");
    // A.TXT no longer exists after the first rename. The DOS code is returned to the caller and no
    // diagnostic is written.
    EXPECT_EQ(dos_rename("C:\\A.TXT", "C:\\C.TXT"), pc::DOS_FILE_NOT_FOUND);
    dos_delete("C:\\B.TXT");
    EXPECT_FALSE(host_file_exists("B.TXT"));
    EXPECT_EQ(diag_text, "");

    std::filesystem::create_directory(host_path("PCB"));
    EXPECT_EQ(dos_change_dir("C:\\PCB"), 0);
    EXPECT_EQ(dos_current_dir(), "C:\\PCB");
    EXPECT_EQ(dos_change_dir("C:\\NOPE"), pc::DOS_PATH_NOT_FOUND);
}

TEST_F(DosFiles, ReplacementIsWrittenBesideTheFile)
{
    // The new name stays in the same directory and only the extension changes. A dot in a
    // directory name does not count: PCB.DIR\USERS has no extension, so one is added. Drive
    // prefixes, forward slashes and trailing blanks are covered too.
    struct Case {
        const char* name;
        const char* fresh;
    } cases[] = {
        {"C:\\PCB\\PCBOARD.SYS", "C:\\PCB\\PCBOARD.$$$"},
        {"C:\\PCB.DIR\\USERS  ", "C:\\PCB.DIR\\USERS.$$$"},
        {"EVENT.BAT", "EVENT.$$$"},
        {"D:X.Y", "D:X.$$$"},
        {"C:/pcb/pcboard.sys", "C:/pcb/pcboard.$$$"},
    };
    for (const Case& c : cases) EXPECT_EQ(replacement_name(c.name), c.fresh) << c.name;
}

// ---- Appending over an end-of-file mark -----------------------------------------------------------

TEST_F(DosFiles, SeekBeforeEofMarkLooksInTheLastBlock)
{
    // Byte 26 is Ctrl-Z, the old DOS text end mark. When it is found, the position is left on the
    // mark itself, so the next write replaces it.
    std::string with_mark(300, 'a');
    with_mark[290] = 26;
    std::string early_mark(200, 'b');
    early_mark[10] = 26;  // not in the last block: left alone
    // A length that is an exact multiple of 128 is the edge case: the remainder is 0, yet the last
    // block is the full 128 bytes and its final byte must still be examined.
    std::string block_end(128, 'c');
    block_end[127] = 26;
    struct Case {
        std::string bytes;
        std::int32_t position;
    } cases[] = {{with_mark, 290}, {std::string(300, 'a'), 300}, {"", 0}, {early_mark, 200}, {block_end, 127}};
    for (const Case& c : cases) {
        write_host_file("LOG.TXT", c.bytes);
        std::int16_t h = dos_open("C:\\LOG.TXT", 2);
        seek_before_eof_mark(h);
        EXPECT_EQ(dos_position(), c.position) << c.bytes.size();
        dos_close(h);
    }
    EXPECT_EQ(diag_text, "");
}

// ---- The tick clock -------------------------------------------------------------------------------

TEST_F(DosFiles, TickPauseEndsAtMidnight)
{
    pc::set_clock(1991, 4, 1, 9, 0, 0);
    std::uint32_t start = pc::ms_since_midnight();
    tick_delay_ms(3000);
    EXPECT_GE(waited_since(start), 3000u);
    EXPECT_LT(waited_since(start), 3200u);

    // One second before midnight the millisecond count is about to restart at 0. The five-second
    // delay ends at that wrap, so the clock reads under 1000 ms instead of about 4000.
    pc::set_clock(1991, 4, 1, 23, 59, 59);
    tick_delay_ms(5000);
    EXPECT_LT(pc::ms_since_midnight(), 1000u);  // not the four seconds into the new day
}

// ---- Records ---------------------------------------------------------------------------------------

class Records : public DosFiles {
protected:
    void SetUp() override
    {
        DosFiles::SetUp();
        write_host_file("USERS", "aaaaaaaaaabbbbbbbbbbcccccccccc");  // three records of 10
        // What the fatal path needs to say who and where.
        door.life.door_name = "Quizzel";
        door.life.kit_version = "3.40 of 04-01-91";
        door.life.local_call = true;
    }
    // The message line of "$door.err" after a fatal end.
    std::string logged_message()
    {
        // The log entry is a header line followed by a message line indented by one space, so the
        // search is for CR LF and a space. If that is not found the whole log is returned, and a
        // failed comparison then shows what was written.
        std::string log = read_host_file("$door.err");
        std::size_t start = log.find("\r\n ");
        if (start == std::string::npos) return log;
        return log.substr(start + 3, log.find("\r\n", start + 3) - start - 3);
    }
};

TEST_F(Records, ReadAndWriteWithinTheFile)
{
    // Records are numbered from 0, so number 1 covers bytes 10 to 19.
    char record[10];
    read_record("C:\\USERS", 1, record, 10);
    EXPECT_EQ(std::string(record, 10), "bbbbbbbbbb");

    write_record("C:\\USERS", 0, "AAAAAAAAAA", 10);
    write_record("C:\\USERS", 3, "DDDDDDDDDD", 10);  // one past the last: appended
    EXPECT_EQ(read_host_file("USERS"), "AAAAAAAAAAbbbbbbbbbbccccccccccDDDDDDDDDD");

    std::int16_t h = dos_open("C:\\USERS", 2);
    // This call works on a handle the caller has opened and must close. Record 4 starts at 4 * 10
    // = 40, the end of the file by now, so it is appended.
    write_record_at(h, 4, "EEEEEEEEEE", 10);
    dos_close(h);
    EXPECT_EQ(read_host_file("USERS").substr(40), "EEEEEEEEEE");
    EXPECT_EQ(diag_text, "");
}

TEST_F(Records, FatalTexts)
{
    char record[10];
    // The message parameters are shown as the macros show them: $5W$ with thousands commas.
    struct Case {
        std::function<void()> call;
        // With three records, number 5 is refused before reading, but number 3 passes that check
        // and fails as a read of 0 bytes at position 30. For writes, 3 would append and 4 is
        // refused. In the write failure, AX is the 5 bytes that reached the disk and CX the 10
        // requested.
        std::string message;
    } cases[] = {
        {[&] { read_record("C:\\USERS", 5, record, 10); }, "Error: ATTEMPTED READ BEYOND EOF, FN=C:\\USERS N=5 EOF=3"},
        {[&] { read_record("C:\\USERS", 3, record, 10); }, "Error: READ FAILURE, FN=C:\\USERS B=10 N=0 P=30"},
        {[&] { write_record("C:\\USERS", 4, "xxxxxxxxxx", 10); },
         "Error: ATTEMPTED WRITE BEYOND EOF, FN=C:\\USERS N=4 EOF=3"},
        {[&] { read_record("C:\\NOUSERS", 0, record, 10); }, "Error: [9,999] Can't open: C:\\NOUSERS"},
        {[&] { write_record("C:\\NOUSERS", 0, record, 10); }, "Error: [9,998] Can't open: C:\\NOUSERS"},
        {[&] {
             pc::fail_call(pc::Op::WRITE, 1, pc::DOS_DISK_FULL);
             write_record("C:\\USERS", 1, "xxxxxxxxxx", 10);
         },
         "Error: WRITE FAILURE, FN=C:\\USERS AX=5 CX=10"},
    };
    for (const Case& c : cases) {
        // The fatal path appends to its log and logged_message() finds the first entry, so an old
        // log would hide the new message.
        std::filesystem::remove(host_path("$door.err"));
        // The call runs in a child process, so its exit does not end the test and a fault armed
        // there does not reach the next case. Files it writes remain for the parent to read.
        EXPECT_EXIT(c.call(), ::testing::ExitedWithCode(99), "");
        EXPECT_EQ(logged_message(), c.message);
    }
}

// Another node holds the whole file through every retry of the seek to its end: the record
// cannot be written, as if the file could not be opened, and the file is left as it was.
TEST_F(Records, FileHeldElsewhereThroughTheRetriesIsNotWritten)
{
    // Two attempts are enough to show the retries running out.
    door.dos.retry_count = 2;
    // The peer keeps its lock until it goes out of scope, so it outlasts both attempts.
    fixtures::LockingPeer peer(host_path("USERS"), 0, 0);
    EXPECT_EXIT(write_record("C:\\USERS", 1, "xxxxxxxxxx", 10), ::testing::ExitedWithCode(99), "");
    EXPECT_EQ(logged_message(), "Error: [9,998] Can't open: C:\\USERS");
    EXPECT_EQ(read_host_file("USERS"), "aaaaaaaaaabbbbbbbbbbcccccccccc");
}

}  // namespace
