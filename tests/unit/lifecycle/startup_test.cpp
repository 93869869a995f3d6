// Process start, door start-up and shutdown, on a copy of the sample board.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "board_files/small_board.h"
#include "fixtures/door_test.h"
#include "fixtures/e2e_run.h"
#include "kit/bbs/users.h"
#include "kit/door_state.h"
#include "kit/dos/text_file.h"
#include "kit/lifecycle/startup.h"
#include "kit/output/output_core.h"
#include "kit/util/heap_string.h"
#include "pc/boot.h"
#include "pc/clock.h"
#include "pc/env.h"
#include "pc/video.h"

namespace {

using Args = std::vector<std::string>;

// boot() takes a run only as far as kit_startup(). Each test then calls the next step itself,
// either a single one such as read_driver_line() or local_login(), or init_door() for the whole
// door start-up. Steps that end the process run inside EXPECT_EXIT, in a child process: their
// changes to the door state never reach the test, so it checks the files they leave behind, the
// screen dump among them.
class Startup : public ::testing::Test {
protected:
    // Boots again for each case of a table. The state is not thrown away (its heap strings
    // would leak); what a start-up leaves alone when a parameter is missing is put back.
    void boot(const Args& args, pc::EnvList env = {})
    {
        door.life.mode_letter = '-';
        door.life.suppress_more = false;
        // Added to whatever the test passes, so every run has the same clock, 14:07, and leaves
        // its screen where final_screen() looks for it.
        env.push_back({"PC_SCREEN", screen_file()});
        env.push_back({"PC_CLOCK", "1991-04-01 14:07:00"});
        fixtures::boot_door(board.drive_c(), args, env);
        kit_startup();
    }
    std::string screen_file() const { return board.work_dir() + "/screen.txt"; }
    // The screen a run left at its end (a shutdown ends the process, so death tests read it
    // from the dump the machine writes at exit).
    std::string final_screen() const
    {
        std::string dump = fixtures::read_host_file(screen_file());
        // The screen text ends at the first line that holds only "--". If there is no such line,
        // find() gives npos and the whole dump is returned.
        return dump.substr(0, dump.find("\n--\n"));
    }
    static std::string screen_rows()
    {
        std::string all;
        for (int row = 1; row <= pc::video_rows(); ++row) all += pc::screen_text(row) + "\n";
        return all;
    }

    e2e::Board board;
};

// A drive root of three characters loses its slash ("C:\" becomes "C:", "D:/" becomes "D:"), while
// "c:\pcb\" is kept as typed. The two file paths are built in capitals with a single backslash
// whichever form was given. The mode is the first letter of the third parameter with its case
// kept, and only "XG" with a capital G also suppresses the More prompts.
TEST_F(Startup, CommandLineRules)
{
    struct Case {
        Args args;
        const char* config_file;
        const char* system_dir;
        char mode_letter;
        bool suppress_more;
        const char* door_bat_path;
        const char* pcboard_sys_path;
    };
    // Longer than the door keeps: the last row expects it cut short.
    const std::string long_name(60, 'N');
    const Case cases[] = {
        {{"CFG", "C:\\", "LOCAL"}, "CFG", "C:", 'L', false, "C:\\$DOOR.BAT", "C:\\PCBOARD.SYS"},
        {{"CFG", "C:\\PCB", "local"}, "CFG", "C:\\PCB", 'l', false, "C:\\PCB\\$DOOR.BAT", "C:\\PCB\\PCBOARD.SYS"},
        {{"CFG", "C:\\PCB", "XG"}, "CFG", "C:\\PCB", 'X', true, "C:\\PCB\\$DOOR.BAT", "C:\\PCB\\PCBOARD.SYS"},
        {{"CFG", "C:\\PCB", "Xg"}, "CFG", "C:\\PCB", 'X', false, "C:\\PCB\\$DOOR.BAT", "C:\\PCB\\PCBOARD.SYS"},
        {{"CFG", "C:\\PCB", "G"}, "CFG", "C:\\PCB", 'G', false, "C:\\PCB\\$DOOR.BAT", "C:\\PCB\\PCBOARD.SYS"},
        {{"cfg", "c:\\pcb\\"}, "cfg", "c:\\pcb\\", '-', false, "C:\\PCB\\$DOOR.BAT", "C:\\PCB\\PCBOARD.SYS"},
        {{"CFG", "D:/"}, "CFG", "D:", '-', false, "D:\\$DOOR.BAT", "D:\\PCBOARD.SYS"},
        // A three-letter directory is not a drive root: it keeps its last letter.
        {{"CFG", "PCB"}, "CFG", "PCB", '-', false, "PCB\\$DOOR.BAT", "PCB\\PCBOARD.SYS"},
        {{long_name, "C:\\PCB"},
         "NNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNN",
         "C:\\PCB",
         '-',
         false,
         "C:\\PCB\\$DOOR.BAT",
         "C:\\PCB\\PCBOARD.SYS"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args[1]);
        boot(c.args);
        EXPECT_EQ(door.life.config_file, c.config_file);
        EXPECT_EQ(door.life.system_dir, c.system_dir);
        EXPECT_EQ(door.life.mode_letter, c.mode_letter);
        EXPECT_EQ(door.life.suppress_more, c.suppress_more);
        EXPECT_EQ(door.life.door_bat_path, c.door_bat_path);
        EXPECT_EQ(door.life.pcboard_sys_path, c.pcboard_sys_path);
        // The program name is not counted, so {"CFG", "C:\PCB", "LOCAL"} gives 3.
        EXPECT_EQ(door.life.param_count, static_cast<std::int16_t>(c.args.size()));
        EXPECT_FALSE(door.life.local_mode);  // decided by init_door
    }
}

TEST_F(Startup, ProcessStartSetsTheKitDefaults)
{
    boot({"CFG", "C:\\PCB", "LOCAL"}, {{"COMSPEC", "C:\\COMMAND.COM"}});
    EXPECT_EQ(door.life.kit_version, "3.40 of 04-01-91");
    EXPECT_EQ(door.life.door_name, "Durnix");
    EXPECT_EQ(door.life.banner_version, "3.4");
    EXPECT_EQ(door.life.call_phase, -99);
    EXPECT_EQ(door.life.comspec, "C:\\COMMAND.COM");
    EXPECT_TRUE(door.life.local_call);
    EXPECT_TRUE(door.serial.bios_com);
    EXPECT_FALSE(door.out.file_out_open);

    // The image is raw bytes without a terminator, so its length is given explicitly.
    std::string image(reinterpret_cast<const char*>(door.sys.pcboard_sys), PCBOARD_SYS_SIZE);
    // Blanks everywhere but in three fields. Each text is exactly as long as the range it
    // replaces, which keeps the string at the size of the image.
    std::string expected(PCBOARD_SYS_SIZE, ' ');
    expected.replace(0, 2, "-1");
    expected.replace(13, 5, "19200");
    expected.replace(18, 5, "Local");
    EXPECT_EQ(image, expected);
    // Unlike the blank-filled exchange image, the user record starts as binary zeros. ASSERT stops
    // at the first wrong byte instead of reporting each one.
    for (std::uint8_t b : door.user.user_record) ASSERT_EQ(b, 0);

    // The caller log name is an empty string, not a missing one.
    ASSERT_NE(door.config.caller_log_path, nullptr);
    EXPECT_EQ(heap_view(door.config.caller_log_path), "");

    // Standard output already reaches the local screen.
    io_check(text_write(std_output, "hello"));
    EXPECT_EQ(pc::screen_text(1), "hello");
}

TEST_F(Startup, EnvironmentSwitches)
{
    struct Case {
        const char* durdebug;
        const char* retry_count;
        bool debug_trace;
        std::int16_t retries;
    };
    // Tracing needs exactly "ON" in capitals; "on" and "ONE" leave it off. A retry count is taken
    // only if it is a positive number: "7" gives 7, while "0", "-2", "abc" and an empty value all
    // give the default of 5.
    const Case cases[] = {
        {"ON", "7", true, 7}, {"on", "0", false, 5}, {"ONE", "abc", false, 5},
        {"", "-2", false, 5}, {"ON", "", true, 5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.durdebug) + "/" + c.retry_count);
        boot({"CFG", "C:\\PCB"}, {{"DURDEBUG", c.durdebug}, {"RETRY_COUNT", c.retry_count}});
        EXPECT_EQ(door.out.debug_trace, c.debug_trace);
        // Even with tracing on there is no output for it yet; the copy file is opened later, in
        // init_door().
        EXPECT_EQ(door.out.diag_out, nullptr);
        EXPECT_EQ(door.dos.retry_count, c.retries);
    }
}

TEST_F(Startup, DriverLineChoosesTheUartDriver)
{
    struct Case {
        const char* first_line;
        bool local_call;
        bool bios_com;
    };
    // The interrupt driver is chosen only for a remote call. A leading blank is enough to miss the
    // keyword, and an empty line keeps the BIOS driver.
    const Case cases[] = {
        {"INTERRUPT", false, false}, {"h", false, false}, {" INTERRUPT", false, true},
        {"BIOS", false, true},       {"", false, true},   {"INTERRUPT", true, true},
    };
    board.copy_example();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.first_line);
        board.write_host_file("DRIVER.CNF", std::string(c.first_line) + "\r\nC:\\S\r\nC:\\A\r\n20\r\n");
        boot({"C:\\DRIVER.CNF", "C:\\PCB"});
        // Must follow boot(), which starts every run as a local call. Left at that, "INTERRUPT"
        // would be ignored in each case, as in the last row.
        door.life.local_call = c.local_call;
        read_driver_line();
        EXPECT_EQ(door.serial.bios_com, c.bios_com);
        EXPECT_TRUE(door.life.ok_flag);
        EXPECT_EQ(door.life.start_dir, "C:\\");
    }
}

// NONE stands for no configuration file. There is no such file on the drive, yet the run goes on
// with the BIOS driver and a cleared ok_flag, where any other missing name ends it with code 99,
// as the next test shows.
TEST_F(Startup, DriverLineNamedNoneIsNotOpened)
{
    boot({"NONE", "C:\\PCB"});
    door.life.local_call = false;
    read_driver_line();
    EXPECT_TRUE(door.serial.bios_com);
    EXPECT_FALSE(door.life.ok_flag);
}

TEST_F(Startup, MissingDriverFileIsFatal)
{
    boot({"C:\\MISSING.CNF", "C:\\PCB"});
    pc::set_clock_step(200);  // the fatal path's 15-second pause passes at once
    // The empty pattern accepts whatever the child prints. The message is checked in the error
    // file, which outlives the child.
    EXPECT_EXIT(read_driver_line(), ::testing::ExitedWithCode(99), "");
    EXPECT_NE(board.read_host_file("$door.err").find("Error: [10,000] Can't open: C:\\MISSING.CNF"), std::string::npos)
        << board.read_host_file("$door.err");
}

// A local run has no BBS to hand over a caller, so local_login() makes one up: SYSOP as user 1,
// logged on at the current clock time with 120 minutes and nothing used before. The mode becomes
// 'K' although the command line gave 'L'.
TEST_F(Startup, LocalLoginDefaults)
{
    board.copy_example();
    boot({"C:\\QUIZZEL.CNF", "C:\\PCB", "LOCAL"});
    local_login();
    EXPECT_EQ(door.life.mode_letter, 'K');
    EXPECT_EQ(door.life.start_dir, "C:\\");
    EXPECT_EQ(door.sys.caller_baud, "Local");
    EXPECT_EQ(door.sys.first_name, "SYSOP");
    EXPECT_EQ(std::string(door.sys.text(SYS_LOGON_TIME)), "14:07");
    EXPECT_EQ(std::string(door.sys.text(SYS_ALARM_FLAG)), "-1");
    EXPECT_EQ(door.sys.int16(SYS_USER_NUMBER), 1);
    // The same time as the text field above, as minutes since midnight: 847.
    EXPECT_EQ(door.sys.int16(SYS_LOGON_MINUTE), 14 * 60 + 7);
    EXPECT_EQ(door.sys.int16(SYS_MINUTES_ALLOWED), 120);
    EXPECT_EQ(door.sys.int16(SYS_PRIOR_USE_MINUTES), 0);
    EXPECT_EQ(door.sys.int16(SYS_CONFERENCE_ADDED_MINUTES), 0);
    EXPECT_EQ(door.sys.int16(SYS_CREDIT_MINUTES), 0);
    EXPECT_TRUE(door.sys.user_name.empty());            // the image's caller name is blank
    EXPECT_EQ(door.user.byte(USR_SECURITY_LEVEL), 10);  // USERS record 1 was read
    // The sample board gives LOCAL runs graphics.
    EXPECT_TRUE(door.sys.ansi_graphics);
    EXPECT_EQ(door.sys.flag(SYS_GRAPHICS_MODE), 'Y');
}

TEST_F(Startup, LocalLoginWithoutLocalGraphics)
{
    board.copy_example();
    // Changed before local_login() runs, because that is where the switch takes effect. The
    // graphics flag and the mode letter must follow it together.
    board.set_line("PCB\\PCBOARD.DAT", 5, "0");  // the local-graphics switch

    boot({"C:\\QUIZZEL.CNF", "C:\\PCB", "LOCAL"});
    local_login();
    EXPECT_FALSE(door.sys.ansi_graphics);
    EXPECT_EQ(door.sys.flag(SYS_GRAPHICS_MODE), 'N');
}

// The system directory is missing. boot() accepts that without complaint; it is init_door() that
// checks the count, shows the usage and ends with code 99.
TEST_F(Startup, TooFewParametersShowTheUsageAndEndFatally)
{
    boot({"C:\\QUIZZEL.CNF"});
    // Set outside the death test so that the child starts with it and does not sit through the
    // fatal path's pause.
    pc::set_clock_step(200);
    EXPECT_EXIT(init_door(), ::testing::ExitedWithCode(99), "");
    std::string screen = final_screen();
    EXPECT_NE(screen.find("Usage:   PROGRAM CONFIG_FILE SYSTEM_DIR [LOCAL]"), std::string::npos) << screen;
    EXPECT_NE(screen.find("Example: zandor zandor.cnf c:\\pcb2 LOCAL"), std::string::npos) << screen;
    EXPECT_NE(board.read_host_file("$door.err").find("Error:  Invalid command parameters"), std::string::npos);
}

// init_door() as a whole: it recognises the local run, goes through the local login (hence the
// 'K') and replaces the kit's door name "Durnix" with "Zandor".
TEST_F(Startup, LocalRunStartsWithTheLocalDefaults)
{
    board.copy_example();
    boot({"C:\\QUIZZEL.CNF", "C:\\PCB", "LOCAL"});
    init_door();
    EXPECT_TRUE(door.life.local_mode);
    EXPECT_EQ(door.life.door_name, "Zandor");
    EXPECT_EQ(door.life.mode_letter, 'K');
    EXPECT_EQ(door.life.home_dir, "C:\\");
    EXPECT_TRUE(door.life.local_call);
    EXPECT_EQ(door.serial.com_port, 0);
    EXPECT_TRUE(door.input.work_line.empty());
    EXPECT_TRUE(door.input.input_line.empty());
    EXPECT_FALSE(door.out.file_out_open);
}

TEST_F(Startup, DebugRunOpensTheFileOutCopyWithItsHeader)
{
    board.copy_example();
    // DURDEBUG switches the copy on and CAPFILE names its file.
    boot({"C:\\QUIZZEL.CNF", "C:\\PCB", "LOCAL"}, {{"DURDEBUG", "ON"}, {"CAPFILE", "C:\\CAPTURE.TXT"}});
    init_door();
    ASSERT_TRUE(door.out.file_out_open);
    // Closed before reading, so that text still held in the stream's buffer is in the file.
    close_file_out();
    std::string copy = board.read_host_file("CAPTURE.TXT");
    // Only the header is compared: 23 characters, the blank after "(Local)" included, plus CR LF
    // make 25. Start-up output may follow it.
    EXPECT_EQ(copy.substr(0, 25), "04-01-91 14:07 (Local) \r\n") << copy;
}

// ---- Shutdown ------------------------------------------------------------------------

class Shutdown : public Startup {
protected:
    // A caller handed over by the BBS at its console (no serial port): enough to shut down.
    void remote_run()
    {
        board.copy_example();
        // Caller 2 is JOHN SMITH, and his user record is the second one in USERS.
        board_files::PcboardSysImage sys = board_files::SmallBoard{}.caller(2);
        sys.connect_speed = "Local";
        sys.logon_minute = 14 * 60 + 7;
        sys.logon_time = "14:07";
        board.write_host_file("PCB\\PCBOARD.SYS", sys.bytes());
        // Without a third parameter this is not a local run, even though the connect speed says
        // "Local".
        boot({"C:\\QUIZZEL.CNF", "C:\\PCB"});
        init_door();
        ASSERT_FALSE(door.life.local_mode);
    }
    // Record n (from 1) of the USERS file.
    std::string users_record(int n) const
    {
        // Records have a fixed size and no separators, so record 2 starts at USERS_RECORD_SIZE. A
        // file too short to reach record n makes substr() throw.
        return board.read_host_file("PCB\\USERS")
            .substr(static_cast<std::size_t>(n - 1) * USERS_RECORD_SIZE, USERS_RECORD_SIZE);
    }
};

TEST_F(Shutdown, NormalEndShowsTheBannersAndWritesBothFilesBack)
{
    remote_run();
    // Changed only in memory, before the child starts. Finding it in USERS afterwards proves that
    // the shutdown wrote the record back.
    door.user.set_byte(USR_COMMENT1, 'Q');
    EXPECT_EXIT(end_door(), ::testing::ExitedWithCode(0), "");
    std::string screen = final_screen();
    EXPECT_NE(screen.find("<ZANDOR 3.4>"), std::string::npos) << screen;
    EXPECT_NE(screen.find("Returning to system.  Please wait..."), std::string::npos) << screen;
    EXPECT_EQ(users_record(2)[USR_COMMENT1.offset], 'Q');
    std::string sys = board.read_host_file("PCB\\PCBOARD.SYS");
    ASSERT_EQ(sys.size(), PCBOARD_SYS_SIZE);
    EXPECT_EQ(sys.substr(84, 10), "JOHN SMITH");
}

// The exit code is still 0; the argument governs only what is shown.
TEST_F(Shutdown, WithoutBannerNothingIsShown)
{
    remote_run();
    EXPECT_EXIT(close_door(false), ::testing::ExitedWithCode(0), "");
    std::string screen = final_screen();
    EXPECT_EQ(screen.find("ZANDOR"), std::string::npos) << screen;
    EXPECT_EQ(screen.find("Returning to system"), std::string::npos) << screen;
}

// The door's banner still appears, but not the line about returning to the system, as there is no
// caller to return. The exit report goes to the caller log, with 1 minute for a logon and a logoff
// at 14:07.
TEST_F(Shutdown, ForcedLogoffReportsAndBlanksTheExchangeFile)
{
    remote_run();
    door.life.forced_logoff = true;
    EXPECT_EXIT(end_door(), ::testing::ExitedWithCode(0), "");
    std::string screen = final_screen();
    EXPECT_NE(screen.find("<ZANDOR 3.4>"), std::string::npos) << screen;
    EXPECT_EQ(screen.find("Returning to system"), std::string::npos) << screen;
    EXPECT_NE(board.read_host_file("PCB\\CALLER").find("Minutes Used: 1"), std::string::npos);
    std::string sys = board.read_host_file("PCB\\PCBOARD.SYS");
    ASSERT_EQ(sys.size(), PCBOARD_SYS_SIZE);
    // Bytes 9 to 127 are blanked, the caller's name at 84 among them, so the BBS finds no caller
    // there. The "-1" at the start stays.
    EXPECT_EQ(sys.substr(9, 119), std::string(119, ' '));
    EXPECT_EQ(sys.substr(0, 2), "-1");
}

// In a local run no BBS is waiting, so a forced logoff neither logs a report nor touches
// PCBOARD.SYS. The user record is still saved, here record 1, the one the local login read.
TEST_F(Shutdown, ForcedLogoffInALocalRunOnlyWritesTheUserRecord)
{
    board.copy_example();
    // Taken before the boot, so the comparison covers the start-up as well as the shutdown.
    const std::string sys_before = board.read_host_file("PCB\\PCBOARD.SYS");
    boot({"C:\\QUIZZEL.CNF", "C:\\PCB", "LOCAL"});
    init_door();
    door.life.forced_logoff = true;
    door.user.set_byte(USR_COMMENT2, 'W');
    EXPECT_EXIT(end_door(), ::testing::ExitedWithCode(0), "");
    EXPECT_EQ(users_record(1)[USR_COMMENT2.offset], 'W');
    EXPECT_EQ(board.read_host_file("PCB\\PCBOARD.SYS"), sys_before);
    EXPECT_EQ(board.read_host_file("PCB\\CALLER").find("Minutes Used"), std::string::npos);
    std::string screen = final_screen();
    EXPECT_NE(screen.find("<ZANDOR 3.4>"), std::string::npos) << screen;
    EXPECT_EQ(screen.find("Returning to system"), std::string::npos) << screen;
}

}  // namespace
