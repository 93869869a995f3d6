// A file replaced whole: its permissions kept, a link under its name replaced rather than
// written through, no temporary left, and the stamp of what was read.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <string>

#include "fixtures/host_files.h"
#include "launcher/host_file.h"

namespace {

namespace fs = std::filesystem;

TEST(HostFile, ReplacedWholeNeverThroughALink)
{
    fixtures::TempDrive root("host_file");
    std::string path = root.host_path("USERS.SYS");
    fixtures::write_host_file(path, "old");
    ASSERT_EQ(chmod(path.c_str(), 0600), 0);
    launcher::FileStamp before;
    std::string bytes;
    ASSERT_EQ(launcher::read_small_file(path, 100, bytes, nullptr, &before), "");
    launcher::ReplaceOptions durable;
    durable.durable = true;
    ASSERT_EQ(launcher::replace_file(path, "new bytes", durable), "");
    EXPECT_EQ(fixtures::read_host_file(path), "new bytes");
    EXPECT_EQ(fs::status(path).permissions() & fs::perms::all, fs::perms::owner_read | fs::perms::owner_write);
    launcher::FileStamp after;
    ASSERT_EQ(launcher::stamp_file(path, after), "");
    EXPECT_NE(after, before);
    EXPECT_EQ(after.size, 9);

    std::string outside = root.host_path("outside");
    fixtures::write_host_file(outside, "keep");
    std::string link = root.host_path("DOOR.SYS");
    fs::create_symlink(outside, link);
    ASSERT_EQ(launcher::replace_file(link, "door"), "");
    EXPECT_EQ(fixtures::read_host_file(outside), "keep");
    EXPECT_FALSE(fs::is_symlink(link));
    EXPECT_EQ(fixtures::read_host_file(link), "door");

    int entries = 0;
    for (const auto& e : fs::directory_iterator(root.dir())) {
        ++entries;
        EXPECT_EQ(e.path().filename().string().find(launcher::TEMPORARY_MARK), std::string::npos) << e.path();
    }
    EXPECT_EQ(entries, 3);
    EXPECT_EQ(launcher::replace_file(root.host_path("no/such/dir/FILE"), "x"), "No such file or directory");
}

// Strays of a killed launcher go; a temporary of a launcher still running (a drop directory
// that several nodes share) is left to it.
TEST(HostFile, StrayTemporariesGoButNotOneBeingWritten)
{
    fixtures::TempDrive root("host_file");
    pid_t gone = fork();
    if (gone == 0) _exit(0);
    ASSERT_GT(gone, 0);
    waitpid(gone, nullptr, 0);
    std::string mark = launcher::TEMPORARY_MARK;
    const std::string of_the_dead = "USERS.SYS" + mark + "-" + std::to_string(gone) + "-0";
    const std::string of_an_old_version = "USERS.SYS" + mark;
    const std::string being_written = "DOOR.SYS" + mark + "-" + std::to_string(getpid()) + "-3";
    for (const std::string& name : {of_the_dead, of_an_old_version, being_written})
        fixtures::write_host_file(root.host_path(name), "part");

    ASSERT_EQ(launcher::remove_temporaries(root.dir()), "");
    EXPECT_FALSE(fs::exists(root.host_path(of_the_dead)));
    EXPECT_FALSE(fs::exists(root.host_path(of_an_old_version)));
    EXPECT_TRUE(fs::exists(root.host_path(being_written)));
}

// While a memo lives, a path answers as it did at its first stat, a missing one with its
// errno; nested memos each keep their own, and without one the system answers again.
TEST(HostFile, StatsRememberedOnlyWhileTheMemoLives)
{
    fixtures::TempDrive root("stat_memo");
    std::string path = root.host_path("LATER");
    struct stat info {};
    {
        launcher::StatMemo memo;
        EXPECT_FALSE(launcher::is_directory(path));
        fixtures::write_host_file(path, "now there");
        errno = 0;
        EXPECT_EQ(launcher::stat_path(path.c_str(), &info), -1);
        EXPECT_EQ(errno, ENOENT);
        {
            launcher::StatMemo inner;
            EXPECT_EQ(launcher::stat_path(path.c_str(), &info), 0);
        }
        EXPECT_EQ(launcher::stat_path(path.c_str(), &info), -1);
    }
    EXPECT_EQ(launcher::stat_path(path.c_str(), &info), 0);
    EXPECT_TRUE(S_ISREG(info.st_mode));
}

}  // namespace
