// PCBOARD.DAT: every setting by its line number, the version check, the port, the colour.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "app/upgrade.h"
#include "fixtures/kit_board.h"
#include "kit/bbs/file_requests.h"
#include "kit/bbs/pcboard_dat.h"
#include "kit/bbs/users.h"
#include "kit/door_state.h"
#include "kit/util/heap_string.h"

namespace {

using board_files::PcboardDat;
namespace line = board_files::dat_line;

// Searched for anywhere in the console text, so whatever else start-up shows does not matter.
const char* const WARNING = "Warning: not tested with this version of PCBoard!\r\n";
// What a text setting holds when the file ends before its line: the single character Ctrl-Z, not
// an empty string.
const std::string EOF_LINE(1, '\x1a');

// PcboardDat builds the text of the file, KitBoard puts it on the test drive, and the tests then
// look at the global door state that the reader filled.
class PcboardDatFile : public ::testing::Test {
protected:
    fixtures::KitBoard k;

    // The file is written first, then the board boots and the settings are read, so each call
    // within one test starts from its own boot. A smaller `lines` cuts the file off after that
    // many lines, which is how the short files are made.
    void read(const PcboardDat& dat, int lines = line::last)
    {
        k.write_system_file("PCBOARD.DAT", dat.text(lines));
        k.boot();
        read_pcboard_dat();
    }
    // Copies the text out of the heap string, so that it compares and prints like any other
    // string.
    std::string heap(HeapString s) { return std::string(heap_view(s)); }
};

TEST_F(PcboardDatFile, EverySettingComesFromItsLine)
{
    // Some values are chosen to show a conversion as well as a place: ".ARCHIVE" comes back as
    // ".ARC", the event time loses its leading blank, and " 0" still reads as off. Network mode
    // must be off here, or the node number would be added to the caller log path checked below.
    PcboardDat dat;
    dat.set(line::sysop_name, "Pat Sysop")
        .set(line::local_graphics, "Y")
        .set(line::users_path, "C:\\PCB\\USERS.DAT")
        .set(line::caller_log_path, "C:\\PCB\\CALLER")
        .set(line::limits_path, "C:\\PCB\\LEVELS")
        .set(line::download_security_path, "C:\\PCB\\FILESEC")
        .set(line::node_status_path, "C:\\PCB\\NODES.DAT")
        .set(line::exit_display_file, "C:\\PCB\\GOODBYE")
        .set(line::com_port, "COM2")
        .set(line::offhook_command, "ATH1M0")
        .set(line::ignore_cts, "-1")
        .set(line::offhook_on_logoff, "-1")
        .set(line::allow_all_chars, "-1")
        .set(line::mark_sysop_flag, "-1")
        .set(line::expiry_enforced, "-1")
        .set(line::keyboard_timeout, "4")
        .set(line::network_mode, " 0")
        .set(line::node_id, "7")
        .set(line::node_poll_seconds, "45")
        .set(line::board_name, "The Test Board")
        .set(line::archive_ext, ".ARCHIVE")
        .set(line::event_active, "-1")
        .set(line::event_time, " 22:30")
        .set(line::event_lead_minutes, "10")
        .set(line::event_keeps_limit, "-1")
        .set(line::printer_port, "2");
    // The ten macros stand on consecutive lines, and each text carries its own number, so a reader
    // that is off by one line shows up.
    for (int i = 0; i < 10; ++i) dat.set(line::first_sysop_macro + i, "macro " + std::to_string(i + 1));
    // Lines the door does not read may hold anything.
    dat.set(3, "-1").set(28, "C:\\ELSEWHERE").set(88, "99").set(150, "x");
    // Set to something other than zero beforehand, so that the zero expected after the read proves
    // the value was cleared.
    door.user.max_conference = 9;
    read(dat);

    const auto& c = door.config;
    EXPECT_EQ(heap(c.sysop_name), "Pat Sysop");
    EXPECT_TRUE(c.local_graphics);
    EXPECT_EQ(heap(c.users_path), "C:\\PCB\\USERS.DAT");
    EXPECT_EQ(heap(c.caller_log_path), "C:\\PCB\\CALLER");
    EXPECT_EQ(heap(c.limits_path), "C:\\PCB\\LEVELS");
    EXPECT_EQ(heap(c.download_security_path), "C:\\PCB\\FILESEC");
    EXPECT_EQ(heap(c.node_status_path), "C:\\PCB\\NODES.DAT");
    EXPECT_EQ(heap(c.exit_display_file), "C:\\PCB\\GOODBYE");
    EXPECT_EQ(door.serial.com_port, 2);
    EXPECT_EQ(heap(c.offhook_command), "ATH1M0");
    EXPECT_TRUE(door.serial.ignore_cts);
    EXPECT_TRUE(c.offhook_on_logoff);
    EXPECT_TRUE(c.allow_all_chars);
    EXPECT_TRUE(c.mark_sysop_flag);
    EXPECT_TRUE(c.expiry_enforced);
    EXPECT_EQ(c.keyboard_timeout, 4);
    // The same switch turned on is covered by the network test, where it changes the caller log
    // path too.
    EXPECT_FALSE(c.network_mode);
    EXPECT_EQ(heap(c.node_id), "7");
    EXPECT_EQ(c.node_poll_seconds, 45);
    EXPECT_EQ(heap(c.board_name), "The Test Board");
    EXPECT_EQ(c.archive_ext, ".ARC");
    for (int i = 0; i < 10; ++i) EXPECT_EQ(heap(c.sysop_macros[i]), "macro " + std::to_string(i + 1));
    EXPECT_TRUE(c.event_active);
    EXPECT_EQ(c.event_time, "22:30");
    EXPECT_EQ(c.event_lead_minutes, 10);
    EXPECT_TRUE(c.event_keeps_limit);
    EXPECT_EQ(c.printer_port, 2);
    EXPECT_EQ(door.user.max_conference, 0);
    EXPECT_EQ(door.readbas.readbas_buffer, nullptr);  // closed again
}

TEST_F(PcboardDatFile, VersionLine)
{
    struct Case {
        std::string line1;
        bool warned;
    };
    // Both 14.5 and 14.0 pass, even with text after the number. Another major version, a number
    // that is only "1" and an empty line each bring the warning.
    const Case cases[] = {
        {PcboardDat::version_line("14.5"), false},
        {PcboardDat::version_line("14.0 beta"), false},
        {"  " + PcboardDat::version_line("14.5"), false},  // leading blanks go first
        {PcboardDat::version_line("15.0"), true},
        {PcboardDat::version_line("1"), true},
        {"", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line1);
        read(PcboardDat().set(line::version, c.line1));
        // One comparison covers both directions: the warning must be there for the cases that
        // expect it and absent for the others.
        EXPECT_EQ(fixtures::console_text.find(WARNING) != std::string::npos, c.warned) << fixtures::console_text;
    }
}

TEST_F(PcboardDatFile, ComPort)
{
    struct Case {
        const char* text;
        std::uint16_t port;
    };
    // The port is the digit straight after "COM", so "COM4  # modem" gives 4. With no digit in
    // that place, as in "NONE", "COM" or an empty line, the port is 0, which stands for no port.
    const Case cases[] = {{"NONE", 0}, {"COM1", 1}, {"COM4  # modem", 4}, {"COM", 0}, {"", 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        read(PcboardDat().set(line::com_port, c.text));
        EXPECT_EQ(door.serial.com_port, c.port);
    }
}

TEST_F(PcboardDatFile, DefaultColourReachesTheConsoleAndTheColourTable)
{
    struct Case {
        const char* colour;
        const char* attribute;
        const char* normal;
    };
    // The result starts with a reset: attribute "1" and colour "37" make "0;1;37", while attribute
    // "0" adds no second zero, so "36;44" makes "0;36;44". The last case shows the limit of twelve
    // characters, where "0;33;44;something" ends after "some".
    const Case cases[] = {{"37", "1", "0;1;37"}, {"36;44", "0", "0;36;44"}, {"33;44;something", "0", "0;33;44;some"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.normal);
        read(PcboardDat().set(line::colour, c.colour).set(line::attribute, c.attribute));
        EXPECT_EQ(door.out.colour_table[0], c.normal);
        // The console must get the same string wrapped as an ANSI colour sequence, so the table
        // and the screen cannot drift apart.
        EXPECT_NE(fixtures::console_text.find("\x1b[" + std::string(c.normal) + "m"), std::string::npos)
            << fixtures::console_text;
    }
}

TEST_F(PcboardDatFile, NetworkModeGivesEachNodeItsCallerLog)
{
    // With network mode on, the node number is put at the end of the log name: "CALLER" and node
    // "3" give "CALLER3". The nodes would otherwise write to one log.
    read(PcboardDat()
             .set(line::network_mode, "-1")
             .set(line::node_id, "3")
             .set(line::caller_log_path, "C:\\PCB\\CALLER"));
    EXPECT_TRUE(door.config.network_mode);
    EXPECT_EQ(heap(door.config.caller_log_path), "C:\\PCB\\CALLER3");
}

TEST_F(PcboardDatFile, SevenBitLineFollowsTheCallersGraphicsMode)
{
    // The steps of read() are spelled out here because the caller's graphics mode has to be set
    // between the boot and the reading of the file. Only '7' turns the seven-bit line on; 'Y' and
    // 'N' both leave it off.
    for (char mode : {'7', 'Y', 'N'}) {
        k.write_system_file("PCBOARD.DAT", PcboardDat().text());
        k.boot();
        door.sys.set_flag(SYS_GRAPHICS_MODE, mode);
        read_pcboard_dat();
        EXPECT_EQ(door.serial.seven_bit, mode == '7') << mode;
    }
}

TEST_F(PcboardDatFile, ShortFileReadsAsTheEndOfTheFile)
{
    read(PcboardDat().set(line::keyboard_timeout, "5 "), 40);
    const auto& c = door.config;
    EXPECT_EQ(heap(c.users_path), "C:\\PCB\\USERS");
    EXPECT_EQ(heap(c.node_status_path), EOF_LINE);
    EXPECT_EQ(heap(c.board_name), EOF_LINE);
    EXPECT_EQ(c.keyboard_timeout, 0);
    EXPECT_FALSE(c.expiry_enforced);
    EXPECT_EQ(c.archive_ext, EOF_LINE);
    EXPECT_EQ(door.serial.com_port, 0);

    // The file is whole this time, so the 0 can only come from the text "5 " and not from a
    // missing line.
    read(PcboardDat().set(line::keyboard_timeout, "5 "));
    EXPECT_EQ(door.config.keyboard_timeout, 0);  // the trailing blank makes it no number
}

// A file PCBOARD.DAT should name but does not (the file too short to have the line, or the line
// blank) cannot be opened; the message says where the name should have been, not an empty one.
TEST_F(PcboardDatFile, FileNamedOnNoLineIsToldWhereTheNameShouldBe)
{
    struct Case {
        const char* name;
        PcboardDat dat;
        int lines;
        std::function<void()> open;
        std::string message;
    } cases[] = {
        {"too short for the USERS line", PcboardDat(), 20, [] { load_user(); },
         "Error: [9,999] Can't open: no file named on line 29 of C:\\PCB\\PCBOARD.DAT"},
        {"USERS line blank", PcboardDat().set(line::users_path, "  "), line::last, [] { save_user(); },
         "Error: [9,998] Can't open: no file named on line 29 of C:\\PCB\\PCBOARD.DAT"},
        {"too short for the levels line", PcboardDat(), 30, [] { apply_level_limits(); },
         "Error: [20,000] Can't open: no file named on line 32 of C:\\PCB\\PCBOARD.DAT"},
        {"file-security line blank", PcboardDat().set(line::download_security_path, ""), line::last,
         [] { check_file_request("C:\\PCB\\NEWS", heap_str(door.config.download_security_path)); },
         "Error: [701] Can't open: no file named on line 33 of C:\\PCB\\PCBOARD.DAT"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Must come before expect_fatal, since the routines called there take the file names from
        // the settings just read.
        read(c.dat, c.lines);
        k.expect_fatal(c.open, c.message);
    }
    // A name that is there is named as ever.
    read(PcboardDat().set(line::limits_path, "C:\\PCB\\NOLEVELS"));
    // The number is the same 20,000 as in the short-file case; only the text after it changes from
    // the line number to the path.
    k.expect_fatal([] { apply_level_limits(); }, "Error: [20,000] Can't open: C:\\PCB\\NOLEVELS");
}

TEST_F(PcboardDatFile, MissingFileIsFatal)
{
    // The second argument is the system directory, as the path in the message shows. The test does
    // not use read(), because that would write the very file that has to be missing.
    k.boot({"C:\\QUIZZEL.CNF", "C:\\NOWHERE"});
    k.expect_fatal([] { read_pcboard_dat(); }, "Error: [108] Can't open: C:\\NOWHERE\\PCBOARD.DAT");
}

}  // namespace
