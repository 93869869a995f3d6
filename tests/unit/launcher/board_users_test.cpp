// The board's USERS file for users = board: a number's record made the first time it calls,
// the file made the first time anyone does, a record that is there left as it is, and two
// nodes on which numbers first call at once both served.
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <string>

#include "fixtures/host_files.h"
#include "launcher/board_users.h"
#include "launcher/user_record.h"

namespace {

using launcher::BoardRecord;
using launcher::Caller;
using launcher::USER_RECORD_SIZE;

Caller caller(const std::string& name, int level)
{
    Caller c;
    c.name = name;
    c.level = level;
    return c;
}

class BoardUsers : public ::testing::Test {
protected:
    // Makes record `index` for `who` as a launch does: looked up, then made.
    int make(long index, const Caller& who)
    {
        BoardRecord record;
        int level = -1;
        EXPECT_EQ(launcher::look_up_board_record(path, index, who, record, level), "");
        EXPECT_EQ(launcher::make_board_record(record), "");
        return level;
    }
    std::string record(long index)
    {
        return fixtures::read_host_file(path).substr(index * USER_RECORD_SIZE, USER_RECORD_SIZE);
    }

    fixtures::TempDrive temp{"board-users"};
    std::string path{temp.dir() + "/USERS"};
};

TEST_F(BoardUsers, TheFirstCallMakesTheRecordAndLaterOnesKeepIt)
{
    BoardRecord looked;
    int level = -1;
    ASSERT_EQ(launcher::look_up_board_record(path, 4, caller("JOHN SMITH", 10), looked, level), "");
    EXPECT_EQ(level, 10);
    EXPECT_FALSE(fixtures::host_file_exists(path)) << "looking up writes nothing";

    EXPECT_EQ(make(4, caller("JOHN SMITH", 10)), 10);
    std::string file = fixtures::read_host_file(path);
    ASSERT_EQ(file.size(), 5 * USER_RECORD_SIZE);
    EXPECT_EQ(record(4).substr(0, 10), "JOHN SMITH");
    EXPECT_EQ(record(0).substr(0, 25), std::string(25, ' '));
    EXPECT_EQ(launcher::user_record_level(record(0)), 0);

    // The door raised it; the next call finds it as the door left it, whatever the BBS says.
    std::string raised = file;
    raised[4 * USER_RECORD_SIZE + formats::users_record::SECURITY_LEVEL.offset] = 20;
    fixtures::write_host_file(path, raised);
    EXPECT_EQ(make(4, caller("JOHN SMITH", 10)), 20);
    EXPECT_EQ(fixtures::read_host_file(path), raised);

    // A blank record before it is made for its own caller, and nothing else changes.
    EXPECT_EQ(make(1, caller("ANN", 30)), 30);
    EXPECT_EQ(record(1).substr(0, 3), "ANN");
    EXPECT_EQ(record(4), raised.substr(4 * USER_RECORD_SIZE, USER_RECORD_SIZE));
    EXPECT_EQ(fixtures::read_host_file(path).size(), 5 * USER_RECORD_SIZE);
}

TEST_F(BoardUsers, SomeoneElsesRecordAtTheNumberIsMadeAnewNotTaken)
{
    make(2, caller("ALICE COOPER", 20));

    // The same caller as the BBS writes the name, in another case or with blanks around it.
    std::string before = fixtures::read_host_file(path);
    EXPECT_EQ(make(2, caller(" Alice Cooper ", 10)), 20);
    EXPECT_EQ(fixtures::read_host_file(path), before);

    // A new caller at the number (a deleted user's number given again) starts from the drop file.
    BoardRecord r;
    int level = -1;
    ASSERT_EQ(launcher::look_up_board_record(path, 2, caller("JOHN SMITH", 10), r, level), "");
    EXPECT_EQ(level, 10);
    EXPECT_EQ(r.replaced, "ALICE COOPER");
    EXPECT_EQ(fixtures::read_host_file(path), before) << "looking up writes nothing";
    ASSERT_EQ(launcher::make_board_record(r), "");
    EXPECT_EQ(record(2).substr(0, 10), "JOHN SMITH");
    EXPECT_EQ(launcher::user_record_level(record(2)), 10);
}

TEST_F(BoardUsers, TwoNodesAtOnceMakeBothRecords)
{
    constexpr int NODES = 6;
    for (int node = 0; node < NODES; ++node) {
        if (fork() == 0) {
            BoardRecord r;
            int level = 0;
            Caller who = caller("CALLER " + std::to_string(node), 10 + node);
            bool ok = launcher::look_up_board_record(path, 10 * node + 3, who, r, level).empty() &&
                      launcher::make_board_record(r).empty();
            _exit(ok ? 0 : 1);
        }
    }
    for (int node = 0; node < NODES; ++node) {
        int status = 0;
        wait(&status);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    }
    EXPECT_EQ(fixtures::read_host_file(path).size(), (10 * (NODES - 1) + 4) * USER_RECORD_SIZE);
    for (int node = 0; node < NODES; ++node) {
        EXPECT_EQ(record(10 * node + 3).substr(0, 8), "CALLER " + std::to_string(node));
        EXPECT_EQ(launcher::user_record_level(record(10 * node + 3)), 10 + node);
    }
}

TEST_F(BoardUsers, AFileThatCannotBeMadeIsNamed)
{
    std::string nowhere = temp.dir() + "/PCB/USERS";
    BoardRecord r;
    int level = 0;
    ASSERT_EQ(launcher::look_up_board_record(nowhere, 0, caller("JOHN SMITH", 10), r, level), "");
    EXPECT_EQ(launcher::make_board_record(r), nowhere + ": No such file or directory");
}

}  // namespace
