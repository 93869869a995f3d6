// The node's own system directory: its PCBOARD.DAT made from the board's (the node, COM1 and
// the node's USERS file filled in, every other byte kept), and its files written.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "fixtures/host_files.h"
#include "launcher/node_dir.h"

namespace {

namespace fs = std::filesystem;

std::string numbered_lines(int count, const std::string& end)
{
    std::string s;
    for (int i = 1; i <= count; ++i) s += "line " + std::to_string(i) + end;
    return s;
}

std::string line_of(const std::string& file, int n, const std::string& end = "\r\n")
{
    std::size_t at = 0;
    for (int i = 1; i < n; ++i) at = file.find(end, at) + end.size();
    return file.substr(at, file.find(end, at) - at);
}

TEST(NodeDir, PcboardDatWithTheNodesLines)
{
    std::string board = numbered_lines(150, "\r\n");
    std::string node = launcher::node_pcboard_dat(board, 3, "N:\\USERS");
    EXPECT_EQ(line_of(node, 29), "N:\\USERS");
    EXPECT_EQ(line_of(node, 52), "COM1");
    EXPECT_EQ(line_of(node, 91), "3");
    std::string expected = board;
    for (auto [n, text] : {std::pair{29, "N:\\USERS"}, {52, "COM1"}, {91, "3"}}) {
        std::string old = "line " + std::to_string(n);
        expected.replace(expected.find(old + "\r\n"), old.size(), text);
    }
    EXPECT_EQ(node, expected) << "every other byte kept";

    // The board's USERS file kept: line 29 as it was.
    EXPECT_EQ(line_of(launcher::node_pcboard_dat(board, 3, ""), 29), "line 29");
    // A short file with LF line ends gets the lines it lacks, in its own line end; what follows
    // a Ctrl-Z stays.
    std::string short_lf = numbered_lines(40, "\n") + "\x1a";
    std::string grown = launcher::node_pcboard_dat(short_lf, 12, "");
    EXPECT_EQ(line_of(grown, 52, "\n"), "COM1");
    EXPECT_EQ(line_of(grown, 91, "\n"), "12");
    EXPECT_EQ(grown.substr(0, numbered_lines(40, "\n").size()), numbered_lines(40, "\n"));
    EXPECT_EQ(grown.back(), '\x1a');
    EXPECT_EQ(grown.find('\r'), std::string::npos);
}

// Each file whole, in the directory held open (a link under a file's name is replaced, never
// written through), the USERS record backdated so the door's write shows.
TEST(NodeDir, TheFilesAreWritten)
{
    fixtures::TempDrive root("node_dir");
    std::string dir = root.host_path("nodes/3");
    fs::create_directories(dir);
    std::string outside = root.host_path("outside");
    fixtures::write_host_file(outside, "keep");
    fs::create_symlink(outside, dir + "/PCBOARD.SYS");
    int dir_fd = open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    ASSERT_GE(dir_fd, 0);
    launcher::NodeFiles files{dir, std::string(144, 'S'), "dat\r\n", std::string(400, 'U')};
    ASSERT_EQ(launcher::write_node_files(files, dir_fd), "");
    EXPECT_EQ(fixtures::read_host_file(dir + "/PCBOARD.SYS"), files.pcboard_sys);
    EXPECT_FALSE(fs::is_symlink(dir + "/PCBOARD.SYS"));
    EXPECT_EQ(fixtures::read_host_file(outside), "keep");
    EXPECT_EQ(fixtures::read_host_file(dir + "/PCBOARD.DAT"), files.pcboard_dat);
    EXPECT_EQ(fixtures::read_host_file(dir + "/USERS"), files.user_record);
    EXPECT_LT(fs::last_write_time(dir + "/USERS"), fs::last_write_time(dir + "/PCBOARD.DAT"));

    files.user_record.clear();  // the board's USERS file: none here, and an old one is left alone
    files.pcboard_sys = std::string(144, 'T');
    struct stat before {};
    struct stat after {};
    stat((dir + "/PCBOARD.DAT").c_str(), &before);
    ASSERT_EQ(launcher::write_node_files(files, dir_fd), "");
    stat((dir + "/PCBOARD.DAT").c_str(), &after);
    EXPECT_EQ(after.st_ino, before.st_ino) << "the same PCBOARD.DAT is not written again";
    EXPECT_EQ(fixtures::read_host_file(dir + "/PCBOARD.SYS"), files.pcboard_sys);
    EXPECT_EQ(fixtures::read_host_file(dir + "/USERS"), std::string(400, 'U'));
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(dir)) names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"PCBOARD.DAT", "PCBOARD.SYS", "USERS"})) << "no temporary left";
    close(dir_fd);
}

// On a node used before, each file the call changes is rewritten where it lies when that is
// safe (same inode, the new bytes whole); one that is longer than its new bytes, empty, or a
// second name of another file is replaced instead, and the other name keeps its bytes.
TEST(NodeDir, AUsedNodesFilesAreRewrittenWhereTheyLie)
{
    fixtures::TempDrive root("node_dir");
    std::string dir = root.host_path("nodes/1");
    fs::create_directories(dir);
    int dir_fd = open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    ASSERT_GE(dir_fd, 0);
    auto inode = [&dir](const char* name) {
        struct stat info {};
        stat((dir + "/" + name).c_str(), &info);
        return info.st_ino;
    };
    struct Case {
        const char* what;
        std::string before;  // PCBOARD.SYS as the last call left it
        bool linked;         // ... with a second name outside
        bool in_place;
    } cases[] = {
        {"as long", std::string(144, 'o'), false, true},       {"shorter", std::string(100, 'o'), false, true},
        {"longer", std::string(200, 'o'), false, false},       {"empty", "", false, false},
        {"a second name", std::string(144, 'o'), true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::string other = root.host_path("other");
        fs::remove(other);
        fixtures::write_host_file(dir + "/PCBOARD.SYS", c.before);
        if (c.linked) fs::create_hard_link(dir + "/PCBOARD.SYS", other);
        fixtures::write_host_file(dir + "/USERS", std::string(400, 'o'));
        auto sys_before = inode("PCBOARD.SYS"), users_before = inode("USERS");
        launcher::NodeFiles files{dir, std::string(144, 'S'), "dat\r\n", std::string(400, 'U')};
        ASSERT_EQ(launcher::write_node_files(files, dir_fd), "");
        EXPECT_EQ(fixtures::read_host_file(dir + "/PCBOARD.SYS"), files.pcboard_sys);
        EXPECT_EQ(inode("PCBOARD.SYS") == sys_before, c.in_place);
        if (c.linked) {
            EXPECT_EQ(fixtures::read_host_file(other), c.before);
        }
        EXPECT_EQ(fixtures::read_host_file(dir + "/USERS"), files.user_record);
        EXPECT_EQ(inode("USERS"), users_before);
        EXPECT_LT(fs::last_write_time(dir + "/USERS"), fs::last_write_time(dir + "/PCBOARD.DAT")) << "backdated";
    }
    close(dir_fd);
}

}  // namespace
