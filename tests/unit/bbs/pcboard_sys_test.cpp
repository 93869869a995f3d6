// PCBOARD.SYS: the caller taken over from the BBS and handed back byte for byte.
#include <gtest/gtest.h>

#include <string>

#include "fixtures/kit_board.h"
#include "formats/field.h"
#include "kit/bbs/pcboard_sys.h"
#include "kit/door_state.h"
#include "pc/files.h"

namespace {

using board_files::PcboardSysImage;

// Each test puts a PCBOARD.SYS on the test drive, lets the door load it, and then checks either
// the global door state or the file after the door has written it back.
class PcboardSys : public ::testing::Test {
protected:
    fixtures::KitBoard k;

    // Loads `image` cut or extended to `length` bytes.
    std::string load(const PcboardSysImage& image, std::size_t length = 144)
    {
        // The file has to be there before load_pcboard_sys runs, because a missing one ends the
        // run with a fatal error.
        k.write_sys(image, length);
        k.boot();
        load_pcboard_sys();
        // Hands back the bytes as they were written, for the tests that compare them with the file
        // afterwards.
        return image.bytes(length);
    }
};

// Used where single bytes of the file matter, so that one that is lost, moved or cleared has
// something to differ from.
PcboardSysImage patterned()
{
    PcboardSysImage image;
    image.pattern_unnamed = true;
    return image;
}

TEST_F(PcboardSys, WriteBackIsTheFileAsReadWithTheConferenceNumber)
{
    struct Case {
        const char* name;
        std::size_t length_in;
        std::size_t length_out;
    };
    // The door carries a main block of 144 bytes and up to 1000 bytes after it, so a file of 1200
    // bytes comes back as 1144. A file of 128 bytes is not filled up to 144 on the way back.
    const Case cases[] = {
        {"full main block", 144, 144},
        {"short file", 128, 128},
        {"main block and extension", 600, 600},
        {"longer than the door carries", 1200, 1144},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string in = load(patterned(), c.length_in);
        // Counts the main block alone: 600 bytes in the file still give 144 here, and 128 give
        // 128.
        EXPECT_EQ(door.sys.pcboard_sys_len, std::min<std::size_t>(c.length_in, 144));
        // The number is taken from the user record at the time of writing, so it is set after the
        // load and must turn up in the file as a 16-bit value.
        door.user.set_byte(USR_CONFERENCE_BYTE, 7);
        write_pcboard_sys();

        // The expected file is made from the input and not from the door's own state, with the
        // conference number as the one change allowed.
        std::string expected = in.substr(0, c.length_out);
        formats::put_int16(expected, SYS_CONFERENCE_NUMBER, 7);  // not in a file too short for it
        std::string out = k.read_system_file("PCBOARD.SYS");
        EXPECT_EQ(out.size(), c.length_out);
        EXPECT_EQ(out, expected);
    }
}

TEST_F(PcboardSys, ShortFileLeavesTheRestOfTheMainBlockZero)
{
    load(patterned(), 128);
    // The block is always 144 bytes in memory, so the last 16 must not hold leftovers when the
    // file gives only 128.
    for (std::size_t i = 128; i < 144; ++i) EXPECT_EQ(door.sys.pcboard_sys[i], 0) << i;
    EXPECT_EQ(door.sys.pcboard_sys_ext_len, 0);
}

TEST_F(PcboardSys, ForcedLogoffBlanksTheCallerAndKeepsTheRest)
{
    std::string in = load(patterned(), 300);
    write_pcboard_sys_logoff();
    std::string out = k.read_system_file("PCBOARD.SYS");
    ASSERT_EQ(out.size(), 300u);
    // Positions 0 to 8 stay, the 119 bytes from 9 to 127 become blanks, and 128 to 141 stay again.
    // Bytes 142 and 143 are left out of the comparison. Everything from 144 on is the extension
    // and comes back as it was.
    EXPECT_EQ(out.substr(0, 9), in.substr(0, 9));
    EXPECT_EQ(out.substr(9, 119), std::string(119, ' '));
    EXPECT_EQ(out.substr(128, 14), in.substr(128, 14));
    EXPECT_EQ(out.substr(144), in.substr(144));
}

TEST_F(PcboardSys, CallerFieldsAreTakenOver)
{
    struct Case {
        const char* connect;
        char graphics;
        const char* first_name;
        const char* language;
        bool local_call;
        const char* baud;
        bool ansi;
    };
    // Only "Local" as the connect text makes the call a local one, and the text itself is kept as
    // the baud rate. Of the graphics modes, 'Y' alone means ANSI; '7' counts as no ANSI just like
    // 'N'.
    const Case cases[] = {
        {"Local", 'Y', "JOHN", "", true, "Local", true},
        {"2400", 'N', "MARY ANN", ".SPA", false, "2400", false},
        {"14400", '7', "X", ".FR", false, "14400", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.connect);
        PcboardSysImage image;
        image.connect_speed = c.connect;
        image.graphics_mode = c.graphics;
        image.caller_first_name = c.first_name;
        image.language_ext = c.language;
        load(image);
        EXPECT_EQ(door.life.local_call, c.local_call);
        EXPECT_EQ(door.sys.caller_baud, c.baud);
        EXPECT_EQ(door.sys.ansi_graphics, c.ansi);
        EXPECT_EQ(door.sys.first_name, c.first_name);
        EXPECT_EQ(door.sys.language, c.language);
    }
}

TEST_F(PcboardSys, NoCallerLoggedInEndsTheRunAndDeletesTheDoorBatch)
{
    struct Case {
        const char* name;
        std::string caller_name;
        std::string user_number;
        std::size_t length;
        const char* shown_number;
    };
    // The number shown is the two bytes of the field read as a 16-bit value, low byte first. The
    // text "-1" is 2Dh and 31h, which gives 312Dh or 12,589, and two blanks give 2020h or 8,224.
    // An empty text leaves the image's own number 2, and an empty file leaves 0.
    const Case cases[] = {
        {"blank name", "", "", 144, "2"},
        {"name led by a blank", " JOHN SMITH", "", 144, "2"},
        {"user number -1", "JOHN SMITH", "-1", 144, "12,589"},
        {"blank user number", "JOHN SMITH", "  ", 144, "8,224"},
        {"empty file", "JOHN SMITH", "", 0, "0"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PcboardSysImage image;
        image.caller_name = c.caller_name;
        image.user_number_text = c.user_number;
        k.write_sys(image, c.length);
        // Written anew in each round, since the round before has deleted it.
        k.write_system_file("$DOOR.BAT", "quizzel\r\n");
        k.boot();
        k.expect_fatal([] { load_pcboard_sys(); },
                       std::string("Error: Not Logged In or Invalid User Number in PCBOARD.SYS! U=") + c.shown_number);
        EXPECT_FALSE(k.drive.host_file_exists("PCB\\$DOOR.BAT"));
        EXPECT_EQ(k.read_system_file("PCBOARD.SYS"), image.bytes(c.length));  // nothing written back
    }
}

TEST_F(PcboardSys, DoorBatchIsDeletedOnlyForTheBbsModes)
{
    PcboardSysImage image;
    image.user_number_text = "-1";
    // The capital letters N and R and the dash delete the batch file. The lower-case "n" is there
    // to show that case matters.
    for (const char* mode : {"-", "N", "R", "X", "n"}) {
        SCOPED_TRACE(mode);
        k.write_sys(image);
        k.write_system_file("$DOOR.BAT", "quizzel\r\n");
        k.boot({"C:\\QUIZZEL.CNF", "C:\\PCB", mode});
        // Part of the message is enough for expect_fatal, so the user number is left out here.
        k.expect_fatal([] { load_pcboard_sys(); }, "Not Logged In");
        bool deleted = std::string("-NR").find(mode) != std::string::npos;
        EXPECT_EQ(k.drive.host_file_exists("PCB\\$DOOR.BAT"), !deleted);
    }
}

TEST_F(PcboardSys, FileErrorsAreFatal)
{
    // No file has been written yet in this test, so the very first open fails.
    k.boot();
    k.expect_fatal([] { load_pcboard_sys(); }, "Error: [9,990] Can't open: C:\\PCB\\PCBOARD.SYS");

    load(PcboardSysImage{});
    // The path is changed only after a good load, so the write-back alone meets the missing
    // directory and reports its own number, 112.
    door.life.pcboard_sys_path = "C:\\GONE\\PCBOARD.SYS";
    k.expect_fatal([] { write_pcboard_sys(); }, "Error: [112] Can't open: C:\\GONE\\PCBOARD.SYS");

    load(PcboardSysImage{});
    k.expect_fatal(
        [] {
            // The failure is set up right before the write-back, so that the first write it hits
            // is that of the main block. CX is the count asked for and AX the count written, here
            // half of 144.
            pc::fail_call(pc::Op::WRITE, 1, pc::DOS_DISK_FULL);
            write_pcboard_sys();
        },
        "Error: WRITE FAILURE, FN=C:\\PCB\\PCBOARD.SYS AX=72 CX=144");
}

// The BBS finds the file it wrote, whole, whatever stopped the write-back: a short write of
// either block or a new file that cannot take the old one's place. No new file is left beside it.
TEST_F(PcboardSys, FailedWriteBackLeavesTheFileAsTheBbsWroteIt)
{
    // The main block and the extension are separate writes: of 600 bytes, 144 go in the first and
    // 456 in the second. A full disk takes half of a block, 72 or 228, while a refused write
    // reports 65,535. A failed rename gives the same message as a failed open.
    struct Case {
        pc::Op op;
        int nth;
        int error;
        std::string message;
    } cases[] = {
        {pc::Op::WRITE, 1, pc::DOS_DISK_FULL, "Error: WRITE FAILURE, FN=C:\\PCB\\PCBOARD.SYS AX=72 CX=144"},
        {pc::Op::WRITE, 2, pc::DOS_DISK_FULL, "Error: WRITE FAILURE, FN=C:\\PCB\\PCBOARD.SYS AX=228 CX=456"},
        {pc::Op::WRITE, 1, pc::DOS_ACCESS_DENIED, "Error: WRITE FAILURE, FN=C:\\PCB\\PCBOARD.SYS AX=65,535 CX=144"},
        {pc::Op::RENAME, 1, pc::DOS_ACCESS_DENIED, "Error: [112] Can't open: C:\\PCB\\PCBOARD.SYS"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.message);
        std::string in = load(patterned(), 600);
        k.expect_fatal(
            [&c] {
                // Changes what would be written, so the file can equal the old bytes only if the
                // new contents never reached it.
                door.user.set_byte(USR_CONFERENCE_BYTE, 7);
                pc::fail_call(c.op, c.nth, c.error);
                write_pcboard_sys();
            },
            c.message);
        EXPECT_EQ(k.read_system_file("PCBOARD.SYS"), in);
        // The new contents go to this name first and take the place of PCBOARD.SYS by the rename,
        // so a failure at either step has to remove it.
        EXPECT_FALSE(k.drive.host_file_exists("PCB\\PCBOARD.$$$"));
    }
}

}  // namespace
