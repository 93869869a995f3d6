// DOS file services: path resolution, handles, locks between processes, fault injection.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "fixtures/full_disk.h"
#include "fixtures/host_files.h"
#include "fixtures/locking_peer.h"
#include "pc/boot.h"
#include "pc/files.h"

namespace {

using fixtures::host_file_exists;
using fixtures::read_host_file;
using fixtures::write_host_file;

// A drive C: of its own with a small board on it:
//   PCB/PCBOARD.DAT  PCB/sub/file.txt  DATA/README.TXT  DATA/readme.txt
class Files : public ::testing::Test {
protected:
    // The tree must stand before the boot, which is given root as drive C:. DATA holds two names
    // that differ in case alone, so the temporary directory has to lie on a case-sensitive file
    // system.
    void SetUp() override
    {
        mkdir((root + "/PCB").c_str(), 0755);
        mkdir((root + "/PCB/sub").c_str(), 0755);
        mkdir((root + "/DATA").c_str(), 0755);
        write_host_file(root + "/PCB/PCBOARD.DAT", "pcboard");
        write_host_file(root + "/PCB/sub/file.txt", "file");
        write_host_file(root + "/DATA/README.TXT", "upper");
        write_host_file(root + "/DATA/readme.txt", "lower");
        pc::boot_for_test({}, {{"PC_DRIVE_C", root}});
    }
    // Faults, the host call table and the open handles belong to the process and not to the
    // fixture, so they would carry over into the next test. The handles go last, so that any host
    // call made while resetting them meets neither a fault nor a replaced function.
    void TearDown() override
    {
        pc::reset_faults();
        pc::reset_host_calls();
        pc::reset_files();
    }

    // An ASSERT cannot be used in a function that returns a value, so a failed open is recorded
    // and the test goes on with the handle as open_file left it, -1 if it was not touched.
    int open_ok(const std::string& path, int mode)
    {
        int handle = -1;
        EXPECT_EQ(pc::open_file(path, mode, handle), 0) << path;
        return handle;
    }

    // Reads the whole file in pieces of 256 bytes. The handle is moved to the start and left at
    // the end, so callers that need their old position must seek again. A read error ends the loop
    // just as the end of the file does and shows up as a text that is too short.
    std::string read_all(int handle)
    {
        std::string out;
        char buffer[256];
        std::uint16_t done = 0;
        std::uint32_t position = 0;
        EXPECT_EQ(pc::seek_file(handle, 0, pc::SEEK_FROM_START, position), 0);
        while (pc::read_file(handle, buffer, sizeof buffer, done) == 0 && done > 0) out.append(buffer, done);
        return out;
    }

    // Members are initialised in the order they are declared, and root asks drive for its
    // directory, so drive has to stay above it.
    fixtures::TempDrive drive{"pc-files"};
    std::string root{drive.dir()};
};

TEST_F(Files, ResolvesDosPathsOnTheDrive)
{
    // The last part of a path may be absent: that is no error, only exists == false, which lets a
    // create use the result. An absent directory before it, or a file in a directory's place, is
    // an error. A bare "D:" without a drive gets another code than a path on that drive.
    struct Case {
        const char* dos;
        int error;
        bool exists;
        const char* host;  // below root
    } cases[] = {
        {"C:\\PCB\\PCBOARD.DAT", 0, true, "/PCB/PCBOARD.DAT"},
        {"c:/pcb/pcboard.dat", 0, true, "/PCB/PCBOARD.DAT"},    // both slashes, any case
        {"\\Pcb\\SUB/FILE.TXT", 0, true, "/PCB/sub/file.txt"},  // mixed separators
        {"PCB\\PCBOARD.DAT", 0, true, "/PCB/PCBOARD.DAT"},      // relative to C:\ .
        {"C:\\DATA\\README.TXT", 0, true, "/DATA/README.TXT"},  // exact match wins
        {"C:\\DATA\\readme.txt", 0, true, "/DATA/readme.txt"},
        {"C:\\DATA\\Readme.Txt", 0, true, "/DATA/README.TXT"},          // first in byte order
        {"C:\\..\\..\\PCB\\PCBOARD.DAT", 0, true, "/PCB/PCBOARD.DAT"},  // .. stops at the root
        {"C:\\PCB\\.\\SUB\\..\\..\\PCB\\PCBOARD.DAT", 0, true, "/PCB/PCBOARD.DAT"},
        {"C:\\PCB\\NewFile.Txt", 0, false, "/PCB/NewFile.Txt"},  // a new name as given
        {"C:\\", 0, true, ""},
        {"C:\\NODIR\\X.DAT", pc::DOS_PATH_NOT_FOUND, false, nullptr},
        {"C:\\PCB\\PCBOARD.DAT\\X", pc::DOS_PATH_NOT_FOUND, false, nullptr},  // a file is no directory
        {"D:\\X.DAT", pc::DOS_PATH_NOT_FOUND, false, nullptr},                // no such drive
        {"D:", pc::DOS_INVALID_DRIVE, false, nullptr},
    };
    for (const Case& c : cases) {
        pc::ResolvedPath where;
        ASSERT_EQ(pc::resolve_path(c.dos, where), c.error) << c.dos;
        // Failed cases carry a null host, which must not reach the string addition below.
        if (c.error) continue;
        EXPECT_EQ(where.exists, c.exists) << c.dos;
        // For "C:\\" the part below root is empty, so the expected host path is root itself,
        // without a slash at its end.
        std::string expected = root + c.host;
        EXPECT_EQ(where.host, expected.empty() ? "/" : expected) << c.dos;
        EXPECT_EQ(where.drive, 'C');
    }
}

TEST_F(Files, NameIsCutAtTheFirstZeroByte)
{
    pc::ResolvedPath where;
    // The path has 18 characters, then come the zero byte, "junk" and the literal's own
    // terminator: 24 in all. The length is spelled out because a view made from the bare literal
    // would end at the first zero and the tail would never reach resolve_path.
    ASSERT_EQ(pc::resolve_path(std::string_view("C:\\PCB\\PCBOARD.DAT\0junk", 24), where), 0);
    EXPECT_TRUE(where.exists);
}

TEST_F(Files, DrivesComeFromTheirSettings)
{
    fixtures::TempDrive d_drive("pc-files");
    std::string other = d_drive.dir();
    write_host_file(other + "/node.dat", "d");
    // Each boot states all its drives, so C: is named again here. The slash at the end of D:'s
    // setting is dropped: drive_root answers the directory without it, and paths below it get no
    // double slash.
    pc::boot_for_test({}, {{"PC_DRIVE_C", root}, {"PC_DRIVE_D", other + "/"}});
    pc::ResolvedPath where;
    ASSERT_EQ(pc::resolve_path("d:\\NODE.DAT", where), 0);
    EXPECT_EQ(where.host, other + "/node.dat");
    EXPECT_EQ(where.drive, 'D');
    EXPECT_EQ(pc::drive_root('d'), other);
    EXPECT_EQ(pc::drive_root('E'), "");
    // .. cannot climb from D:'s root into the host directory above it.
    ASSERT_EQ(pc::resolve_path("D:\\..\\..\\node.dat", where), 0);
    EXPECT_EQ(where.host, other + "/node.dat");

    // Without a setting C: is the host's root.
    pc::boot_for_test({}, {});
    EXPECT_EQ(pc::drive_root('C'), "/");
    // The name is looked up in any case under the host's root too, so ETC finds the etc directory
    // that a Unix host has.
    ASSERT_EQ(pc::resolve_path("C:\\ETC", where), 0);
    EXPECT_EQ(where.host, "/etc");
}

TEST_F(Files, CurrentDirectoryStartsAtTheHostDirectoryUnderTheDrive)
{
    char saved[4096];
    ASSERT_NE(getcwd(saved, sizeof saved), nullptr);
    // The change comes before the boot, because the boot takes the current DOS directory from the
    // host's working directory at that moment.
    ASSERT_EQ(chdir((root + "/PCB/sub").c_str()), 0);
    pc::boot_for_test({}, {{"PC_DRIVE_C", root}});
    EXPECT_EQ(pc::current_dir(), "C:\\PCB\\sub");
    // The working directory belongs to the whole process, so later tests need it back. It also
    // puts the next boot outside the temporary drive, which is the second case.
    ASSERT_EQ(chdir(saved), 0);

    // Outside every drive: C: at its root.
    pc::boot_for_test({}, {{"PC_DRIVE_C", root}});
    EXPECT_EQ(pc::current_dir(), "C:\\");
    // The default drive counts from A: as 0, so 2 is C:. get_current_dir counts otherwise: 0 is
    // the default drive, 1 is A: and 3 is C:.
    EXPECT_EQ(pc::get_default_drive(), 2);
}

TEST_F(Files, ChangeDirectoryAndRelativePaths)
{
    EXPECT_EQ(pc::change_dir("pcb\\SUB"), 0);
    EXPECT_EQ(pc::current_dir(), "C:\\PCB\\sub");  // as the host spells it
    std::string dir;
    // The answer has neither drive letter nor leading backslash, unlike current_dir, which gives
    // the full "C:\\PCB\\sub".
    EXPECT_EQ(pc::get_current_dir(0, dir), 0);
    EXPECT_EQ(dir, "PCB\\sub");
    EXPECT_EQ(pc::get_current_dir(3, dir), 0);
    EXPECT_EQ(dir, "PCB\\sub");
    EXPECT_EQ(pc::get_current_dir(4, dir), pc::DOS_INVALID_DRIVE);

    pc::ResolvedPath where;
    // With no leading separator the name is looked up from the directory set above, so FILE.TXT is
    // found in PCB/sub and ".." leads to PCB.
    ASSERT_EQ(pc::resolve_path("FILE.TXT", where), 0);
    EXPECT_EQ(where.host, root + "/PCB/sub/file.txt");
    ASSERT_EQ(pc::resolve_path("..\\PCBOARD.DAT", where), 0);
    EXPECT_EQ(where.host, root + "/PCB/PCBOARD.DAT");

    EXPECT_EQ(pc::change_dir("\\NODIR"), pc::DOS_PATH_NOT_FOUND);
    EXPECT_EQ(pc::change_dir("C:\\PCB\\PCBOARD.DAT"), pc::DOS_PATH_NOT_FOUND);
    EXPECT_EQ(pc::change_dir("E:"), pc::DOS_INVALID_DRIVE);
    EXPECT_EQ(pc::change_dir("E:\\X"), pc::DOS_PATH_NOT_FOUND);
    // None of the four failed changes may have moved the current directory, not even partly.
    EXPECT_EQ(pc::current_dir(), "C:\\PCB\\sub");
    EXPECT_EQ(pc::change_dir("C:\\"), 0);
    EXPECT_EQ(pc::current_dir(), "C:\\");
}

TEST_F(Files, OpenAnswersDosErrors)
{
    // The error column is what open_file returns. The low bits of the mode choose the access,
    // where 3 is none of the valid ones, and the sharing bits are added above them. A directory is
    // denied whether or not its name ends in a backslash.
    struct Case {
        const char* dos;
        int mode;
        int error;
    } cases[] = {
        {"C:\\PCB\\MISSING.DAT", pc::OPEN_READ, pc::DOS_FILE_NOT_FOUND},
        {"C:\\NODIR\\PCBOARD.DAT", pc::OPEN_READ, pc::DOS_PATH_NOT_FOUND},
        {"C:\\PCB", pc::OPEN_READ, pc::DOS_ACCESS_DENIED},
        {"C:\\PCB\\", pc::OPEN_READ, pc::DOS_ACCESS_DENIED},
        {"C:\\PCB\\PCBOARD.DAT", 3, pc::DOS_INVALID_ACCESS_CODE},
        {"Q:\\PCBOARD.DAT", pc::OPEN_READ, pc::DOS_PATH_NOT_FOUND},
        {"C:\\PCB\\PCBOARD.DAT", pc::OPEN_READ | pc::SHARE_DENY_NONE, 0},
        {"C:\\PCB\\PCBOARD.DAT", pc::OPEN_READ_WRITE | 0x10, 0},  // deny-all: accepted, not enforced
    };
    for (const Case& c : cases) {
        int handle = -1;
        EXPECT_EQ(pc::open_file(c.dos, c.mode, handle), c.error) << c.dos;
        // Only a successful open gave a handle; after an error there is nothing to close.
        if (c.error == 0) {
            EXPECT_EQ(pc::close_file(handle), 0);
        }
    }
}

TEST_F(Files, HandlesStartAtFiveAndRunOut)
{
    std::vector<int> open;
    // Opening the same file over and over takes up the whole table. That each handle equals i also
    // shows that no handle was left open by an earlier test.
    for (int i = pc::FIRST_FILE_HANDLE; i < pc::MAX_HANDLES; ++i) {
        int handle = open_ok("C:\\PCB\\PCBOARD.DAT", pc::OPEN_READ);
        EXPECT_EQ(handle, i);
        open.push_back(handle);
    }
    int handle = -1;
    EXPECT_EQ(pc::open_file("C:\\PCB\\PCBOARD.DAT", pc::OPEN_READ, handle), pc::DOS_TOO_MANY_OPEN_FILES);
    EXPECT_EQ(pc::create_file("C:\\PCB\\NEW.DAT", handle), pc::DOS_TOO_MANY_OPEN_FILES);
    EXPECT_EQ(pc::close_file(7), 0);
    EXPECT_EQ(open_ok("C:\\PCB\\PCBOARD.DAT", pc::OPEN_READ), 7);  // the lowest free one

    std::uint16_t done = 0;
    char byte = 0;
    // The list holds numbers below the first file handle, the first number past the table and a
    // negative one. They must be refused by a range check before they are used as an index.
    for (int bad : {0, 1, 4, pc::MAX_HANDLES, -1}) {
        EXPECT_EQ(pc::read_file(bad, &byte, 1, done), pc::DOS_INVALID_HANDLE) << bad;
        EXPECT_EQ(pc::close_file(bad), pc::DOS_INVALID_HANDLE) << bad;
    }
    EXPECT_EQ(pc::close_file(7), 0);
    // A handle closed twice is an error the second time. The other handles stay open and are left
    // to TearDown.
    EXPECT_EQ(pc::close_file(7), pc::DOS_INVALID_HANDLE);
}

TEST_F(Files, CreateKeepsTheNameAsGivenOrTruncatesTheFileFound)
{
    int handle = -1;
    ASSERT_EQ(pc::create_file("c:\\pcb\\NewFile.Txt", handle), 0);
    std::uint16_t done = 0;
    ASSERT_EQ(pc::write_file(handle, "abc", 3, done), 0);
    EXPECT_EQ(done, 3);
    EXPECT_EQ(pc::close_file(handle), 0);
    EXPECT_EQ(read_host_file(root + "/PCB/NewFile.Txt"), "abc");

    // The name differs from the file on the host in case alone. The existing file must be emptied
    // under its own spelling; a second file named pcboard.dat would leave the board with two that
    // DOS cannot tell apart.
    ASSERT_EQ(pc::create_file("C:\\PCB\\pcboard.dat", handle), 0);
    EXPECT_EQ(pc::close_file(handle), 0);
    EXPECT_EQ(read_host_file(root + "/PCB/PCBOARD.DAT"), "");
    EXPECT_FALSE(host_file_exists(root + "/PCB/pcboard.dat"));

    EXPECT_EQ(pc::create_file("C:\\NODIR\\X.DAT", handle), pc::DOS_PATH_NOT_FOUND);
    EXPECT_EQ(pc::create_file("C:\\PCB\\SUB", handle), pc::DOS_ACCESS_DENIED);
}

TEST_F(Files, CreateNewRefusesANameThatExistsInAnyCase)
{
    int handle = -1;
    // The refusal has to come from the search in any case. An exclusive create on the host alone
    // would see pcboard.dat as a free name and make it.
    EXPECT_EQ(pc::create_new_file("C:\\PCB\\pcboard.dat", handle), pc::DOS_FILE_EXISTS);
    EXPECT_EQ(read_host_file(root + "/PCB/PCBOARD.DAT"), "pcboard");
    ASSERT_EQ(pc::create_new_file("C:\\PCB\\Fresh.Dat", handle), 0);
    EXPECT_EQ(pc::close_file(handle), 0);
    EXPECT_TRUE(host_file_exists(root + "/PCB/Fresh.Dat"));
    EXPECT_EQ(pc::create_new_file("C:\\PCB\\FRESH.DAT", handle), pc::DOS_FILE_EXISTS);
    EXPECT_EQ(pc::create_new_file("C:\\NODIR\\FRESH.DAT", handle), pc::DOS_PATH_NOT_FOUND);
}

TEST_F(Files, ReadWriteSeek)
{
    int handle = -1;
    ASSERT_EQ(pc::create_file("C:\\DATA\\RECORDS.DAT", handle), 0);
    std::uint16_t done = 0;
    ASSERT_EQ(pc::write_file(handle, "0123456789", 10, done), 0);
    std::uint32_t position = 0;
    // The position moves 10, then 10 - 4 = 6, then 6 - 2 = 4, so the read of three bytes gives
    // "456" and leaves it at 7.
    EXPECT_EQ(pc::seek_file(handle, 0, pc::SEEK_FROM_END, position), 0);
    EXPECT_EQ(position, 10u);
    EXPECT_EQ(pc::seek_file(handle, -4, pc::SEEK_FROM_END, position), 0);
    EXPECT_EQ(position, 6u);
    EXPECT_EQ(pc::seek_file(handle, -2, pc::SEEK_FROM_CURRENT, position), 0);
    EXPECT_EQ(position, 4u);
    char buffer[16] = {};
    ASSERT_EQ(pc::read_file(handle, buffer, 3, done), 0);
    EXPECT_EQ(std::string(buffer, done), "456");
    EXPECT_EQ(pc::seek_file(handle, 8, pc::SEEK_FROM_START, position), 0);
    // 16 bytes are asked for at position 8 of 10. A read that meets the end is short, here 2
    // bytes, and no error; the next one answers 0 bytes, again without an error.
    ASSERT_EQ(pc::read_file(handle, buffer, 16, done), 0);
    EXPECT_EQ(std::string(buffer, done), "89");
    ASSERT_EQ(pc::read_file(handle, buffer, 16, done), 0);
    EXPECT_EQ(done, 0);  // the end of the file

    // 11 bytes back from the end of a 10-byte file would be position -1. An origin of 3 is refused
    // with a different code, as it names none of the three origins.
    EXPECT_EQ(pc::seek_file(handle, -11, pc::SEEK_FROM_END, position), pc::DOS_SEEK_ERROR);
    EXPECT_EQ(pc::seek_file(handle, 0, 3, position), pc::DOS_INVALID_FUNCTION);

    // A write of 0 bytes sets the end of the file at the position, as DOS does.
    EXPECT_EQ(pc::seek_file(handle, 5, pc::SEEK_FROM_START, position), 0);
    // The position is 5, so the file keeps bytes 0 to 4 and loses "56789".
    ASSERT_EQ(pc::write_file(handle, "", 0, done), 0);
    EXPECT_EQ(pc::close_file(handle), 0);
    EXPECT_EQ(read_host_file(root + "/DATA/RECORDS.DAT"), "01234");
}

TEST_F(Files, AccessModeIsEnforced)
{
    // Both handles are open on one file at once, each with its own position. The reader must see
    // the "P" that the writer put over the first byte, since read_all starts again at 0.
    int reader = open_ok("C:\\PCB\\PCBOARD.DAT", pc::OPEN_READ);
    int writer = open_ok("C:\\PCB\\PCBOARD.DAT", pc::OPEN_WRITE);
    std::uint16_t done = 0;
    char buffer[8];
    EXPECT_EQ(pc::write_file(reader, "x", 1, done), pc::DOS_ACCESS_DENIED);
    EXPECT_EQ(pc::read_file(writer, buffer, 1, done), pc::DOS_ACCESS_DENIED);
    EXPECT_EQ(pc::write_file(writer, "P", 1, done), 0);
    EXPECT_EQ(read_all(reader), "Pcboard");
    pc::close_file(reader);
    pc::close_file(writer);
}

TEST_F(Files, InjectedFaultsHitTheNthCall)
{
    int handle = -1;
    ASSERT_EQ(pc::create_file("C:\\DATA\\OUT.DAT", handle), 0);
    // The count starts here, so the second write after this line is hit, and only that one: the
    // third goes through whole. A full disk lets half of the 4 bytes in, and the next write goes
    // on right behind them.
    pc::fail_call(pc::Op::WRITE, 2, pc::DOS_DISK_FULL);
    std::uint16_t done = 0;
    EXPECT_EQ(pc::write_file(handle, "aaaa", 4, done), 0);
    EXPECT_EQ(done, 4);
    EXPECT_EQ(pc::write_file(handle, "bbbb", 4, done), 0);  // the disk filled up: short, no error
    EXPECT_EQ(done, 2);
    EXPECT_EQ(pc::write_file(handle, "cccc", 4, done), 0);
    EXPECT_EQ(done, 4);
    pc::close_file(handle);
    EXPECT_EQ(read_host_file(root + "/DATA/OUT.DAT"), "aaaabbcccc");

    // Other errors fail the call itself, here twice in a row.
    pc::fail_call(pc::Op::OPEN, 1, pc::DOS_ACCESS_DENIED, 2);
    EXPECT_EQ(pc::open_file("C:\\PCB\\PCBOARD.DAT", pc::OPEN_READ, handle), pc::DOS_ACCESS_DENIED);
    EXPECT_EQ(pc::open_file("C:\\PCB\\PCBOARD.DAT", pc::OPEN_READ, handle), pc::DOS_ACCESS_DENIED);
    ASSERT_EQ(pc::open_file("C:\\PCB\\PCBOARD.DAT", pc::OPEN_READ, handle), 0);

    // A repeat count of -1 has no end, so the fault stays until reset_faults.
    pc::fail_call(pc::Op::READ, 1, pc::DOS_ACCESS_DENIED, -1);
    char buffer[4];
    for (int i = 0; i < 3; ++i) EXPECT_EQ(pc::read_file(handle, buffer, 4, done), pc::DOS_ACCESS_DENIED);
    pc::reset_faults();
    EXPECT_EQ(pc::read_file(handle, buffer, 4, done), 0);
    // The file has 7 bytes. Getting 4 shows that the failed reads did not move the position; after
    // a move by 4 just 3 would be left.
    EXPECT_EQ(done, 4);
    pc::close_file(handle);
}

// The host table stands in for the host: a full disk reported by write().
long full_disk_write(int, const void*, unsigned long)
{
    // This is how write() itself reports a full disk: -1 and the reason in errno. write_file must
    // turn that into success with 0 bytes done, which is how DOS tells a program that the disk is
    // full.
    errno = ENOSPC;
    return -1;
}

TEST_F(Files, HostCallsCanBeReplaced)
{
    int handle = -1;
    ASSERT_EQ(pc::create_file("C:\\DATA\\OUT.DAT", handle), 0);
    // The table is changed after the create, so just the write is affected, and the same handle
    // must still work once the real call is back.
    pc::host_calls().write = full_disk_write;
    // Starting at 9 shows that the 0 below was really stored by the call.
    std::uint16_t done = 9;
    EXPECT_EQ(pc::write_file(handle, "abc", 3, done), 0);
    EXPECT_EQ(done, 0);
    pc::reset_host_calls();
    EXPECT_EQ(pc::write_file(handle, "abc", 3, done), 0);
    EXPECT_EQ(done, 3);
    pc::close_file(handle);
}

TEST_F(Files, RenameAndDelete)
{
    // The source is found in any case, while the target, a new name, is written to the host
    // exactly as given.
    EXPECT_EQ(pc::rename_file("c:\\pcb\\pcboard.dat", "C:\\DATA\\Moved.Dat"), 0);
    EXPECT_FALSE(host_file_exists(root + "/PCB/PCBOARD.DAT"));
    EXPECT_EQ(read_host_file(root + "/DATA/Moved.Dat"), "pcboard");

    // A rename on a Unix host replaces an existing target silently, so rename_file has to look for
    // one first and refuse.
    EXPECT_EQ(pc::rename_file("C:\\DATA\\MOVED.DAT", "C:\\DATA\\README.TXT"), pc::DOS_ACCESS_DENIED);
    EXPECT_EQ(read_host_file(root + "/DATA/README.TXT"), "upper");  // never replaced
    EXPECT_EQ(pc::rename_file("C:\\DATA\\NONE.DAT", "C:\\DATA\\X.DAT"), pc::DOS_FILE_NOT_FOUND);
    EXPECT_EQ(pc::rename_file("C:\\DATA\\MOVED.DAT", "C:\\NODIR\\X.DAT"), pc::DOS_PATH_NOT_FOUND);

    fixtures::TempDrive d_drive("pc-files");
    // This boot adds a second drive. Two drives count as two devices even when their directories
    // lie on the same host file system, so the answer cannot be left to the host's own rename.
    pc::boot_for_test({}, {{"PC_DRIVE_C", root}, {"PC_DRIVE_D", d_drive.dir()}});
    EXPECT_EQ(pc::rename_file("C:\\DATA\\MOVED.DAT", "D:\\X.DAT"), pc::DOS_NOT_SAME_DEVICE);

    EXPECT_EQ(pc::delete_file("C:\\data\\moved.dat"), 0);
    EXPECT_FALSE(host_file_exists(root + "/DATA/Moved.Dat"));
    EXPECT_EQ(pc::delete_file("C:\\DATA\\MOVED.DAT"), pc::DOS_FILE_NOT_FOUND);
    EXPECT_EQ(pc::delete_file("C:\\NODIR\\MOVED.DAT"), pc::DOS_PATH_NOT_FOUND);
    EXPECT_EQ(pc::delete_file("C:\\PCB\\SUB"), pc::DOS_ACCESS_DENIED);
}

TEST_F(Files, ReplaceRenamesOverTheFileFoundInAnyCase)
{
    write_host_file(root + "/PCB/NEW.$$$", "fresh");
    // 0640 is set by hand so that the mode of the replaced file can be told from the one NEW.$$$
    // was created with.
    chmod((root + "/PCB/PCBOARD.DAT").c_str(), 0640);
    EXPECT_EQ(pc::replace_file("C:\\PCB\\NEW.$$$", "c:\\pcb\\pcboard.dat"), 0);
    EXPECT_FALSE(host_file_exists(root + "/PCB/NEW.$$$"));
    EXPECT_FALSE(host_file_exists(root + "/PCB/pcboard.dat"));
    // The target keeps its old spelling, PCBOARD.DAT, and takes the new content. A rename to the
    // name as typed would leave the old file beside the new one.
    EXPECT_EQ(read_host_file(root + "/PCB/PCBOARD.DAT"), "fresh");  // the file as open finds it
    struct stat info {};
    ASSERT_EQ(stat((root + "/PCB/PCBOARD.DAT").c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0640u);  // the replaced file's permissions stay

    write_host_file(root + "/DATA/NEW.$$$", "made");
    EXPECT_EQ(pc::replace_file("C:\\DATA\\NEW.$$$", "C:\\DATA\\Made.Dat"), 0);  // nothing to replace
    EXPECT_EQ(read_host_file(root + "/DATA/Made.Dat"), "made");

    write_host_file(root + "/DATA/NEW.$$$", "x");
    // A Unix rename needs write permission on the directory and not on the target, so it would
    // replace this read-only file. replace_file has to check the target itself.
    chmod((root + "/DATA/Made.Dat").c_str(), 0444);
    struct Case {
        const char* from;
        const char* to;
        int error;
    } cases[] = {
        {"C:\\DATA\\NONE.$$$", "C:\\DATA\\MADE.DAT", pc::DOS_FILE_NOT_FOUND},
        {"C:\\DATA\\NEW.$$$", "C:\\DATA\\MADE.DAT", pc::DOS_ACCESS_DENIED},  // read-only
        {"C:\\DATA\\NEW.$$$", "C:\\PCB\\SUB", pc::DOS_ACCESS_DENIED},        // a directory
        {"C:\\DATA\\NEW.$$$", "C:\\NODIR\\X.DAT", pc::DOS_PATH_NOT_FOUND},
    };
    // Three of the cases use the same NEW.$$$, so each refusal must also leave the source in place
    // for the next one.
    for (const Case& c : cases) EXPECT_EQ(pc::replace_file(c.from, c.to), c.error) << c.to;
    EXPECT_EQ(read_host_file(root + "/DATA/Made.Dat"), "made");
    // With the rename itself failing, the source must survive, or the new content would be lost.
    pc::fail_call(pc::Op::RENAME, 1, pc::DOS_ACCESS_DENIED);
    EXPECT_EQ(pc::replace_file("C:\\DATA\\NEW.$$$", "C:\\DATA\\X.DAT"), pc::DOS_ACCESS_DENIED);
    EXPECT_TRUE(host_file_exists(root + "/DATA/NEW.$$$"));
}

TEST_F(Files, FindFirstHonoursTheAttributeMask)
{
    pc::FindResult found;
    // The search is in any case, but the name found is the host's spelling. Size 7 is the length
    // of "pcboard".
    ASSERT_EQ(pc::find_first("C:\\PCB\\pcboard.dat", 0, found), 0);
    EXPECT_EQ(found.name, "PCBOARD.DAT");
    EXPECT_EQ(found.size, 7u);
    EXPECT_TRUE(found.attributes & pc::ATTR_ARCHIVE);
    EXPECT_NE(found.dos_date, 0);

    // A directory is found only when its bit is allowed.
    EXPECT_EQ(pc::find_first("C:\\PCB\\SUB", 0, found), pc::DOS_NO_MORE_FILES);
    ASSERT_EQ(pc::find_first("C:\\PCB\\SUB", pc::ATTR_ALL, found), 0);
    EXPECT_EQ(found.name, "sub");
    EXPECT_TRUE(found.attributes & pc::ATTR_DIRECTORY);

    // An absent name means that there are no more files; an absent directory is a path error, even
    // with a wildcard behind it.
    EXPECT_EQ(pc::find_first("C:\\PCB\\NONE.DAT", pc::ATTR_ALL, found), pc::DOS_NO_MORE_FILES);
    EXPECT_EQ(pc::find_first("C:\\NODIR\\*.*", pc::ATTR_ALL, found), pc::DOS_PATH_NOT_FOUND);
}

TEST_F(Files, FindWithWildcardsWalksTheDirectory)
{
    // One name in lower and one in upper case, so the pattern has to match both.
    write_host_file(root + "/PCB/node1.sys", "");
    write_host_file(root + "/PCB/NODE2.SYS", "");
    // A set, because the host lists a directory in no fixed order.
    std::set<std::string> names;
    pc::FindResult found;
    int error = pc::find_first("C:\\PCB\\NODE?.SYS", 0, found);
    while (error == 0) {
        names.insert(found.name);
        error = pc::find_next(found);
    }
    EXPECT_EQ(error, pc::DOS_NO_MORE_FILES);
    EXPECT_EQ(names, (std::set<std::string>{"NODE2.SYS", "node1.sys"}));

    names.clear();
    for (error = pc::find_first("C:\\PCB\\*.*", 0, found); error == 0; error = pc::find_next(found))
        names.insert(found.name);
    // With mask 0 the directory sub stays out, though "*.*" also matches a name without a dot, as
    // the next search shows.
    EXPECT_EQ(names, (std::set<std::string>{"NODE2.SYS", "PCBOARD.DAT", "node1.sys"}));
    names.clear();
    for (error = pc::find_first("C:\\PCB\\*.*", pc::ATTR_DIRECTORY, found); error == 0; error = pc::find_next(found))
        names.insert(found.name);
    // Just this one name is asked for; what else the directory search lists is left open.
    EXPECT_TRUE(names.count("sub"));
    EXPECT_EQ(pc::find_first("C:\\PCB\\*.XYZ", 0, found), pc::DOS_NO_MORE_FILES);
}

// ---- Locks between processes ---------------------------------------------------------

TEST_F(Files, ReadOverARangeLockedByAnotherProcessIsDenied)
{
    write_host_file(root + "/DATA/USERS", std::string(100, 'u'));
    int handle = open_ok("C:\\DATA\\USERS", pc::OPEN_READ | pc::SHARE_DENY_NONE);
    // Bytes 10 to 19 are locked. The holder has to be another process, since a process's own POSIX
    // locks never stand in its way.
    fixtures::LockingPeer peer(root + "/DATA/USERS", 10, 10);

    char buffer[32];
    std::uint16_t done = 0;
    std::uint32_t position = 0;
    EXPECT_EQ(pc::read_file(handle, buffer, 10, done), 0);  // bytes 0-9: free
    EXPECT_EQ(done, 10);
    // The first read left the position at 10, the first locked byte.
    EXPECT_EQ(pc::read_file(handle, buffer, 5, done), pc::DOS_ACCESS_DENIED);
    EXPECT_EQ(pc::seek_file(handle, 5, pc::SEEK_FROM_START, position), 0);
    // Bytes 5 to 9 are free, but the read is refused as a whole and not cut short at the lock.
    EXPECT_EQ(pc::read_file(handle, buffer, 10, done), pc::DOS_ACCESS_DENIED);  // 5-14 overlaps
    EXPECT_EQ(pc::seek_file(handle, 20, pc::SEEK_FROM_START, position), 0);
    EXPECT_EQ(pc::read_file(handle, buffer, 10, done), 0);

    peer.release();
    EXPECT_EQ(pc::seek_file(handle, 10, pc::SEEK_FROM_START, position), 0);
    EXPECT_EQ(pc::read_file(handle, buffer, 10, done), 0);
    EXPECT_EQ(done, 10);
    pc::close_file(handle);
}

// Host calls made by the reads of a handle, counted.
int host_reads = 0, host_seeks = 0, host_lock_checks = 0;
// These three stand in for entries of the host call table: each counts and then passes the call on
// unchanged, so the reads behave as usual.
long counting_read(int fd, void* buffer, unsigned long count)
{
    ++host_reads;
    return ::read(fd, buffer, count);
}
long counting_lseek(int fd, long offset, int whence)
{
    ++host_seeks;
    return ::lseek(fd, offset, whence);
}
int counting_lock(int fd, int command, struct flock* lock)
{
    ++host_lock_checks;
    return ::fcntl(fd, command, lock);
}

TEST_F(Files, SmallReadsInARowShareOneHostReadAndLockCheck)
{
    std::string text;
    // The running numbers make every line different, so a block that was lost, repeated or put in
    // the wrong place shows up when the text is compared.
    for (int i = 0; text.size() < 20000; ++i) text += "line " + std::to_string(i) + "\r\n";
    write_host_file(root + "/DATA/SCRIPT", text);
    int handle = open_ok("C:\\DATA\\SCRIPT", pc::OPEN_READ);
    // Counting starts after the open, so that just the reads are measured.
    host_reads = host_seeks = host_lock_checks = 0;
    pc::host_calls().read = counting_read;
    pc::host_calls().lseek = counting_lseek;
    pc::host_calls().fcntl_lock = counting_lock;
    std::string got;
    char buffer[128];
    std::uint16_t done = 0;
    do {
        ASSERT_EQ(pc::read_file(handle, buffer, sizeof buffer, done), 0);
        got.append(buffer, done);
    } while (done == sizeof buffer);
    EXPECT_EQ(got, text);
    // The first read is exact; the rest come 8 KB to a host read (and one that finds the end).
    int blocks = 1 + static_cast<int>(text.size() / 8192) + 3;
    EXPECT_LE(host_reads, blocks);
    EXPECT_LE(host_lock_checks, blocks);
    // Reading straight on must use the host's own file position; a seek before each block would
    // double the host calls.
    EXPECT_EQ(host_seeks, 0);
    pc::close_file(handle);
}

// Bytes read ahead are only a view of the file: a seek, a write or a read elsewhere sees
// the file as it is.
TEST_F(Files, SeeksAndWritesAfterReadingAhead)
{
    write_host_file(root + "/DATA/RECORDS", std::string(10000, '.'));
    int handle = open_ok("C:\\DATA\\RECORDS", pc::OPEN_READ_WRITE);
    char buffer[16];
    std::uint16_t done = 0;
    std::uint32_t position = 0;
    ASSERT_EQ(pc::read_file(handle, buffer, 10, done), 0);
    // The DOS position is now 20, but the host's file position is further on, past the bytes read
    // ahead. The next calls must go by the first of the two.
    ASSERT_EQ(pc::read_file(handle, buffer, 10, done), 0);  // reads ahead
    ASSERT_EQ(pc::write_file(handle, "W", 1, done), 0);     // at 20, not where the host read stopped
    ASSERT_EQ(pc::seek_file(handle, 0, pc::SEEK_FROM_CURRENT, position), 0);
    EXPECT_EQ(position, 21u);
    ASSERT_EQ(pc::read_file(handle, buffer, 4, done), 0);
    EXPECT_EQ(std::string(buffer, done), "....");
    // Bytes 18 to 21 lie around the write. Bytes still kept from the earlier reading ahead would
    // show four dots instead of "..W.".
    ASSERT_EQ(pc::seek_file(handle, 18, pc::SEEK_FROM_START, position), 0);
    ASSERT_EQ(pc::read_file(handle, buffer, 4, done), 0);
    EXPECT_EQ(std::string(buffer, done), "..W.");
    pc::close_file(handle);
    // 20 dots, the W and 9979 dots make 10000 again: the write replaced a byte and did not add
    // one.
    EXPECT_EQ(read_host_file(root + "/DATA/RECORDS"), std::string(20, '.') + "W" + std::string(9979, '.'));
}

TEST_F(Files, ReadingAheadStopsShortOfAnotherProcesssLock)
{
    write_host_file(root + "/DATA/USERS", std::string(100, 'u'));
    int handle = open_ok("C:\\DATA\\USERS", pc::OPEN_READ);
    fixtures::LockingPeer peer(root + "/DATA/USERS", 10, 10);
    char buffer[8];
    std::uint16_t done = 0;
    ASSERT_EQ(pc::read_file(handle, buffer, 5, done), 0);
    // Reading ahead from 5 would run into the lock on bytes 10 to 19. That must not refuse the
    // program what it asked for, so the read falls back to its own five bytes.
    EXPECT_EQ(pc::read_file(handle, buffer, 5, done), 0) << "bytes 5-9 are free, though a read ahead is not";
    EXPECT_EQ(done, 5);
    EXPECT_EQ(pc::read_file(handle, buffer, 5, done), pc::DOS_ACCESS_DENIED);
    pc::close_file(handle);
}

// The kit's append: open read/write, seek to the end, read the last block, seek back,
// write, close. The pause between reading the end and writing is where an unlocked
// append loses lines.
void append_line(const std::string& line)
{
    // This runs in a forked child, whose failed expectations would not reach the parent's test
    // result. The exit code 3 reports a failed open instead.
    int handle = -1;
    if (pc::open_file("C:\\DATA\\CALLER.LOG", pc::OPEN_READ_WRITE | pc::SHARE_DENY_NONE, handle) != 0) _exit(3);
    std::uint32_t end = 0;
    // This seek on a read/write handle also takes the append lock, which lasts until the close. It
    // is what keeps the other nodes out during the steps that follow.
    pc::seek_file(handle, 0, pc::SEEK_FROM_END, end);
    // Start of the last block of 128 bytes that holds data. For end = 300 it is 299 / 128 * 128 =
    // 256. For end = 256 it is 128, as the -1 picks the full last block and not an empty one
    // behind it. Shorter files begin at 0.
    std::uint32_t block = end >= 128 ? (end - 1) / 128 * 128 : 0;
    std::uint32_t position = 0;
    pc::seek_file(handle, static_cast<std::int32_t>(block), pc::SEEK_FROM_START, position);
    char buffer[128];
    std::uint16_t done = 0;
    pc::read_file(handle, buffer, sizeof buffer, done);
    usleep(200);
    // block + done is where the read ended: with end = 300 that is 256 + 44 = 300. If another node
    // had appended in between, it would be an old end, and the write would cover that node's line.
    pc::seek_file(handle, static_cast<std::int32_t>(block + done), pc::SEEK_FROM_START, position);
    pc::write_file(handle, line.data(), static_cast<std::uint16_t>(line.size()), done);
    pc::close_file(handle);
}

TEST_F(Files, ConcurrentAppendsLoseNoLine)
{
    write_host_file(root + "/DATA/CALLER.LOG", "");
    constexpr int LINES = 150;
    std::vector<pid_t> children;
    for (char node : {'A', 'B', 'C'}) {
        pid_t pid = fork();
        if (pid == 0) {
            for (int i = 0; i < LINES; ++i) {
                char line[32];
                // Node letter and number make each line unique, so the parent can tell exactly
                // which one was lost or torn.
                std::snprintf(line, sizeof line, "node %c line %04d\r\n", node, i);
                append_line(line);
            }
            // The child must leave here by _exit. Returning would run the fixture's TearDown and
            // the remaining tests a second time, in the child.
            _exit(0);
        }
        children.push_back(pid);
    }
    for (pid_t pid : children) {
        int status = 0;
        ASSERT_EQ(waitpid(pid, &status, 0), pid);
        // This catches a child that could not open the log, with exit code 3, as well as one
        // killed by a signal.
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    }
    std::set<std::string> expected;
    for (char node : {'A', 'B', 'C'}) {
        for (int i = 0; i < LINES; ++i) {
            char line[32];
            // No newline here, because getline takes it off; the carriage return stays in the line
            // that was read.
            std::snprintf(line, sizeof line, "node %c line %04d\r", node, i);
            expected.insert(line);
        }
    }
    std::istringstream log(read_host_file(root + "/DATA/CALLER.LOG"));
    std::set<std::string> lines;
    std::string line;
    int count = 0;
    while (std::getline(log, line)) {
        ++count;
        lines.insert(line);
    }
    // The set alone would hide a line written twice, so the lines are counted too: 3 * 150 = 450.
    EXPECT_EQ(count, 3 * LINES);
    EXPECT_EQ(lines, expected);  // every line once, none torn
}

// Another node that holds the file longer than an append takes: the seek to the end waits
// for it a while, then answers error 5, as a locked region does, for the kit to retry. A
// read-only handle never waits.
TEST_F(Files, AppendLockHeldElsewhereIsWaitedForAWhileThenDenied)
{
    std::string host = root + "/PCB/PCBOARD.DAT";
    int handle = open_ok("C:\\PCB\\PCBOARD.DAT", pc::OPEN_READ_WRITE);
    int reader = open_ok("C:\\PCB\\PCBOARD.DAT", pc::OPEN_READ);
    std::uint32_t position = 0;
    {
        // A start and a length of 0 cover the whole file, as a POSIX lock of length 0 reaches to
        // the end however far the file grows. The lock goes with the end of this block.
        fixtures::LockingPeer peer(host, 0, 0);
        auto start = std::chrono::steady_clock::now();
        EXPECT_EQ(pc::seek_file(handle, 0, pc::SEEK_FROM_END, position), pc::DOS_ACCESS_DENIED);
        double waited = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        // The wait must be nearly the full time; 10 percent less is allowed for coarse timing. The
        // 10 seconds on top are for a busy host.
        EXPECT_GE(waited, pc::APPEND_LOCK_WAIT_MS / 1000.0 * 0.9);
        EXPECT_LT(waited, pc::APPEND_LOCK_WAIT_MS / 1000.0 + 10.0);
        // Asked while the peer still holds the file: a handle that cannot write cannot append, so
        // it needs no lock.
        EXPECT_EQ(pc::seek_file(reader, 0, pc::SEEK_FROM_END, position), 0);
        EXPECT_EQ(position, 7u);
    }
    EXPECT_EQ(pc::seek_file(handle, 0, pc::SEEK_FROM_END, position), 0);
    EXPECT_EQ(position, 7u);

    // A lock let go during the wait is taken then.
    pc::close_file(handle);
    // The old handle had taken the append lock with its last seek and would have kept the new peer
    // out. Closing it and opening again starts without one.
    handle = open_ok("C:\\PCB\\PCBOARD.DAT", pc::OPEN_READ_WRITE);
    // The last argument lets the lock go after a quarter of the longest wait, so the seek has to
    // notice that while it is waiting.
    fixtures::LockingPeer brief(host, 0, 0, pc::APPEND_LOCK_WAIT_MS / 4);
    EXPECT_EQ(pc::seek_file(handle, 0, pc::SEEK_FROM_END, position), 0);
    pc::close_file(handle);
    pc::close_file(reader);
}

TEST_F(Files, TwoAppendHandlesOfOneProcessDoNotWaitOnEachOther)
{
    // If the ten seconds run out, the signal ends the whole test program. The test uses no ASSERT,
    // so it cannot return before the alarm is called off at its end.
    alarm(10);  // a wait on our own lock would hang here
    int first = open_ok("C:\\PCB\\PCBOARD.DAT", pc::OPEN_READ_WRITE);
    int second = open_ok("C:\\PCB\\PCBOARD.DAT", pc::OPEN_READ_WRITE);
    std::uint32_t position = 0;
    EXPECT_EQ(pc::seek_file(first, 0, pc::SEEK_FROM_END, position), 0);
    // The first handle still holds the append lock here, and the second must get the same answer
    // at once.
    EXPECT_EQ(pc::seek_file(second, 0, pc::SEEK_FROM_END, position), 0);
    EXPECT_EQ(position, 7u);
    EXPECT_EQ(pc::seek_file(second, 0, pc::SEEK_FROM_START, position), 0);
    char buffer[8];
    std::uint16_t done = 0;
    EXPECT_EQ(pc::read_file(second, buffer, 7, done), 0);  // our own lock does not deny us
    EXPECT_EQ(done, 7);
    pc::close_file(first);
    pc::close_file(second);
    alarm(0);
}

TEST_F(Files, AppendLockHoldsOffOtherNodesUntilClose)
{
    int handle = open_ok("C:\\PCB\\PCBOARD.DAT", pc::OPEN_READ_WRITE);
    std::uint32_t position = 0;
    ASSERT_EQ(pc::seek_file(handle, 0, pc::SEEK_FROM_END, position), 0);
    std::string host = root + "/PCB/PCBOARD.DAT";
    // Tries the lock from a child process, since the parent would not be refused its own. F_SETLK
    // answers at once instead of waiting, and the zeroed start and length mean the whole file. The
    // child's lock ends with the child, so asking leaves nothing behind.
    auto other_process_can_lock = [&host] {
        pid_t pid = fork();
        if (pid == 0) {
            int fd = ::open(host.c_str(), O_RDWR);
            struct flock lock {};
            lock.l_type = F_WRLCK;
            lock.l_whence = SEEK_SET;
            _exit(fcntl(fd, F_SETLK, &lock) == 0 ? 0 : 1);
        }
        int status = 0;
        waitpid(pid, &status, 0);
        return WIFEXITED(status) && WEXITSTATUS(status) == 0;
    };
    EXPECT_FALSE(other_process_can_lock());
    pc::close_file(handle);
    EXPECT_TRUE(other_process_can_lock());
}

// ---- Held writes ------------------------------------------------------------------------

// The host calls that reach the disk, in order: "write N" and "fsync".
std::vector<std::string> disk_calls;
// The host calls that were in the table before; the noting functions pass on to them.
long (*write_through)(int, const void*, unsigned long) = nullptr;
int (*fsync_through)(int) = nullptr;
// The note is made before the call and holds the size asked for, so a write that fails or comes up
// short is listed as well.
long noting_write(int fd, const void* buffer, unsigned long count)
{
    disk_calls.push_back("write " + std::to_string(count));
    return write_through(fd, buffer, count);
}
int noting_fsync(int fd)
{
    disk_calls.push_back("fsync");
    return fsync_through(fd);
}
// The old entries must be saved before they are replaced. Call this once per test: a second call
// without reset_host_calls would save the noting functions as their own targets, and they would
// call themselves without end. TearDown puts the real calls back.
void note_disk_calls()
{
    disk_calls.clear();
    write_through = pc::host_calls().write;
    fsync_through = pc::host_calls().fsync;
    pc::host_calls().write = noting_write;
    pc::host_calls().fsync = noting_fsync;
}

// A record appended as the text driver appends one: the handle seeks to the end (and holds the
// file), goes back over the end-of-file mark, holds its writes and writes in 128-byte pieces.
TEST_F(Files, HeldWritesReachTheFileInOneWriteAtTheClose)
{
    std::string host = root + "/DATA/LOG.TXT";
    write_host_file(host, "old\x1a");
    int handle = open_ok("C:\\DATA\\LOG.TXT", pc::OPEN_READ_WRITE);
    std::uint32_t position = 0;
    ASSERT_EQ(pc::seek_file(handle, 0, pc::SEEK_FROM_END, position), 0);
    // The file is "old" and the end mark at offset 3, so the first piece goes over the mark and
    // not behind it.
    ASSERT_EQ(pc::seek_file(handle, 3, pc::SEEK_FROM_START, position), 0);
    ASSERT_EQ(pc::hold_writes(handle), 0);
    // Noting starts after the seeks, so the list holds just what the writes and the close send
    // out.
    note_disk_calls();
    const std::string piece(128, 'r');
    std::uint16_t done = 0;
    for (int i = 0; i < 3; ++i) {
        ASSERT_EQ(pc::write_file(handle, piece.data(), 128, done), 0);
        EXPECT_EQ(done, 128);
    }
    // The handle sees the record; the disk has none of it yet.
    EXPECT_EQ(pc::seek_file(handle, 0, pc::SEEK_FROM_END, position), 0);
    // The end takes in the held bytes: 3 + 384 = 387, while the host file still has 4.
    EXPECT_EQ(position, 3u + 3 * 128);
    // read_all also moves the handle about, and neither its seeks nor its reads may push the held
    // bytes out, as the next two checks show.
    EXPECT_EQ(read_all(handle), "old" + piece + piece + piece);
    EXPECT_EQ(read_host_file(host), "old\x1a");
    EXPECT_TRUE(disk_calls.empty());

    EXPECT_EQ(pc::close_file(handle), 0);
    // Three pieces of 128 bytes went out as one write of 384, so another process sees the whole
    // record arrive in one call.
    EXPECT_EQ(disk_calls, std::vector<std::string>{"write 384"});
    EXPECT_EQ(read_host_file(host), "old" + piece + piece + piece);

    // Another handle of the process sees what one holds, as under DOS: it goes out first.
    handle = open_ok("C:\\DATA\\LOG.TXT", pc::OPEN_READ_WRITE);
    int reader = open_ok("C:\\DATA\\LOG.TXT", pc::OPEN_READ);
    ASSERT_EQ(pc::hold_writes(handle), 0);
    // The handle was just opened and stands at 0, so these three bytes replace "old" and the size
    // stays at 387.
    ASSERT_EQ(pc::write_file(handle, "NEW", 3, done), 0);
    char first[3];
    ASSERT_EQ(pc::read_file(reader, first, 3, done), 0);
    EXPECT_EQ(std::string(first, 3), "NEW");
    pc::FindResult found;
    ASSERT_EQ(pc::find_first("C:\\DATA\\LOG.TXT", pc::ATTR_ALL, found), 0);
    EXPECT_EQ(found.size, 3u + 3 * 128);
    pc::close_file(reader);
    pc::close_file(handle);
}

// A write of nothing cuts the file where the handle is, and a write past the end leaves zeros
// between, with writes held as without them.
TEST_F(Files, HeldWritesCutAndExtendTheFileAsWritesDo)
{
    std::string expected;
    // The pass without holding comes first: its result is what the held pass is compared with.
    for (bool held : {false, true}) {
        SCOPED_TRACE(held ? "held" : "written at once");
        std::string host = root + "/DATA/CUT.DAT";
        write_host_file(host, "0123456789");
        int handle = open_ok("C:\\DATA\\CUT.DAT", pc::OPEN_READ_WRITE);
        if (held) {
            ASSERT_EQ(pc::hold_writes(handle), 0);
        }
        std::uint32_t position = 0;
        std::uint16_t done = 0;
        // Step by step, "0123456789" becomes "01ab456789", is cut at 4 to "01ab", and the write at
        // 6 puts two zero bytes at 4 and 5 before the z.
        pc::seek_file(handle, 2, pc::SEEK_FROM_START, position);
        pc::write_file(handle, "ab", 2, done);
        pc::seek_file(handle, 4, pc::SEEK_FROM_START, position);
        pc::write_file(handle, "", 0, done);
        pc::seek_file(handle, 6, pc::SEEK_FROM_START, position);
        pc::write_file(handle, "z", 1, done);
        std::string seen = read_all(handle);
        if (held) {
            // The handle already sees the new content, while the host file has neither the change,
            // the cut nor the extension.
            EXPECT_EQ(read_host_file(host), "0123456789");
        }
        pc::close_file(handle);
        EXPECT_EQ(read_host_file(host), seen);
        if (held) {
            EXPECT_EQ(seen, expected);
        }
        expected = seen;
    }
    // The length 7 is given because the text has zero bytes inside, where a plain C string would
    // end.
    EXPECT_EQ(expected, std::string("01ab\0\0z", 7));
}

// A full disk and a file-size limit answer the very write that runs into them, short, whether
// the writes are held or not; a held record taken back (rewritten and cut at its start) leaves
// the file as it was.
TEST_F(Files, HeldWritesMeetAFullDiskAndAFileSizeLimitWhereWritesDo)
{
    // By default this signal ends a process that writes past its file-size limit. Ignored, the
    // write fails with an error instead, which write_file can answer.
    signal(SIGXFSZ, SIG_IGN);
    const std::string old(100, 'o');
    const std::string piece(100, 'n');
    struct Case {
        const char* name;
        bool limit;  // ulimit -f, else a full disk
    };
    for (Case c : {Case{"full disk", false}, Case{"file-size limit", true}}) {
        // Indexed by held: 0 for writes made at once, 1 for held ones.
        std::vector<std::uint16_t> answers[2];
        for (bool held : {false, true}) {
            SCOPED_TRACE(std::string(c.name) + (held ? ", held" : ", written at once"));
            std::string host = root + "/DATA/FULL.DAT";
            write_host_file(host, old);
            if (c.limit) {
                // Just the soft limit is lowered. With the hard one at infinity the process may
                // raise it again below; and since the limit counts for any file the process
                // writes, it is lifted right after the case.
                rlimit limit{350, RLIM_INFINITY};
                ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &limit), 0);
            } else {
                fixtures::fill_disk_of(host, 350);
            }
            int handle = open_ok("C:\\DATA\\FULL.DAT", pc::OPEN_READ_WRITE);
            std::uint32_t position = 0;
            pc::seek_file(handle, 0, pc::SEEK_FROM_END, position);
            if (held) {
                ASSERT_EQ(pc::hold_writes(handle), 0);
            }
            // 100 old bytes under a ceiling of 350 leave 250: two full writes, one of 50 and then
            // none. All four answer error 0, so the count is all that tells the program. The held
            // pass must know this at the write, since at the close it could no longer be reported.
            for (int i = 0; i < 4; ++i) {
                std::uint16_t done = 0;
                EXPECT_EQ(pc::write_file(handle, piece.data(), 100, done), 0);
                answers[held].push_back(done);
            }
            // The program takes its record back by cutting the file at 100, where the record
            // began. Held bytes behind the cut must be dropped as well and not appear at the
            // close.
            pc::seek_file(handle, 100, pc::SEEK_FROM_START, position);
            std::uint16_t done = 0;
            pc::write_file(handle, "", 0, done);
            // The close comes while the limit still stands, so it has to work with the disk full.
            pc::close_file(handle);
            rlimit none{RLIM_INFINITY, RLIM_INFINITY};
            setrlimit(RLIMIT_FSIZE, &none);
            pc::reset_host_calls();
            EXPECT_EQ(read_host_file(host), old);
        }
        EXPECT_EQ(answers[0], (std::vector<std::uint16_t>{100, 100, 50, 0})) << c.name;
        EXPECT_EQ(answers[1], answers[0]) << c.name;
    }
}

// The commit (DOS function 68h) puts the held bytes out and then flushes the file to the disk;
// the hold goes on until the close.
TEST_F(Files, CommitWritesWhatIsHeldThenFlushes)
{
    int handle = open_ok("C:\\DATA\\README.TXT", pc::OPEN_READ_WRITE);
    ASSERT_EQ(pc::hold_writes(handle), 0);
    note_disk_calls();
    std::uint16_t done = 0;
    pc::write_file(handle, "U", 1, done);
    EXPECT_EQ(pc::commit_file(handle), 0);
    // The order matters: a flush before the write would leave the held byte out of what is safely
    // on the disk.
    EXPECT_EQ(disk_calls, (std::vector<std::string>{"write 1", "fsync"}));
    EXPECT_EQ(read_host_file(root + "/DATA/README.TXT"), "Upper");
    pc::write_file(handle, "P", 1, done);
    // The second byte stays back although the file was just committed, so a commit does not end
    // the hold. It goes out at the close as a write of its own.
    EXPECT_EQ(read_host_file(root + "/DATA/README.TXT"), "Upper");
    pc::close_file(handle);
    EXPECT_EQ(disk_calls, (std::vector<std::string>{"write 1", "fsync", "write 1"}));
    EXPECT_EQ(read_host_file(root + "/DATA/README.TXT"), "UPper");
    // A handle open for reading alone has no writes to hold and is refused.
    EXPECT_EQ(pc::hold_writes(open_ok("C:\\DATA\\README.TXT", pc::OPEN_READ)), pc::DOS_ACCESS_DENIED);
}

// A symbolic link is a name of its own: deleting it takes the link, whatever it points at, and
// an exclusive create never goes through one.
TEST_F(Files, LinksAreDeletedThemselvesAndNeverCreatedThrough)
{
    std::string target_file = root + "/DATA/READONLY.TXT";
    write_host_file(target_file, "keep");
    chmod(target_file.c_str(), 0444);
    struct Case {
        const char* name;
        // The third link points at nothing. A lookup that follows links would take its name for a
        // free one.
        std::string target;
    } cases[] = {{"a read-only file", target_file}, {"a directory", root + "/PCB"}, {"nothing", root + "/NONE"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string link = root + "/DATA/LINK.$$$";
        ASSERT_EQ(symlink(c.target.c_str(), link.c_str()), 0);
        int handle = -1;
        // The link's name is taken, even when its target is absent; creating through it would make
        // the file NONE in another place than the one named.
        EXPECT_EQ(pc::create_new_file("C:\\DATA\\LINK.$$$", handle), pc::DOS_FILE_EXISTS);
        // The checks for read-only files and directories must look at the link and not follow it,
        // or the first two links could not be deleted.
        EXPECT_EQ(pc::delete_file("C:\\DATA\\LINK.$$$"), 0);
        struct stat info {};
        // lstat looks at the link itself. stat would follow it and fail for the third case even
        // with the link still in place.
        EXPECT_NE(lstat(link.c_str(), &info), 0);
    }
    EXPECT_EQ(read_host_file(target_file), "keep");
    EXPECT_TRUE(host_file_exists(root + "/PCB/PCBOARD.DAT"));
    EXPECT_EQ(pc::delete_file("C:\\DATA\\READONLY.TXT"), pc::DOS_ACCESS_DENIED);  // a file itself still is not
}

}  // namespace
