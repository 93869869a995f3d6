// Macro substitution: values, slots, passes, actions, $IFMEMBER- and @X codes.
#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <functional>
#include <string>

#include "fixtures/door_test.h"
#include "formats/field.h"
#include "kit/console/ansi.h"
#include "kit/console/local_screen.h"
#include "kit/display/macros.h"
#include "kit/door_state.h"
#include "kit/dos/text_file.h"
#include "kit/util/heap_string.h"
#include "pc/boot.h"
#include "pc/clock.h"
#include "pc/keyboard.h"

namespace {

const std::string ESC = "\x1b";

// What reaches the local screen, taken from the standard output stream's own slots.
using fixtures::console_text;

std::string expand(const std::string& text)
{
    BoundedString<255> s = text;
    expand_macros(s);
    return s.str();
}

class Macros : public fixtures::DoorTest {
protected:
    void SetUp() override
    {
        boot();
        local_init();
        ansi_install(std_output);
        fixtures::capture_console();
        std::memset(door.sys.pcboard_sys, ' ', PCBOARD_SYS_SIZE);
        door.sys.set_flag(SYS_DISPLAY_FLAG, '-');
        door.sys.set_flag(SYS_ALARM_FLAG, '-');
        door.sys.set_text(SYS_PORT_SPEED, "19200");
        door.sys.set_text(SYS_CONNECT_SPEED, "Local");
        door.sys.first_name = "JOHN";
        door.sys.user_name = "JOHN SMITH";
    }
    void TearDown() override
    {
        free_str(door.config.sysop_name);
        free_str(door.config.node_id);
        free_str(door.config.board_name);
    }
};

struct ValueCase {
    const char* text;
    std::function<void()> setup;
    std::string expected;
};

TEST_F(Macros, Values)
{
    const ValueCase cases[] = {
        {"no tokens here", [] {}, "no tokens here"},
        {"$first$ stays", [] {}, "$first$ stays"},
        {"$FIRST$ and $FIRST$", [] {}, "JOHN and JOHN"},
        {"@FIRST@/@USER@/$NAME$", [] {}, "JOHN/JOHN SMITH/JOHN SMITH"},
        {"$5W$", [] { door.macro.param5_word = 1234; }, "1,234"},
        {"$6W$", [] { door.macro.param6_word = 123; }, "123"},
        {"$7L$", [] { door.macro.param7_long = 1000000; }, "1,000,000"},
        {"$7L$", [] { door.macro.param7_long = -5; }, "-5"},
        {"$C$ $B$ @BPS@", [] {}, "Local 19200 Local"},
        {"$N$", [] { door.serial.com_port = 2; }, "2"},
        {"$@$", [] { door.life.system_dir = "C:\\PCB"; }, "@C:\\PCB\\$DOOR.NAM"},
        {"$R$|$SCRATCH$|$MAIL$",
         [] {
             door.names.door_res_path = "\\$DOOR.RES";
             door.names.scratch_name = "17.ZIP";
             door.names.mail_name = "17.ZIP";
         },
         "\\$DOOR.RES|17.ZIP|17.ZIP"},
        {"$SYSOP$", [] { savestr(door.config.sysop_name, "Joe Sysop  \x1a"); }, "Joe Sysop"},
        {"$SYSOP$ ($NODE$) @BOARDNAME@", [] {}, "$SYSOP$ ($NODE$) @BOARDNAME@"},  // never loaded
        {"$NODE$", [] { savestr(door.config.node_id, "3 "); }, "3"},
        {"$CONF$ $CONFNUM$",
         [] {
             door.user.set_byte(USR_CONF_MACRO, 7);
             door.user.current_conference = 0;
         },
         "7 0"},
        {"$TIME$ @TIMELEFT@ @TIMELIMIT@",
         [] {
             door.sys.set_int16(SYS_MINUTES_LEFT, 1500);
             door.sys.set_int16(SYS_MINUTES_ALLOWED, 120);
         },
         "1,500 1,500 120"},
        {"@BYTELIMIT@", [] { door.sys.set_int16(SYS_DOWNLOAD_K_ALLOWED, 32767); }, "Unlimited"},
        {"@BYTELIMIT@", [] { door.sys.set_int16(SYS_DOWNLOAD_K_ALLOWED, 2048); }, "2,048k"},
        {"@BYTESLEFT@", [] { door.sys.set_int16(SYS_DOWNLOAD_K_ALLOWED, 32767); }, "Unlimited"},
        {"@BYTESLEFT@",
         [] {
             door.sys.set_int16(SYS_DOWNLOAD_K_ALLOWED, 1000);
             door.user.set_int16(USR_EXTRA_DL_K, 1000);
             formats::put_mbf_double(door.user.user_record, USR_DAY_BYTES, 51200);
         },
         "1,950k"},
        {"@BYTESLEFT@",
         [] {
             door.sys.set_int16(SYS_DOWNLOAD_K_ALLOWED, 10);
             formats::put_mbf_double(door.user.user_record, USR_DAY_BYTES, 1e9);
         },
         "0k"},
        {"@DLBYTES@", [] { formats::put_mbf_double(door.user.user_record, USR_DL_BYTES, 1536000); }, "1,500k"},
        {"@UPBYTES@ @DAYBYTES@", [] { formats::put_mbf_double(door.user.user_record, USR_UL_BYTES, 1023); },
         "0k 0k"},
        {"@LASTDATEON@ @EXPDATE@",
         [] {
             door.user.set_text(USR_LAST_DATE_ON, "910401");
             door.user.set_text(USR_EXPIRY_DATE, "921231");
         },
         "04-01-91 12-31-92"},
        {"[@CITY@] [@HOMEPHONE@] [@DATAPHONE@]",
         [] {
             door.user.set_text(USR_CITY, "SPRINGFIELD, IL         ");
             door.user.set_text(USR_HOME_PHONE, "217-555-0100 ");
         },
         "[SPRINGFIELD, IL] [217-555-0100] []"},
        {"[@LASTTIMEON@]", [] { door.user.set_text(USR_LAST_TIME_ON, "9:05 "); }, "[9:05 ]"},  // as stored
        {"@DLFILES@ @UPFILES@ @NUMTIMESON@",
         [] {
             door.user.set_int16(USR_DOWNLOADS, 40000);
             door.user.set_int16(USR_UPLOADS, 12);
             door.user.set_int16(USR_TIMES_ON, 1001);
         },
         "40,000 12 1,001"},
        {"@SECURITY@ @NUMCALLS@ $LASTMSGNO$ $MSGCOUNT$ $YES$ $NO$",
         [] { door.user.security_level = 20; }, "20 -1 0 0 YES NO"},
        {"[@INCONF@] @EVENT@ $PLAY$",
         [] {
             door.config.event_time = "04:30";
             door.life.home_dir = "C:\\DOORS";
         },
         "[] 04:30 C:\\DOORS"},
        {"$DISP-FILE$", [] {}, "$DISP-FILE$"},
        {"lone $ and @ signs, $UNKNOWN$", [] {}, "lone $ and @ signs, $UNKNOWN$"},
    };
    for (const ValueCase& c : cases) {
        reset_door_state();
        SetUp();
        c.setup();
        EXPECT_EQ(expand(c.text), c.expected) << c.text;
        TearDown();
    }
}

TEST_F(Macros, DateAndTimeOfTheMachine)
{
    pc::set_clock(1991, 4, 1, 9, 5, 0);
    EXPECT_EQ(expand("@SYSDATE@ @SYSTIME@"), "04-01-91 09:05");
}

TEST_F(Macros, SlotsComeLastAndAreTakenLiterally)
{
    door.macro.param2_text = "$FIRST$";
    EXPECT_EQ(expand("$2$"), "$FIRST$");

    // Not even a later slot's token is taken from a slot's value.
    door.macro.param2_text = "<$3$>";
    door.macro.param3_text = "<$2$>";
    EXPECT_EQ(expand("$2$"), "<$3$>");
    EXPECT_EQ(expand("$3$"), "<$2$>");
    door.macro.param3_text = "@CLS@";
    EXPECT_EQ(expand("($3$) wants to CHAT"), "(@CLS@) wants to CHAT");
}

// The caller's own fields (and the BBS's records of the call) go in as text: whatever tokens they
// hold stay as written, and none forms across their edges. The sysop's texts keep their macros.
TEST_F(Macros, CallerFieldsAreInsertedAsText)
{
    const ValueCase cases[] = {
        {"$NAME$ Off", [] { door.sys.user_name = "@CLS@EVE"; }, "@CLS@EVE Off"},
        {"($NODE$) @USER@ in", [] { door.sys.user_name = "$SYSOP$ @BOARDNAME@"; }, "(3) $SYSOP$ @BOARDNAME@ in"},
        {"@USER@ in", [] { door.sys.user_name = "@WAIT@BOB"; }, "@WAIT@BOB in"},
        {"$FIRST$", [] { door.macro.param2_text = "two"; door.sys.first_name = "$2$"; }, "$2$"},
        {"@FIRST@ [$FIRST$]", [] { door.sys.first_name = "@X4F@BEEP@$NONSTOP$"; }, "@X4F@BEEP@$NONSTOP$ [@X4F@BEEP@$NONSTOP$]"},
        {"@CITY@|@HOMEPHONE@|@DATAPHONE@",
         [] {
             door.user.set_text(USR_CITY, "$IFMEMBER-0$");
             door.user.set_text(USR_HOME_PHONE, "@MORE@");
             door.user.set_text(USR_DATA_PHONE, "@CLS@");
         },
         "$IFMEMBER-0$|@MORE@|@CLS@"},
        {"@LASTTIMEON@", [] { door.user.set_text(USR_LAST_TIME_ON, "@CLS@"); }, "@CLS@"},
        {"$C$", [] { door.sys.set_text(SYS_CONNECT_SPEED, "$YES$"); }, "$YES$"},
        // A token begun by the sysop's text and finished by the caller's is no token.
        {"$$FIRST$", [] { door.sys.first_name = "FIRST$"; }, "$FIRST$"},
        {"$YE$FIRST$", [] { door.sys.first_name = "S$"; }, "$YES$"},
        {"$IFMEMBER-$FIRST$", [] { door.sys.first_name = "0$"; }, "YES0$"},
        // A colour code that runs into the caller's text is cut short: it goes, the text stays.
        {"@X$FIRST$", [] { door.sys.first_name = "1FBOB"; }, "1FBOB"},
        {"@X1$FIRST$ @X1F", [] { door.sys.first_name = "FBOB"; }, "FBOB " + ESC + "[0;1;44m"},
        // The sysop's own texts are expanded again, as ever.
        {"@BOARDNAME@", [] { savestr(door.config.board_name, "$FIRST$'s @X1FBoard"); },
         "JOHN's " + ESC + "[0;1;44mBoard"},
        {"$SYSOP$", [] { savestr(door.config.sysop_name, "$YES$"); }, "YES"},
    };
    for (const ValueCase& c : cases) {
        reset_door_state();
        SetUp();
        door.sys.ansi_graphics = true;
        savestr(door.config.node_id, "3");
        console_text.clear();
        door.out.line_count = 5;
        door.life.forced_logoff = true;  // an @WAIT@ that ran would not wait
        c.setup();
        EXPECT_EQ(expand(c.text), c.expected) << c.text;
        // No action of the caller's text ran: no bell, no prompt, no page break or non-stop.
        EXPECT_EQ(console_text, "") << c.text;
        EXPECT_EQ(door.out.line_count, 5) << c.text;
        TearDown();
    }
}

TEST_F(Macros, TenReplacementsPerApplication)
{
    // $5W$ and the text slots start no new pass, so one application is all they get.
    door.macro.param5_word = 7;
    std::string twelve;
    for (int i = 0; i < 12; ++i) twelve += "$5W$";
    EXPECT_EQ(expand(twelve), "7777777777$5W$$5W$");

    door.macro.param4_text = "x";
    std::string slots;
    for (int i = 0; i < 11; ++i) slots += "$4$";
    EXPECT_EQ(expand(slots), "xxxxxxxxxx$4$");

    // Other tokens start a new pass after each application and so all get replaced.
    std::string yes, expected;
    for (int i = 0; i < 12; ++i) {
        yes += "$YES$";
        expected += "YES";
    }
    EXPECT_EQ(expand(yes), expected);
}

TEST_F(Macros, PassLimitStopsAValueHoldingItsOwnToken)
{
    // Twenty passes of ten replacements each.
    savestr(door.config.board_name, "@BOARDNAME@!");
    EXPECT_EQ(expand("@BOARDNAME@"), "@BOARDNAME@" + std::string(200, '!'));
}

TEST_F(Macros, ResultIsCutTo255)
{
    std::string text = std::string(240, '.') + "@CITY@ $YES$";
    door.user.set_text(USR_CITY, "ABCDEFGHIJKLMNOPQRSTUVWX");
    std::string out = expand(text);
    EXPECT_EQ(out.size(), 255u);
    EXPECT_EQ(out, std::string(240, '.') + "ABCDEFGHIJKLMNO");
}

TEST_F(Macros, ClearScreenAndClearEolGoOutWhateverTheGraphics)
{
    door.out.line_count = 17;
    EXPECT_EQ(expand("@CLS@A@CLS@$CLREOL$"), ESC + "[2J\fA" + ESC + "[2J\f" + ESC + "[K");
    EXPECT_EQ(door.out.line_count, 1);
}

TEST_F(Macros, ActionsRunOnceAndTheirTokensGo)
{
    door.out.line_count = 5;
    EXPECT_EQ(expand("$NONSTOP$Listing follows"), "Listing follows");
    EXPECT_EQ(door.out.line_count, -30000);

    console_text.clear();
    EXPECT_EQ(expand("@BEEP@ding @BEEP@dong"), "ding dong");
    EXPECT_EQ(console_text, "\a");

    EXPECT_EQ(expand("@MORE@page"), "page");
}

TEST_F(Macros, WaitPromptsBeforeTheLineIsShown)
{
    door.life.local_call = true;
    pc::keyboard_push("\r");
    EXPECT_EQ(expand("before @WAIT@after"), "before after");
    EXPECT_NE(console_text.find("Press (Enter) to continue:"), std::string::npos);
    EXPECT_EQ(console_text.find("before"), std::string::npos);  // the line itself is the caller's to show
}

TEST_F(Macros, ColourTokens)
{
    door.sys.ansi_graphics = true;
    EXPECT_EQ(expand("$RED$r$GREEN$g$YELLOW$y$BLUE$b$MAGENTA$m$CYAN$c$WHITE$w$GRAY$$DEFAULT$"),
              ESC + "[0;1;31mr" + ESC + "[0;1;32mg" + ESC + "[0;1;33my" + ESC + "[0;1;34mb" + ESC +
                  "[0;1;35mm" + ESC + "[0;1;36mc" + ESC + "[0;1;37mw" + ESC + "[0m" + ESC + "[0m");
    EXPECT_EQ(expand("@X1FHi@X07 @X1Fagain"), ESC + "[0;1;44mHi" + ESC + "[0m " + ESC + "[0;1;44magain");
    EXPECT_EQ(expand("bad @XZZcode, short @X"), "bad code, short ");
    // Taking out an invalid code can join the text into a new code, which is then taken too.
    EXPECT_EQ(expand("@@XZZX4E!"), ESC + "[0;1;33;41m!");

    door.sys.ansi_graphics = false;
    EXPECT_EQ(expand("$RED$plain@X1F text"), "plain text");
}

TEST_F(Macros, IfMember)
{
    EXPECT_EQ(expand("$IFMEMBER-0$ main"), "YES main");
    // Beyond the board's conferences: the number and its terminator go, the answer is no.
    EXPECT_EQ(expand("[$IFMEMBER-12$]"), "[NO ]");
    EXPECT_EQ(expand("$IFMEMBER-0$|$IFMEMBER-5$|$IFMEMBER-0$"), "YES|NO |YES");
    EXPECT_EQ(expand("$IFMEMBER-99999999999999$"), "NO ");
    EXPECT_EQ(expand("at the end $IFMEMBER-"), "at the end YES");
}

TEST_F(Macros, AbsentValueCostsPassesButLaterTokensStillExpand)
{
    EXPECT_EQ(expand("$SYSOP$ $YES$ $RED$@BEEP@$2$"), "$SYSOP$ YES ");
}

TEST_F(Macros, FileOutLanguageTextsBeginningWithABraceAreKept)
{
    door.out.file_out_open = true;
    door.sys.set_text(SYS_LANGUAGE_EXT, ".SPA");
    EXPECT_EQ(expand("{$FIRST$"), "{$FIRST$");
    EXPECT_EQ(expand("$FIRST$ {"), "JOHN {");
    door.sys.set_text(SYS_LANGUAGE_EXT, "    ");
    EXPECT_EQ(expand("{$FIRST$"), "{JOHN");
}

TEST_F(Macros, LongValuesAreCutTo128)
{
    savestr(door.config.board_name, std::string(200, 'B'));
    EXPECT_EQ(expand("@BOARDNAME@"), std::string(128, 'B'));
}

TEST_F(Macros, InitClearsTheFileHeader)
{
    door.macro.file_header[0] = 1;
    door.macro.file_header[127] = 2;
    macros_init();
    EXPECT_EQ(door.macro.file_header[0], 0);
    EXPECT_EQ(door.macro.file_header[127], 0);
}

}  // namespace
