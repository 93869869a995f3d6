// The hand-back after the run: only a level the door raised, above the BBS's, and written back
// by the door during an end that was not fatal, reaches the BBS's file, and only while that
// file is the one the call began with; anything else leaves it byte for byte as it was.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <string>

#include "board_files/drop_files.h"
#include "fixtures/host_files.h"
#include "formats/field.h"
#include "formats/users_sys.h"
#include "launcher/hand_back.h"

namespace {

namespace fs = std::filesystem;

struct HandBack : ::testing::Test {
    void SetUp() override { record_path = dir + "/USERS"; }
    // The door's USERS file: record 2 holds `level`.
    void record_at(int level)
    {
        std::string users(800, ' ');
        users[400 + 107] = static_cast<char>(level);
        fixtures::write_host_file(record_path, users);
    }
    // The BBS's file and the door's record as the launcher leaves them before the door starts
    // (the record backdated, as the launcher writes it).
    launcher::HandBackPlan plan(launcher::HandBackTarget target, const std::string& file, int bbs_level, int before)
    {
        std::string path = dir + (target == launcher::HandBackTarget::USERS_SYS ? "/USERS.SYS" : "/DOOR.SYS");
        fixtures::write_host_file(path, file);
        launcher::HandBackPlan p{target, path, file, {}, bbs_level, record_path, 1, before, {}};
        EXPECT_EQ(launcher::stamp_file(path, p.target_stamp), "");
        record_at(before);
        fs::last_write_time(record_path, fs::last_write_time(record_path) - std::chrono::seconds(1));
        EXPECT_EQ(launcher::note_record(p), "");
        return p;
    }
    fixtures::TempDrive temp{"hand_back"};
    std::string dir{temp.dir()}, record_path;
};

TEST_F(HandBack, OnlyARaisedLevelWrittenBackByTheDoorGoesBack)
{
    const std::string users_sys = board_files::UsersSysImage{}.bytes();
    struct Case {
        const char* what;
        int bbs_level, before, after;
        int door_status;
        bool door_wrote;
        bool raised;
    } cases[] = {
        {"raised by the questionnaire", 10, 10, 20, 0, true, true},
        {"not raised", 10, 10, 10, 0, true, false},
        {"lowered (a sysop's lock-out sets 0)", 10, 10, 0, 0, true, false},
        {"raised, but the BBS has the caller higher", 50, 10, 20, 0, true, false},
        {"the record was at the top already", 300, 255, 255, 0, true, false},
        {"raised, then a fatal end", 10, 10, 20, launcher::DOOR_EXIT_FATAL, true, false},
        {"raised in a record the door never wrote back", 10, 10, 20, 0, false, false},
        {"raised and written back, then killed", 10, 10, 20, 128 + 9, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        launcher::HandBackPlan p = plan(launcher::HandBackTarget::USERS_SYS, users_sys, c.bbs_level, c.before);
        if (c.door_wrote) {
            record_at(c.after);
        } else {
            // Someone else's level in the record, its stamp as the door found it.
            auto when = fs::last_write_time(record_path);
            record_at(c.after);
            fs::last_write_time(record_path, when);
        }
        bool raised = true;
        ASSERT_EQ(launcher::hand_back(p, c.door_status, raised), "");
        EXPECT_EQ(raised, c.raised);
        std::string now = fixtures::read_host_file(p.target_path);
        EXPECT_EQ(formats::int16_at(now, formats::users_sys::SECURITY_LEVEL), c.raised ? c.after : 10);
        EXPECT_EQ(formats::byte_at(now, formats::users_sys::UPDATED), c.raised ? 1 : 0);
    }
}

TEST_F(HandBack, DoorSysGetsLine15AndNoTemporaryStays)
{
    std::string door_sys = board_files::DoorSys{}.text();
    launcher::HandBackPlan p = plan(launcher::HandBackTarget::DOOR_SYS, door_sys, 10, 10);
    record_at(20);
    bool raised = false;
    ASSERT_EQ(launcher::hand_back(p, 0, raised), "");
    EXPECT_TRUE(raised);
    std::string expected = door_sys;
    expected.replace(expected.find("\r\n10\r\n") + 2, 2, "20");
    EXPECT_EQ(fixtures::read_host_file(p.target_path), expected);
    for (const auto& e : fs::directory_iterator(dir))
        EXPECT_EQ(e.path().filename().string().find(launcher::TEMPORARY_MARK), std::string::npos) << e.path();
}

TEST_F(HandBack, NothingGoesBackToAFileThatChangedOrARecordThatIsGone)
{
    const std::string users_sys = board_files::UsersSysImage{}.bytes();
    launcher::HandBackPlan p = plan(launcher::HandBackTarget::USERS_SYS, users_sys, 10, 10);
    record_at(20);
    const std::string changed = p.target_path + ": changed during the door's run; the level is not handed back";
    board_files::UsersSysImage other;
    other.name = "MARY JONES";
    fixtures::write_host_file(p.target_path, other.bytes());  // the BBS wrote another caller's meanwhile
    bool raised = true;
    EXPECT_EQ(launcher::hand_back(p, 0, raised), changed);
    EXPECT_FALSE(raised);
    EXPECT_EQ(fixtures::read_host_file(p.target_path), other.bytes());

    // The same bytes, but another file: written anew, or touched, since the call began.
    fixtures::write_host_file(p.target_path, users_sys);
    fs::last_write_time(p.target_path, fs::last_write_time(p.target_path) + std::chrono::seconds(5));
    EXPECT_EQ(launcher::hand_back(p, 0, raised), changed);
    EXPECT_EQ(fixtures::read_host_file(p.target_path), users_sys);

    // Written longer meanwhile (another drop file's length, a BBS appending): changed too.
    fixtures::write_host_file(p.target_path, users_sys + "more");
    EXPECT_EQ(launcher::hand_back(p, 0, raised), changed);
    EXPECT_EQ(fixtures::read_host_file(p.target_path), users_sys + "more");

    fixtures::write_host_file(record_path, std::string(400, ' '));
    EXPECT_EQ(launcher::hand_back(p, 0, raised), record_path + ": record 2 is gone");

    p.target = launcher::HandBackTarget::NONE;  // DOOR32.SYS: no BBS reads anything back
    EXPECT_EQ(launcher::hand_back(p, 0, raised), "");
    EXPECT_FALSE(raised);
}

}  // namespace
