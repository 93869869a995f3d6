// The security upgrade after a completed questionnaire, and the limits of the new level.
#include <gtest/gtest.h>

#include <string>

#include "app/quiz_state.h"
#include "app/upgrade.h"
#include "fixtures/kit_board.h"
#include "kit/bbs/readbas.h"
#include "kit/door_state.h"
#include "kit/util/heap_string.h"

namespace {

using fixtures::caller_log_line;

// Drives upgrade_security() and apply_level_limits() against a small board on disk and checks what
// they leave in the user record, the PCBOARD.SYS limits and the caller log. Each test writes its
// files, lets caller() boot and fill the globals door and quiz, then makes the call. The two
// functions take no arguments, so that shared state is their whole input and must be set again for
// each row of a table. The limits start at 45 and 333, so a row that ends with other numbers shows
// that the levels file was applied.
class Upgrade : public ::testing::Test {
protected:
    fixtures::KitBoard k;

    // A caller whose stored level is `stored` and whose level for the call is `current`, with
    // the PCBOARD.SYS limits 45 minutes and 333 K.
    void caller(int stored, int current, int upgrade_level, bool completed = true)
    {
        // The boot comes first; the paths, levels and limits below are set on top of what it
        // leaves.
        k.boot();
        savestr(door.config.limits_path, "C:\\PCB\\LEVELS");
        savestr(door.config.caller_log_path, "C:\\PCB\\CALLER");
        // The record keeps the level in one byte while the call's level has 16 bits, so 300 is
        // stored as 300 - 256 = 44.
        door.user.set_byte(USR_SECURITY_LEVEL, static_cast<std::uint8_t>(stored));
        door.user.security_level = static_cast<std::int16_t>(current);
        door.sys.set_int16(SYS_MINUTES_ALLOWED, 45);
        door.sys.set_int16(SYS_DOWNLOAD_K_ALLOWED, 333);
        quiz.upgrade_level = static_cast<std::int16_t>(upgrade_level);
        quiz.completed = completed;
    }
    std::string logged() { return k.read_system_file("CALLER"); }
};

TEST_F(Upgrade, WhoIsRaised)
{
    struct Case {
        const char* name;
        bool completed;
        int stored;
        int current;
        int upgrade_level;
        int stored_after;
        int level_after;
        std::int16_t minutes;
        std::int16_t download_k;
        const char* message;
    };
    const Case cases[] = {
        {"raised", true, 10, 10, 20, 20, 20, 60, 1024, "Security level upgraded to 20!"},
        {"questionnaire not completed", false, 10, 10, 20, 10, 10, 45, 333, nullptr},
        {"already at the level", true, 20, 20, 20, 20, 20, 45, 333, nullptr},
        {"above the level: never lowered", true, 30, 30, 20, 30, 30, 45, 333, nullptr},
        {"no level configured", true, 10, 10, 0, 10, 10, 45, 333, nullptr},
        {"expired subscription", true, 20, 5, 20, 20, 5, 45, 333, "Expired users cannot be upgraded by Quizzel!"},
        {"conference level added", true, 10, 15, 20, 10, 15, 45, 333, "Expired users cannot be upgraded by Quizzel!"},
        {"level 300 is 44 in the record", true, 10, 10, 300, 44, 300, 120, 2048, "Security level upgraded to 44!"},
    };
    // A raise needs the stored and current levels to agree. With 20 stored and 5 current, or 10
    // and 15, the caller gets the refusal line in the log and keeps both levels.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        k.small.levels.push_back({"BIG", 300, 120, 2048});
        k.small.levels.push_back({"BIG44", 44, 1, 1});  // the record's 44 is not what is looked up
        k.write_board();
        k.write_system_file("CALLER", "");
        caller(c.stored, c.current, c.upgrade_level, c.completed);
        upgrade_security();
        EXPECT_EQ(door.user.byte(USR_SECURITY_LEVEL), c.stored_after);
        EXPECT_EQ(door.user.security_level, c.level_after);
        EXPECT_EQ(door.sys.int16(SYS_MINUTES_ALLOWED), c.minutes);
        EXPECT_EQ(door.sys.int16(SYS_DOWNLOAD_K_ALLOWED), c.download_k);
        // A null message means the log must stay empty, so a caller who is simply not due for a
        // raise leaves no trace there.
        EXPECT_EQ(logged(), c.message ? caller_log_line("      " + std::string(c.message)) : "");
        // k outlives the row, so without this the two BIG levels would pile up from one row to the
        // next.
        k.small = board_files::SmallBoard{};
    }
}

// The line reader reports every open in door.life.ok_flag; the questionnaire's outcome is its
// own, so an open between the questionnaire and the upgrade, failed or not, changes nothing.
TEST_F(Upgrade, AnOpenAfterTheQuestionnaireLeavesItsOutcomeAlone)
{
    struct Case {
        const char* name;
        bool completed;
        const char* opened;
        int level_after;
    };
    const Case cases[] = {
        {"completed, then a failed open", true, "C:\\PCB\\MISSING", 20},
        {"declined, then an open that succeeds", false, "C:\\PCB\\LEVELS", 10},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        k.write_board();
        caller(10, 10, 20, c.completed);
        openfile(c.opened);
        // In both rows ok_flag is the opposite of completed, so an upgrade that looked at the
        // wrong one would fail both.
        ASSERT_EQ(door.life.ok_flag, !c.completed);
        if (door.life.ok_flag) closefile();
        upgrade_security();
        EXPECT_EQ(door.user.security_level, c.level_after);
    }
}

TEST_F(Upgrade, LimitsLines)
{
    struct Case {
        const char* name;
        std::string file;
        std::int16_t level;
        std::int16_t minutes;
        std::int16_t download_k;
    };
    // The second field is the level, the third the minutes and the fourth the K. In
    // "A,,20,60,1024" the second field is empty and 20 is only the third, so nothing matches and
    // both limits become 0.
    const Case cases[] = {
        {"blanks", "A 10 30 256\r\nB 20 60 1024\r\n", 20, 60, 1024},
        {"commas", "10,20,60,1024\r\n", 20, 60, 1024},
        {"semicolons and tabs", "X;20\t60;1024\r\n", 20, 60, 1024},
        {"digits only count", "X 20 60min 1024K\r\n", 20, 60, 1024},
        {"leading and trailing blanks", "   X 20 60 1024   \r\n", 20, 60, 1024},
        {"first match wins", "A 20 60 1\r\nB 20 90 2\r\n", 20, 60, 1},
        {"no line ending", "A 10 30 256\r\nB 20 60 1024", 20, 60, 1024},
        {"not listed: no time and no download", "A 10 30 256\r\nB 30 90 4096\r\n", 20, 0, 0},
        {"empty file", "", 20, 0, 0},
        {"two separators leave an empty field", "A,,20,60,1024\r\n", 20, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        k.write_system_file("LEVELS", c.file);
        // With upgrade level 0 no raise is involved; only the lookup for the current level is
        // under test.
        caller(c.level, c.level, 0);
        apply_level_limits();
        EXPECT_EQ(door.sys.int16(SYS_MINUTES_ALLOWED), c.minutes);
        EXPECT_EQ(door.sys.int16(SYS_DOWNLOAD_K_ALLOWED), c.download_k);
        // The reader's buffer must be released whether the search stopped at a match or ran to the
        // end of the file.
        EXPECT_EQ(door.readbas.readbas_buffer, nullptr);
    }
}

TEST_F(Upgrade, MissingLevelsFileEndsTheRun)
{
    caller(10, 10, 20);
    // This has to follow caller(), which sets the path to LEVELS.
    savestr(door.config.limits_path, "C:\\PCB\\NOLEVELS");
    k.expect_fatal([] { upgrade_security(); }, "Error: [20,000] Can't open: C:\\PCB\\NOLEVELS");
}

}  // namespace
