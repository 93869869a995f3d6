// The caller's USERS record: the level for the call (expiry, conference), the write-back.
#include <gtest/gtest.h>

#include <string>

#include "fixtures/kit_board.h"
#include "kit/bbs/pcboard_sys.h"
#include "kit/bbs/users.h"
#include "kit/door_state.h"
#include "kit/util/heap_string.h"
#include "pc/clock.h"
#include "pc/files.h"

namespace {

// Loads and saves a caller's USERS record against a small board on an emulated drive. A test edits
// the fixture's in-memory records first; load() then writes the board, boots and reads the
// caller's record into door.user. The checks look at door.user, at the USERS file after save_user,
// or at the text of a fatal error. The level in force for the call is kept apart from the level
// byte in the record, so expiry or a conference can change the first without touching the second.
class Users : public ::testing::Test {
protected:
    fixtures::KitBoard k;

    // Boots as a remote run for caller n and loads the record, today being 5 March 2026.
    void load(int n, bool expiry_enforced = true)
    {
        k.write_board();
        k.write_sys(k.small.caller(n));
        k.boot();
        pc::set_clock(2026, 3, 5, 12, 0, 0);
        load_pcboard_sys();
        // The path and the expiry switch go in after load_pcboard_sys and before load_user, which
        // opens the file by this path.
        savestr(door.config.users_path, "C:\\PCB\\USERS");
        door.config.expiry_enforced = expiry_enforced;
        load_user();
    }
    // Caller numbers start at 1 and the list at 0, so caller 3 is element 2. There is no range
    // check: n must name an existing record.
    board_files::UserRecord& record(int n) { return k.small.users[static_cast<std::size_t>(n - 1)]; }
};

TEST_F(Users, ExpiredSubscriptionGivesTheExpiredLevel)
{
    struct Case {
        const char* expiry;
        bool enforced;
        int level;
    };
    // Dates are YYMMDD text compared with today's 260305. 260304 is smaller, so the level drops
    // from 20 to 5; 991231 is larger and counts as still to come.
    const Case cases[] = {
        {"000000", true, 20},  // no expiry
        {"010101", true, 20},  // a leading '0' is no expiry either
        {"260305", true, 20},  // today: not yet
        {"260306", true, 20}, {"260304", true, 5},
        {"100101", true, 5},  {"100101", false, 20},  // the sysop does not enforce expiry
        {"991231", true, 20}, {"900101", true, 20},   // two-digit years: 1990 sorts after 2026
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.expiry);
        record(3).expiry_date = c.expiry;
        record(3).expired_level = 5;
        load(3, c.enforced);
        EXPECT_EQ(door.user.security_level, c.level);
        // The record's own byte stays at 20 even when the call runs at level 5, so expiry is not
        // written into the file.
        EXPECT_EQ(door.user.byte(USR_SECURITY_LEVEL), 20);
    }
}

TEST_F(Users, ConferenceOutsideTheAcceptedRangeIsTheMainBoard)
{
    struct Case {
        const char* name;
        std::uint8_t byte;
        std::int16_t word;
        std::int16_t max_conference;
        std::int16_t conference;
    };
    // A byte of 255 means the conference is in the word: 300 is accepted when the maximum is 400
    // and becomes 0 when it is 0. A smaller byte is the conference itself.
    const Case cases[] = {
        {"main board", 0, 0, 0, 0},
        {"byte beyond max", 3, 0, 0, 0},
        {"byte within max", 3, 0, 5, 3},
        {"word 300, max 0", 255, 300, 0, 0},
        {"word 300, max 400", 255, 300, 400, 300},
        {"negative word", 255, -2, 400, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        record(2).conference_byte = c.byte;
        record(2).conference_word = c.word;
        k.write_board();
        k.write_sys(k.small.caller(2));
        k.boot();
        load_pcboard_sys();
        savestr(door.config.users_path, "C:\\PCB\\USERS");
        // The maximum and the added security must be in place before load_user uses them, which is
        // why this test spells out the steps instead of calling load().
        door.user.max_conference = c.max_conference;
        door.user.conference_info.conference_added_security = 7;
        load_user();
        EXPECT_EQ(door.user.current_conference, c.conference);
        EXPECT_EQ(door.user.security_level, c.conference != 0 ? 17 : 10);
        // Saving takes the conference's 7 off again: 17 goes back to the record's 10, and the
        // conference to 0.
        save_user();
        EXPECT_EQ(door.user.security_level, 10);
        EXPECT_EQ(door.user.current_conference, 0);
    }
}

TEST_F(Users, RecordGoesBackWholeAndOnlyItsOwn)
{
    for (auto& u : k.small.users) u.pattern_unnamed = true;
    load(3);
    EXPECT_EQ(door.sys.user_name, "MARY JONES");
    door.user.set_byte(USR_SECURITY_LEVEL, 44);
    save_user();

    std::string expected = board_files::users_file(k.small.users);
    // Caller 3's record starts at 2 * 400 = 800. Comparing the whole file shows that this one byte
    // changed and the other records did not.
    expected[2 * USERS_RECORD_SIZE + USR_SECURITY_LEVEL.offset] = 44;
    EXPECT_EQ(k.read_system_file("USERS"), expected);
}

TEST_F(Users, RecordAfterTheLastIsAppendedOnWriting)
{
    load(2);
    // The number changes after loading, so caller 2's data goes to index 5, offset 2000, exactly
    // at the end of the file.
    door.sys.set_int16(SYS_USER_NUMBER, 6);  // the file holds 5 records
    save_user();
    std::string file = k.read_system_file("USERS");
    ASSERT_EQ(file.size(), 6u * 400);
    EXPECT_EQ(file.substr(5 * 400), board_files::users_file({k.small.users[1]}));
}

TEST_F(Users, FileErrorsAreFatal)
{
    struct Case {
        const char* name;
        std::int16_t user_number;
        const char* message;
    };
    // The index is the user number less 1. Number 6 gives index 5, equal to the record count, so
    // the seek passes and the read gets 0 of 400 bytes. Number 7 gives 6 and is refused before
    // reading. Number 0 gives -1, shown unsigned as 65,535.
    const Case cases[] = {
        {"one past the last", 6, "Error: READ FAILURE, FN=C:\\PCB\\USERS B=400 N=0 P=2,000"},
        {"beyond the end", 7, "Error: ATTEMPTED READ BEYOND EOF, FN=C:\\PCB\\USERS N=6 EOF=5"},
        {"user number 0", 0, "Error: ATTEMPTED READ BEYOND EOF, FN=C:\\PCB\\USERS N=65,535 EOF=5"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        board_files::PcboardSysImage image = k.small.caller(2);
        image.user_number = c.user_number;
        k.write_sys(image);
        k.boot();
        load_pcboard_sys();
        savestr(door.config.users_path, "C:\\PCB\\USERS");
        k.expect_fatal([] { load_user(); }, c.message);
    }

    // The file shrank while the door ran (the sysop packed it on another node).
    load(5);
    // Caller 5 has index 4, and only 3 records are left, so the save stops instead of leaving a
    // gap in the file.
    k.write_system_file("USERS", board_files::users_file({k.small.users[0], k.small.users[1], k.small.users[2]}));
    k.expect_fatal([] { save_user(); }, "Error: ATTEMPTED WRITE BEYOND EOF, FN=C:\\PCB\\USERS N=4 EOF=3");
    k.expect_fatal(
        [] {
            pc::fail_call(pc::Op::WRITE, 1, pc::DOS_DISK_FULL);
            // Record 2 still exists in the shortened file, so the end-of-file check passes and the
            // write itself is what fails.
            door.sys.set_int16(SYS_USER_NUMBER, 2);
            save_user();
        },
        "Error: WRITE FAILURE, FN=C:\\PCB\\USERS AX=200 CX=400");

    load(2);
    savestr(door.config.users_path, "C:\\PCB\\MISSING");
    // Loading and saving report different numbers, 9,999 and 9,998, which tells the two apart when
    // the path is the same.
    k.expect_fatal([] { load_user(); }, "Error: [9,999] Can't open: C:\\PCB\\MISSING");
    k.expect_fatal([] { save_user(); }, "Error: [9,998] Can't open: C:\\PCB\\MISSING");
}

TEST_F(Users, ExpertMode)
{
    record(2).expert_mode = 'Y';
    load(2);
    EXPECT_TRUE(expert_mode());
    EXPECT_EQ(page_length(), 23);
    // Only a capital 'Y' switches expert mode on.
    door.user.set_byte(USR_EXPERT_MODE, 'y');
    EXPECT_FALSE(expert_mode());
}

}  // namespace
