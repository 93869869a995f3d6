// One call per node: the node held by one call refuses the next with a line naming the holder,
// is free again once the holder lets go, and is taken only as a directory of the launcher's own
// user, never through a link; the temporaries of a killed launcher go once it is settled.
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "fixtures/host_files.h"
#include "launcher/host_file.h"
#include "launcher/node_lock.h"

namespace {

namespace fs = std::filesystem;

// Walks one node directory through four holds in turn: taken, refused, taken again after release,
// refused again. The same in_use flag is passed to each call, so its value after a call tells a
// busy node apart from other outcomes.
TEST(NodeLock, ASecondCallForTheNodeIsRefusedUntilTheFirstEnds)
{
    fixtures::TempDrive root("node_lock");
    std::string dir = root.host_path("nodes/1");  // made with its parent
    // Starts as the opposite of what is expected, so the check below shows that hold_node itself
    // cleared it.
    bool in_use = true;
    // On the heap so that reset() can end this hold in the middle of the test, while the other
    // holds stay in scope.
    auto first = std::make_unique<launcher::NodeHold>();
    ASSERT_EQ(launcher::hold_node(dir, 1, *first, in_use), "");
    EXPECT_FALSE(in_use);
    EXPECT_TRUE(first->held());
    launcher::settle_node(*first, "JOHN SMITH");

    launcher::NodeHold second;
    std::string refusal = launcher::hold_node(dir, 1, second, in_use);
    EXPECT_TRUE(in_use);
    EXPECT_FALSE(second.held());
    // The time after "since" differs from run to run, so only the text before it and the text
    // after it are compared.
    const std::string start = "node 1 (" + dir + ") is in use by another call (JOHN SMITH, since ";
    EXPECT_EQ(refusal.substr(0, start.size()), start) << refusal;
    const std::string end = ", pid " + std::to_string(getpid()) + "); this one is refused";
    // If the refusal were shorter than the ending, the unsigned subtraction below would wrap and
    // substr would throw, so the test stops here instead.
    ASSERT_GE(refusal.size(), end.size());
    EXPECT_EQ(refusal.substr(refusal.size() - end.size()), end) << refusal;

    first.reset();  // the first call's launcher ends
    launcher::NodeHold third;
    EXPECT_EQ(launcher::hold_node(dir, 1, third, in_use), "");
    // Before the new holder has named itself, a refusal names nobody, not the earlier caller.
    launcher::NodeHold fourth;
    EXPECT_EQ(launcher::hold_node(dir, 1, fourth, in_use),
              "node 1 (" + dir + ") is in use by another call; this one is refused");
    // Settling is what writes the caller's name, so the lock file is read only after it.
    launcher::settle_node(third, "MARY JONES");
    EXPECT_NE(fixtures::read_host_file(dir + "/" + launcher::NODE_LOCK_FILE).find("MARY JONES, since "),
              std::string::npos);
}

TEST(NodeLock, OnlyADirectoryOfTheLaunchersOwnUser)
{
    fixtures::TempDrive root("node_lock");
    std::string nodes = root.host_path("nodes");
    std::string elsewhere = root.host_path("elsewhere");
    fs::create_directories(nodes);
    fs::create_directories(elsewhere);
    // Link 1 leads to a real directory and link 2 to nothing. Both must give the same message, so
    // the link itself is judged and not what it points to.
    fs::create_directory_symlink(elsewhere, nodes + "/1");
    fs::create_symlink(root.host_path("nowhere"), nodes + "/2");
    fixtures::write_host_file(nodes + "/3", "a file");
    struct Case {
        int node;
        std::string message;
    } cases[] = {
        {1, nodes + "/1: a symbolic link; a node's files are written only into a directory of its own"},
        {2, nodes + "/2: a symbolic link; a node's files are written only into a directory of its own"},
        {3, nodes + "/3: not a directory"},
    };
    for (const Case& c : cases) {
        launcher::NodeHold hold;
        // True beforehand, so each case proves that a refusal for a bad directory is not reported
        // as a busy node.
        bool in_use = true;
        EXPECT_EQ(launcher::hold_node(nodes + "/" + std::to_string(c.node), c.node, hold, in_use), c.message);
        EXPECT_FALSE(in_use);
        EXPECT_FALSE(hold.held());
    }
    EXPECT_TRUE(fs::is_empty(elsewhere)) << "nothing written through the link";

    // The skip leaves the test at this point, after the link and plain file cases have already run
    // for any user. Only root gets past it, which is why the message below can name user 0.
    if (geteuid() != 0) GTEST_SKIP() << "another user's directory needs root to make";
    fs::create_directories(nodes + "/4");
    ASSERT_EQ(chown((nodes + "/4").c_str(), 65534, 65534), 0);
    launcher::NodeHold hold;
    bool in_use = true;
    EXPECT_EQ(launcher::hold_node(nodes + "/4", 4, hold, in_use),
              nodes + "/4: owned by user 65534, not by user 0 who runs quizzel-door");
}

TEST(NodeLock, AKilledLaunchersTemporariesGoWhenTheNodeIsSettled)
{
    fixtures::TempDrive root("node_lock");
    std::string dir = root.host_path("nodes/1");
    fs::create_directories(dir);
    std::string outside = root.host_path("outside");
    fixtures::write_host_file(outside, "keep");
    fixtures::write_host_file(dir + "/USERS" + launcher::TEMPORARY_MARK + "-4242-0", std::string(100, 'U'));
    fixtures::write_host_file(dir + "/PCBOARD.SYS.quizzel-new", "");  // an older launcher's fixed name
    // The mark is on the link's name, not on its target: the link has to go while the file it
    // points to keeps its text.
    fs::create_symlink(outside, dir + "/PCBOARD.DAT" + launcher::TEMPORARY_MARK + "-4242-1");
    // A finished file without a temporary mark, which settling must leave alone.
    fixtures::write_host_file(dir + "/PCBOARD.SYS", std::string(144, 'S'));

    launcher::NodeHold hold;
    bool in_use = true;
    ASSERT_EQ(launcher::hold_node(dir, 1, hold, in_use), "");
    launcher::settle_node(hold, "JOHN SMITH");
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(dir)) names.push_back(e.path().filename().string());
    // A directory iterator gives names in no set order, so they are sorted before the comparison.
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"PCBOARD.SYS", launcher::NODE_LOCK_FILE}));
    EXPECT_EQ(fixtures::read_host_file(outside), "keep");
}

}  // namespace
