// The hand-back after the run: only a level the door raised, above the BBS's, reaches the BBS's
// file; anything else leaves that file byte for byte as it was.
#include <gtest/gtest.h>

#include <string>

#include "board_files/drop_files.h"
#include "fixtures/host_files.h"
#include "board_files/record_bytes.h"
#include "launcher/hand_back.h"

namespace {

struct HandBack : ::testing::Test {
    void SetUp() override
    {
        record_path = dir + "/USERS";
    }
    // The door's USERS file after the run: record 2 holds `level`.
    void door_left(int level)
    {
        std::string users(800, ' ');
        // Records are 400 bytes long, so record 2 starts at 400 and its level is the single byte
        // at offset 107. One byte limits the level to 0 to 255.
        users[400 + 107] = static_cast<char>(level);
        fixtures::write_host_file(record_path, users);
    }
    // Writes the BBS's file and puts the same bytes into the plan, as hand_back later compares the
    // two to notice a change. The 1 is the record's index counted from zero, which messages call
    // record 2.
    launcher::HandBackPlan plan(launcher::HandBackTarget target, const std::string& file, int bbs_level, int before)
    {
        std::string path = dir + (target == launcher::HandBackTarget::USERS_SYS ? "/USERS.SYS" : "/DOOR.SYS");
        fixtures::write_host_file(path, file);
        return {target, path, file, bbs_level, record_path, 1, before};
    }
    // Must stay ahead of dir, which is initialised from it; members are set up in the order they
    // are declared.
    fixtures::TempDrive temp{"hand_back"};
    std::string dir{temp.dir()}, record_path;
};

// The level goes back only if it is above both the level before the run and the BBS's own. 20
// after 10 passes against a BBS level of 10 but not against 50. At 255 the byte can go no higher,
// so an unchanged 255 is not a raise even though the BBS has 300.
TEST_F(HandBack, OnlyARaisedLevelGoesBack)
{
    const std::string users_sys = board_files::UsersSysImage{}.bytes();
    struct Case {
        const char* what;
        int bbs_level, before, after;
        bool raised;
    } cases[] = {
        {"raised by the questionnaire", 10, 10, 20, true},
        {"not raised", 10, 10, 10, false},
        {"lowered (a sysop's lock-out sets 0)", 10, 10, 0, false},
        {"raised, but the BBS has the caller higher", 50, 10, 20, false},
        {"the record was at the top already", 300, 255, 255, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        door_left(c.after);
        launcher::HandBackPlan p = plan(launcher::HandBackTarget::USERS_SYS, users_sys, c.bbs_level, c.before);
        // Starts as true, so the cases without a raise prove that hand_back clears it.
        bool raised = true;
        ASSERT_EQ(launcher::hand_back(p, raised), "");
        EXPECT_EQ(raised, c.raised);
        std::string now = fixtures::read_host_file(p.target_path);
        // The untouched value is 10 in every case, because bbs_level is given to the plan and not
        // written into the file.
        EXPECT_EQ(board_files::int16_at(now, 145), c.raised ? c.after : 10);
        EXPECT_EQ(board_files::byte_at(now, 39), c.raised ? 1 : 0);
    }
}

TEST_F(HandBack, DoorSysGetsLine15)
{
    door_left(20);
    std::string door_sys = board_files::DoorSys{}.text();
    launcher::HandBackPlan p = plan(launcher::HandBackTarget::DOOR_SYS, door_sys, 10, 10);
    bool raised = false;
    ASSERT_EQ(launcher::hand_back(p, raised), "");
    EXPECT_TRUE(raised);
    std::string expected = door_sys;
    // Searching for 10 together with its line ends avoids a match inside a longer line; the + 2
    // skips the leading CR LF so that only the digits are replaced.
    expected.replace(expected.find("\r\n10\r\n") + 2, 2, "20");
    EXPECT_EQ(fixtures::read_host_file(p.target_path), expected);
}

TEST_F(HandBack, NothingGoesBackToAFileThatChangedOrARecordThatIsGone)
{
    door_left(20);
    launcher::HandBackPlan p = plan(launcher::HandBackTarget::USERS_SYS, board_files::UsersSysImage{}.bytes(), 10, 10);
    board_files::UsersSysImage other;
    other.name = "MARY JONES";
    fixtures::write_host_file(p.target_path, other.bytes());  // the BBS wrote another caller's meanwhile
    bool raised = true;
    EXPECT_EQ(launcher::hand_back(p, raised), p.target_path + ": changed during the door's run; the level is not handed back");
    EXPECT_FALSE(raised);
    EXPECT_EQ(fixtures::read_host_file(p.target_path), other.bytes());

    // One record's length of blanks, so index 1 lies past the end. The target file still differs
    // from the plan here, yet the record is what gets reported: it is looked at first.
    fixtures::write_host_file(record_path, std::string(400, ' '));
    EXPECT_EQ(launcher::hand_back(p, raised), record_path + ": record 2 is gone");

    // The changed file and the missing record are both still there; without a target neither
    // matters and the result is success.
    p.target = launcher::HandBackTarget::NONE;  // DOOR32.SYS: no BBS reads anything back
    EXPECT_EQ(launcher::hand_back(p, raised), "");
    EXPECT_FALSE(raised);
}

}  // namespace
