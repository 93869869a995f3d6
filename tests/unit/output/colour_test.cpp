// Colour codes: table colours and @X codes to SGR sequences, nothing without graphics.
#include <gtest/gtest.h>

#include <string>

#include "fixtures/door_test.h"
#include "kit/console/ansi.h"
#include "kit/console/local_screen.h"
#include "kit/door_state.h"
#include "kit/dos/text_file.h"
#include "kit/output/colour.h"
#include "pc/boot.h"

namespace {

const std::string ESC = "\x1b";

// What reaches the local screen, taken from the standard output stream's own slots.
using fixtures::console_text;

class Colour : public fixtures::DoorTest {
protected:
    void SetUp() override
    {
        boot();
        local_init();
        ansi_install(std_output);
        fixtures::capture_console();
        door.sys.set_flag(SYS_DISPLAY_FLAG, '-');
        door.sys.ansi_graphics = true;
    }
};

struct CodeCase {
    const char* token;
    std::string expected;
};

TEST_F(Colour, AtXCodesGiveTheirSequence)
{
    const CodeCase cases[] = {
        {"@X1F", ESC + "[0;1;44m"},     // bright white on blue
        {"@X07", ESC + "[0m"},          // light grey on black needs no parameters
        {"@X4E", ESC + "[0;1;33;41m"},  // yellow on red
        {"@X80", ESC + "[0;30;5m"},     // blinking black
        {"@X:0", ESC + "[0;30;46m"},    // the colon counts as 3
        {"@X1f", ""},                   // lower-case digits are not codes
        {"@XG0", ""},
        {"@X", ""},
        {"@X1", ""},
    };
    for (const CodeCase& c : cases) EXPECT_EQ(pcb_colour(c.token).str(), c.expected) << c.token;
}

TEST_F(Colour, AtX00RemembersTheScreenColourAndAtXFFReturnsToIt)
{
    // Nothing remembered yet: black on black.
    EXPECT_EQ(pcb_colour("@XFF").str(), ESC + "[0;30m");

    set_text_attr(0x1E);
    EXPECT_EQ(pcb_colour("@X00").str(), "");
    EXPECT_EQ(door.console.pcb_saved_attr, 0x1E);
    set_text_attr(0x07);
    EXPECT_EQ(pcb_colour("@XFF").str(), ESC + "[0;1;33;44m");

    // Without graphics the attribute is still remembered.
    door.sys.ansi_graphics = false;
    set_text_attr(0x4F);
    pcb_colour("@X00");
    EXPECT_EQ(door.console.pcb_saved_attr, 0x4F);
    EXPECT_EQ(pcb_colour("@XFF").str(), "");
}

TEST_F(Colour, TableColoursAndLastColour)
{
    EXPECT_EQ(red_seq().str(), ESC + "[0;1;31m");
    EXPECT_EQ(door.out.last_colour.str(), ESC + "[0;1;31m");
    EXPECT_EQ(white_seq().str(), ESC + "[0;1;37m");
    EXPECT_EQ(gray_seq().str(), ESC + "[0m");
    EXPECT_EQ(colour_seq(3).str(), yellow_seq().str());

    // The BBS's default colour replaces entry 0.
    door.out.colour_table[0] = "0;36;44";
    EXPECT_EQ(colour_seq(0).str(), ESC + "[0;36;44m");

    door.sys.ansi_graphics = false;
    for (std::uint8_t n = 0; n <= 8; ++n) EXPECT_EQ(colour_seq(n).str(), "") << int(n);
    EXPECT_TRUE(door.out.last_colour.empty());
    EXPECT_EQ(sgr("0;1;31").str(), "");
}

TEST_F(Colour, ClearEolGoesOutEvenWithoutGraphics)
{
    door.sys.ansi_graphics = false;
    clear_eol();
    default_colour();
    EXPECT_EQ(console_text, ESC + "[K");

    door.sys.ansi_graphics = true;
    console_text.clear();
    default_colour();
    EXPECT_EQ(console_text, ESC + "[0m");
}

}  // namespace
