// File copy and move (buffer size, the end of the file, a full disk) and the file-security
// list: levels, passwords, directories, and what the caller and the caller log are told.
#include <sys/stat.h>
#include <utime.h>

#include <utility>
#include <vector>

#include "kit/bbs/file_requests.h"
#include "kit/dos/memory_blocks.h"
#include "kit/dos/text_file.h"
#include "pc/files.h"
#include "pc/memory.h"
#include "unit/display/display_fixture.h"

namespace {

// The host reads while a test listens: bytes asked for and bytes got.
std::vector<std::pair<unsigned long, long>> host_reads;
// Runs copy_file(), move_file() and check_file_request() on real files in the test's directory and
// checks the files left behind, the text shown and the caller log. For copies, a hook on the
// host's read call records each request, and dos_reads() folds that record back into DOS reads so
// that the buffer size can be checked. Faults set with pc::fail_call() and small DOS memory sizes
// bring out the failure paths. The file-security tests write a list, queue the caller's keys and
// then ask for one file.
long (*host_read)(int, void*, unsigned long) = nullptr;
long counting_read(int fd, void* buffer, unsigned long count)
{
    // host_read must hold the real function before this hook is installed; copy_reads() sees to
    // that. The result is passed on unchanged, so the copy behaves as it would without the hook.
    long got = host_read(fd, buffer, count);
    host_reads.emplace_back(count, got);
    return got;
}

// The DOS reads those were, as the bytes each delivered. One DOS read may take several host
// reads (a host may give less than asked); it ends with all it asked for, or at the end.
std::vector<unsigned long> dos_reads(unsigned long buffer_size)
{
    std::vector<unsigned long> reads;
    unsigned long asked = 0;
    unsigned long got = 0;
    for (auto [count, n] : host_reads) {
        // Zero in asked means that no DOS read is under way, so this request opens one and must
        // ask for the whole buffer. Later requests that complete it may ask for less and are not
        // checked.
        if (asked == 0) {
            asked = count;
            got = 0;
            EXPECT_EQ(count, buffer_size);
        }
        if (n > 0) got += static_cast<unsigned long>(n);
        // A short host read does not end the DOS read; the empty one after it does. For the last
        // 1696 bytes of a 100000-byte file, got stays at 1696 until a read brings nothing, and
        // then 1696 is recorded. A read still open when the list ends is not reported.
        if (n <= 0 || got == asked) {
            reads.push_back(got);
            asked = 0;
        }
    }
    return reads;
}

std::string bytes(std::size_t n)
{
    std::string s(n, '\0');
    // The i / 251 term keeps the buffers different. With i * 7 alone the pattern would repeat
    // after 256 bytes, and since 32768 is a multiple of 256, swapped or repeated buffers would go
    // unseen. As it is, the file starts with 0 and its second buffer with 32768 / 251 = 130.
    for (std::size_t i = 0; i < n; ++i) s[i] = static_cast<char>(i * 7 + i / 251);
    return s;
}

class FileCopy : public DisplayFixture {
protected:
    void SetUp() override
    {
        DisplayFixture::SetUp();
        use_caller_log();
    }
    void TearDown() override
    {
        // The hook and the faults are global to the DOS layer and would otherwise reach into the
        // next test.
        pc::reset_host_calls();
        pc::reset_faults();
        DisplayFixture::TearDown();
    }

    // The reads of one copy of a file of n bytes, each with a buffer of buffer_size.
    std::vector<unsigned long> copy_reads(std::size_t n, unsigned long buffer_size = 32768)
    {
        write_host_file("SOURCE", bytes(n));
        // Saved before the hook goes in; the other way round counting_read() would call itself
        // without end.
        host_read = pc::host_calls().read;
        pc::host_calls().read = counting_read;
        host_reads.clear();
        copy_file("C:\\SOURCE", "C:\\DEST");
        // The real read goes back before DEST is checked, so the record holds nothing from after
        // the copy.
        pc::reset_host_calls();
        EXPECT_EQ(read_host_file("DEST"), bytes(n));
        return dos_reads(buffer_size);
    }
};

TEST_F(FileCopy, ReadsWholeBuffersUntilAShortOne)
{
    using R = std::vector<unsigned long>;
    // Three full buffers make 98304 bytes, which leaves 1696 for the last read.
    EXPECT_EQ(copy_reads(100000), (R{32768, 32768, 32768, 1696}));
    // A file of whole buffers ends with a read of nothing, and the copy is complete.
    EXPECT_EQ(copy_reads(65536), (R{32768, 32768, 0}));
    EXPECT_EQ(copy_reads(0), (R{0}));
    EXPECT_EQ(file_out_captured(), "");
    EXPECT_EQ(caller_log(), "");
}

TEST_F(FileCopy, BufferLeavesDosSomeMemory)
{
    pc::set_dos_memory(12000);
    // The copy takes what DOS has free less 2048 bytes. If all 12000 are free the buffer is 9952,
    // and 20000 bytes come as 9952, 9952 and 96.
    auto size = static_cast<unsigned long>(dos_maxavail() - 2048);
    EXPECT_EQ(copy_reads(20000, size), (std::vector<unsigned long>{size, size, 20000 - 2 * size}));
    EXPECT_EQ(dos_maxavail(), static_cast<std::int32_t>(size + 2048));  // given back
}

TEST_F(FileCopy, NoMemoryLeftIsToldAndLogged)
{
    write_host_file("SOURCE", "data");
    // Exactly the 2048 bytes that a copy leaves to DOS, so nothing remains for a buffer.
    pc::set_dos_memory(2048);
    copy_file("C:\\SOURCE", "C:\\DEST");
    EXPECT_EQ(file_out_captured(), "Can't allocate COPY_FILE buffer!\r\n");
    EXPECT_NE(caller_log().find("      Can't allocate COPY_FILE buffer!"), std::string::npos);
    EXPECT_EQ(read_host_file("SOURCE"), "data");
}

TEST_F(FileCopy, FullDiskDeletesTheDestination)
{
    write_host_file("SOURCE", bytes(100000));
    pc::fail_call(pc::Op::WRITE, 2, pc::DOS_DISK_FULL);
    copy_file("C:\\SOURCE", "C:\\DEST");
    EXPECT_FALSE(host_file_exists("DEST"));
    // The data is written under this work name, which has to be gone after a failure as well.
    EXPECT_FALSE(host_file_exists("DEST.$$$"));
    // The short write is reported as a failed one (the file-out copy carries diagnostics).
    EXPECT_EQ(file_out_captured(), " DOS error [39] on file [C:\\DEST.$$$] during [WRITE]\r\n"
                                   "Sorry, no disk space for C:\\DEST\r\n");
    EXPECT_NE(caller_log().find("      Sorry, no disk space for C:\\DEST"), std::string::npos);
}

// The destination is replaced whole or not at all: a copy that cannot complete, or cannot take
// the old file's place, leaves the old one as it was.
TEST_F(FileCopy, CopyThatCannotCompleteLeavesTheOldDestination)
{
    // 40000 bytes take two buffers, 32768 and 7232, so that the copy has a second write.
    write_host_file("SOURCE", bytes(40000));
    write_host_file("DEST", "old");
    pc::fail_call(pc::Op::WRITE, 2, pc::DOS_DISK_FULL);
    copy_file("C:\\SOURCE", "C:\\DEST");
    EXPECT_EQ(read_host_file("DEST"), "old");

    chmod(host_path("DEST").c_str(), 0444);  // a read-only destination is not replaced
    copy_file("C:\\SOURCE", "C:\\DEST");
    EXPECT_EQ(read_host_file("DEST"), "old");
    EXPECT_FALSE(host_file_exists("DEST.$$$"));
    // The error names DEST and not the work file: it is the replacement that is refused, not the
    // writing of the data.
    EXPECT_NE(file_out_captured().find(" DOS error [ACCESS DENIED] on file [C:\\DEST] during [CREAT]\r\n"),
              std::string::npos);
}

TEST_F(FileCopy, MissingSourceDoesNothing)
{
    copy_file("C:\\SOURCE", "C:\\DEST");
    EXPECT_FALSE(host_file_exists("DEST"));
    EXPECT_EQ(file_out_captured(), "");
}

TEST_F(FileCopy, MoveRenamesAndGivesTheFileTheTimeOfTheMove)
{
    write_host_file("EVENT.SYS", "run event");
    utimbuf old{631152000, 631152000};  // 1990
    ASSERT_EQ(utime(host_path("EVENT.SYS").c_str(), &old), 0);
    EXPECT_EQ(move_file("C:\\EVENT.SYS", "C:\\EVENT.BAT"), 0);
    EXPECT_FALSE(host_file_exists("EVENT.SYS"));
    EXPECT_EQ(read_host_file("EVENT.BAT"), "run event");
    struct stat info {};
    ASSERT_EQ(stat(host_path("EVENT.BAT").c_str(), &info), 0);
    // A bare rename would keep the time of 1990, so the move has to touch the file as well.
    EXPECT_GT(info.st_mtime, old.modtime);
}

TEST_F(FileCopy, MoveOfAnEmptyFileAnswersTheFailedReadOfItsFirstByte)
{
    write_host_file("EVENT.SYS", "");
    // A result other than 0 is therefore no proof that the source is still in place; here it has
    // already been moved.
    EXPECT_EQ(move_file("C:\\EVENT.SYS", "C:\\EVENT.BAT"), IO_DISK_READ_ERROR);
    EXPECT_FALSE(host_file_exists("EVENT.SYS"));
    EXPECT_TRUE(host_file_exists("EVENT.BAT"));  // moved all the same
    EXPECT_EQ(read_host_file("EVENT.BAT"), "");
}

TEST_F(FileCopy, MoveOntoAnExistingFileCopiesAndDeletes)
{
    write_host_file("EVENT.SYS", "new event");
    // Longer on purpose: if the old contents were overwritten without being cut off, their tail
    // would show after "new event".
    write_host_file("EVENT.BAT", "old event, longer than the new one");
    EXPECT_EQ(move_file("C:\\EVENT.SYS", "C:\\EVENT.BAT"), 0);
    EXPECT_FALSE(host_file_exists("EVENT.SYS"));
    EXPECT_EQ(read_host_file("EVENT.BAT"), "new event");
}

TEST_F(FileCopy, MoveThatCannotCopyKeepsTheSource)
{
    write_host_file("EVENT.SYS", bytes(40000));
    write_host_file("EVENT.BAT", "old");
    pc::fail_call(pc::Op::WRITE, 2, pc::DOS_DISK_FULL);
    // The source may be deleted only after a complete copy, or a full disk would cost the file
    // itself.
    EXPECT_NE(move_file("C:\\EVENT.SYS", "C:\\EVENT.BAT"), 0);
    EXPECT_EQ(read_host_file("EVENT.SYS"), bytes(40000));
    EXPECT_EQ(read_host_file("EVENT.BAT"), "old");  // not replaced, not emptied
    EXPECT_NE(file_out_captured().find("Sorry, no disk space for C:\\EVENT.BAT"), std::string::npos);
    // Nothing to move is no success either.
    EXPECT_NE(move_file("C:\\NONE.SYS", "C:\\EVENT.BAT"), 0);
}

// ---- The file-security list --------------------------------------------------------------

class FileRequest : public DisplayFixture {
protected:
    void SetUp() override
    {
        DisplayFixture::SetUp();
        use_caller_log();
        // The entries below ask for 0, 40, 50 or 99, so 40 tests the exact limit as well as both
        // sides of it.
        door.user.security_level = 40;
    }

    bool request(const std::string& list, const char* name, const std::string& keys = "")
    {
        write_host_file("FSEC", list);
        // The keys are queued before the call because the password prompt and the pause both read
        // them while it runs.
        pc::keyboard_push(keys);
        return check_file_request(name, "C:\\FSEC");
    }
};

TEST_F(FileRequest, EntriesDecideByDirectoryNameAndLevel)
{
    struct Case {
        const char* what;
        const char* list;
        const char* name;
        bool allowed;
    };
    // An entry is directory, name, level and password; an empty directory field does not tie it to
    // one place. The first entry that fits decides, and a request that none fits is allowed. For
    // RULES the C:\DISP entry is passed over, and the next one asks for 99 against 40 and refuses.
    const Case cases[] = {
        {"every file, no password", ",*.*,0,\r\n", "C:\\DISP\\NEWS.TXT", true},
        {"level too low", "C:\\DISP,*.TXT,50,FREE\r\n", "C:\\DISP\\NEWS.TXT", false},
        {"level reached, NOTIME is no password", "C:\\DISP,*.TXT,40,NOTIME\r\n", "C:\\DISP\\NEWS.TXT", true},
        {"a directory no entry names", "C:\\DISP,*.*,99,\r\nC:\\GIF,*.*,99,\r\n", "C:\\OTHER\\NEWS.TXT", true},
        {"directory with a trailing backslash", "c:\\disp\\,*.*,99,\r\n", "C:\\DISP\\NEWS.TXT", false},
        {"the request's directory as written", "C:\\DISP,*.*,99,\r\n", "c:\\disp\\news.txt", true},
        {"the first entry that applies", "#comment\r\n,NEWS.TXT,0,\r\n,*.TXT,99,\r\n", "C:\\DISP\\NEWS.TXT", true},
        {"a name without a directory", "C:\\DISP,*.*,99,\r\n,RULES,99,\r\n", "RULES", false},
        {"no entry covers it", ",*.GIF,99,\r\n", "NEWS.TXT", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        door.out.line_count = 1;  // no pause after a refusal
        EXPECT_EQ(request(c.list, c.name), c.allowed);
    }
}

TEST_F(FileRequest, RefusalNamesTheEntryAndPauses)
{
    EXPECT_FALSE(request("C:\\DISP,*.TXT,50,FREE\r\n", "C:\\DISP\\NEWS.TXT", "\r"));
    // With *.* as the entry's name the refusal shows the requested file instead of the pattern.
    EXPECT_FALSE(request("C:\\DISP,*.*,50,FREE\r\n", "C:\\DISP\\NEWS.TXT", "\r"));
    std::string s = file_out_captured();
    EXPECT_NE(s.find("Insufficient Download Security for (*.TXT)\r\n"), std::string::npos) << s;
    EXPECT_NE(s.find("Insufficient Download Security for (NEWS.TXT)\r\n"), std::string::npos);
    EXPECT_EQ(count(s, "Press (Enter) to continue:"), 2u);
    EXPECT_NE(caller_log().find("      Insufficient Download Security for (*.TXT)"), std::string::npos);
}

TEST_F(FileRequest, RightPasswordInLowerCaseIsAccepted)
{
    // Six typed characters give six dots in the output checked below, so the prompt echoes the
    // length but not the letters.
    EXPECT_TRUE(request("C:\\DISP,*.TXT,40,SECRET\r\n", "C:\\DISP\\NEWS.TXT", "secret\r"));
    std::string s = file_out_captured();
    EXPECT_EQ(s, "Enter password for (*.TXT) access: ......\r\n");
    EXPECT_EQ(caller_log(), "");
}

TEST_F(FileRequest, WrongPasswordIsToldAndLoggedButNeverShown)
{
    // The first Enter ends the password, the second answers the pause after the refusal.
    EXPECT_FALSE(request("C:\\DISP,*.TXT,40,SECRET\r\n", "C:\\DISP\\NEWS.TXT", "guess\r\r"));
    std::string s = file_out_captured();
    EXPECT_NE(s.find("Incorrect password (*.TXT) for (*.TXT)\r\n"), std::string::npos) << s;
    EXPECT_NE(s.find("Press (Enter) to continue:"), std::string::npos);
    EXPECT_NE(caller_log().find("      Incorrect password (*.TXT) for (*.TXT)"), std::string::npos);
    // Both spellings are searched for because the password is matched without regard to case, so
    // typed text could turn up in capitals.
    for (const std::string& text : {s, caller_log()}) {
        EXPECT_EQ(text.find("GUESS"), std::string::npos);
        EXPECT_EQ(text.find("guess"), std::string::npos);
    }
}

TEST_F(FileRequest, NoPasswordTypedRefusesSilently)
{
    // One Enter is enough here, since an empty answer leads to no message and so to no pause.
    EXPECT_FALSE(request("C:\\DISP,*.TXT,40,SECRET\r\n", "C:\\DISP\\NEWS.TXT", "\r"));
    EXPECT_EQ(file_out_captured(), "Enter password for (*.TXT) access: \r\n");
    EXPECT_EQ(caller_log(), "");
}

TEST_F(FileRequest, MissingListIsFatal)
{
    // The exit happens in a child process, so the other tests go on after it.
    EXPECT_EXIT(check_file_request("NEWS.TXT", "C:\\NOLIST"), ::testing::ExitedWithCode(99), "");
}

}  // namespace
