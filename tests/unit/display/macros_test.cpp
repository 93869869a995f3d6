// Macro substitution: values, slots, passes, actions, $IFMEMBER- and @X codes.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "fixtures/door_test.h"
#include "formats/field.h"
#include "kit/console/ansi.h"
#include "kit/console/local_screen.h"
#include "kit/display/macros.h"
#include "kit/door_state.h"
#include "kit/dos/text_file.h"
#include "kit/output/colour.h"
#include "kit/util/heap_string.h"
#include "pc/boot.h"
#include "pc/clock.h"
#include "pc/keyboard.h"

namespace {

const std::string ESC = "\x1b";

// What reaches the local screen, taken from the standard output stream's own slots.
using fixtures::console_text;

// Runs one whole expansion. expand_macros works in place on a string of at most 255 characters, so
// the text is copied into one first and the result copied out. What the actions do (line count,
// bell, prompts) is left in door and console_text for the caller to check.
std::string expand(const std::string& text)
{
    BoundedString<255> s = text;
    expand_macros(s);
    return s.str();
}

// Tests of expand_macros against the global door state. A test sets the fields it needs, calls
// expand and compares the whole result. The table tests also call SetUp and TearDown by hand
// around each case.
class Macros : public fixtures::DoorTest {
protected:
    void SetUp() override
    {
        boot();
        local_init();
        ansi_install(std_output);
        fixtures::capture_console();
        // The fill has to come before the flags and texts below, since it overwrites the whole
        // record with blanks.
        std::memset(door.sys.pcboard_sys, ' ', PCBOARD_SYS_SIZE);
        door.sys.set_flag(SYS_DISPLAY_FLAG, '-');
        door.sys.set_flag(SYS_ALARM_FLAG, '-');
        door.sys.set_text(SYS_PORT_SPEED, "19200");
        door.sys.set_text(SYS_CONNECT_SPEED, "Local");
        door.sys.first_name = "JOHN";
        door.sys.user_name = "JOHN SMITH";
    }
    // Frees the heap texts that cases load with savestr. After a table test this runs twice in a
    // row, once from the loop and once from the framework, so free_str has to accept a text that
    // is already freed.
    void TearDown() override
    {
        free_str(door.config.sysop_name);
        free_str(door.config.node_id);
        free_str(door.config.board_name);
    }
};

// One row of a table test. setup runs after SetUp and so may override the fixture's values;
// expected is the complete expanded text, not a part of it.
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
             // This value brings a lone $ in ahead of $SCRATCH$ and $MAIL$, which must still be
             // found behind it.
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
             // The two tokens read different fields: $CONF$ the byte in the user record, $CONFNUM$
             // the current conference. Different values show which is which.
             door.user.set_byte(USR_CONF_MACRO, 7);
             door.user.current_conference = 0;
         },
         "7 0"},
        {"$TIME$ @TIMELEFT@ @TIMELIMIT@",
         [] {
             // 1500 left against 120 allowed tells the two fields apart: $TIME$ and @TIMELEFT@
             // both give the minutes left, with a thousands comma.
             door.sys.set_int16(SYS_MINUTES_LEFT, 1500);
             door.sys.set_int16(SYS_MINUTES_ALLOWED, 120);
         },
         "1,500 1,500 120"},
        {"@BYTELIMIT@", [] { door.sys.set_int16(SYS_DOWNLOAD_K_ALLOWED, 32767); }, "Unlimited"},
        {"@BYTELIMIT@", [] { door.sys.set_int16(SYS_DOWNLOAD_K_ALLOWED, 2048); }, "2,048k"},
        {"@BYTESLEFT@", [] { door.sys.set_int16(SYS_DOWNLOAD_K_ALLOWED, 32767); }, "Unlimited"},
        {"@BYTESLEFT@",
         [] {
             // 1000k allowed plus 1000k extra, less 51200 / 1024 = 50k used today, leaves 1,950k.
             door.sys.set_int16(SYS_DOWNLOAD_K_ALLOWED, 1000);
             door.user.set_int16(USR_EXTRA_DL_K, 1000);
             formats::put_mbf_double(door.user.user_record, USR_DAY_BYTES, 51200);
         },
         "1,950k"},
        {"@BYTESLEFT@",
         [] {
             // A billion bytes is far more than the 10k allowed, so the difference is negative and
             // is shown as 0k.
             door.sys.set_int16(SYS_DOWNLOAD_K_ALLOWED, 10);
             formats::put_mbf_double(door.user.user_record, USR_DAY_BYTES, 1e9);
         },
         "0k"},
        {"@DLBYTES@", [] { formats::put_mbf_double(door.user.user_record, USR_DL_BYTES, 1536000); }, "1,500k"},
        {"@UPBYTES@ @DAYBYTES@", [] { formats::put_mbf_double(door.user.user_record, USR_UL_BYTES, 1023); }, "0k 0k"},
        {"@LASTDATEON@ @EXPDATE@",
         [] {
             // The record holds year, month, day; the caller sees month-day-year, so 910401
             // becomes 04-01-91.
             door.user.set_text(USR_LAST_DATE_ON, "910401");
             door.user.set_text(USR_EXPIRY_DATE, "921231");
         },
         "04-01-91 12-31-92"},
        {"[@CITY@] [@HOMEPHONE@] [@DATAPHONE@]",
         [] {
             // Trailing blanks of the record fields are cut, and the data phone, not set here,
             // comes out empty.
             door.user.set_text(USR_CITY, "SPRINGFIELD, IL         ");
             door.user.set_text(USR_HOME_PHONE, "217-555-0100 ");
         },
         "[SPRINGFIELD, IL] [217-555-0100] []"},
        {"[@LASTTIMEON@]", [] { door.user.set_text(USR_LAST_TIME_ON, "9:05 "); }, "[9:05 ]"},  // as stored
        {"@DLFILES@ @UPFILES@ @NUMTIMESON@",
         [] {
             // 40000 is above 32767, the top of a signed 16-bit integer, so the stored bits would
             // read as -25536 when signed. The expected 40,000 shows that the count is read as
             // unsigned.
             door.user.set_int16(USR_DOWNLOADS, 40000);
             door.user.set_int16(USR_UPLOADS, 12);
             door.user.set_int16(USR_TIMES_ON, 1001);
         },
         "40,000 12 1,001"},
        {"@SECURITY@ @NUMCALLS@ $LASTMSGNO$ $MSGCOUNT$ $YES$ $NO$", [] { door.user.security_level = 20; },
         "20 -1 0 0 YES NO"},
        {"[@INCONF@] @EVENT@ $PLAY$",
         [] {
             door.config.event_time = "04:30";
             door.life.home_dir = "C:\\DOORS";
         },
         "[] 04:30 C:\\DOORS"},
        {"$DISP-FILE$", [] {}, "$DISP-FILE$"},
        {"lone $ and @ signs, $UNKNOWN$", [] {}, "lone $ and @ signs, $UNKNOWN$"},
    };
    // Each case starts from a reset door, so nothing set by one row can reach the next. SetUp must
    // come before c.setup(), or its blank fill and default names would wipe out the case's values.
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
    // Month, day, hour and minute are all single digits here, so the result also shows that each
    // is padded with a zero.
    pc::set_clock(1991, 4, 1, 9, 5, 0);
    EXPECT_EQ(expand("@SYSDATE@ @SYSTIME@"), "04-01-91 09:05");
}

TEST_F(Macros, SlotsComeLastAndAreTakenLiterally)
{
    // A $FIRST$ that was expanded again would give JOHN.
    door.macro.param2_text = "$FIRST$";
    EXPECT_EQ(expand("$2$"), "$FIRST$");

    // Not even a later slot's token is taken from a slot's value.
    door.macro.param2_text = "<$3$>";
    // The slots name each other. If inserted text were scanned again, $2$ would give <$3$> and
    // then <<$2$>>.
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
        {"$FIRST$",
         [] {
             // Slots are taken after $FIRST$, so a $2$ that counted as a token here would come out
             // as "two".
             door.macro.param2_text = "two";
             door.sys.first_name = "$2$";
         },
         "$2$"},
        {"@FIRST@ [$FIRST$]", [] { door.sys.first_name = "@X4F@BEEP@$NONSTOP$"; },
         "@X4F@BEEP@$NONSTOP$ [@X4F@BEEP@$NONSTOP$]"},
        {"@CITY@|@HOMEPHONE@|@DATAPHONE@",
         [] {
             // Taken as tokens these would give YES, a page prompt and a cleared screen.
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
        // With graphics on, a colour code taken from the caller's text would show up as an escape
        // sequence; with graphics off it would vanish.
        door.sys.ansi_graphics = true;
        savestr(door.config.node_id, "3");
        console_text.clear();
        // 5 is neither the 1 that @CLS@ sets nor the -30000 of $NONSTOP$, so either action would
        // be seen in the check below.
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
    // Twelve tokens, ten replaced: the last two stay in the text as written.
    std::string twelve;
    for (int i = 0; i < 12; ++i) twelve += "$5W$";
    EXPECT_EQ(expand(twelve), "7777777777$5W$$5W$");

    door.macro.param4_text = "x";
    std::string slots;
    for (int i = 0; i < 11; ++i) slots += "$4$";
    EXPECT_EQ(expand(slots), "xxxxxxxxxx$4$");

    // Other tokens start a new pass after each application and so all get replaced.
    std::string yes, expected;
    // The first application replaces ten and starts a new pass; the second finds the remaining
    // two.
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
    // Each replacement puts the token back with one more "!", so 20 x 10 gives 200 of them. The
    // result is 211 characters long, so the cut to 255 plays no part.
    EXPECT_EQ(expand("@BOARDNAME@"), "@BOARDNAME@" + std::string(200, '!'));
}

TEST_F(Macros, ResultIsCutTo255)
{
    // The text fits at 252 characters, but the 24 letters of the city make it too long. After 240
    // dots there is room for 15, A to O; the rest of the city and all that follows it fall off the
    // end.
    std::string text = std::string(240, '.') + "@CITY@ $YES$";
    door.user.set_text(USR_CITY, "ABCDEFGHIJKLMNOPQRSTUVWX");
    std::string out = expand(text);
    EXPECT_EQ(out.size(), 255u);
    EXPECT_EQ(out, std::string(240, '.') + "ABCDEFGHIJKLMNO");
}

TEST_F(Macros, ClearScreenAndClearEolGoOutWhateverTheGraphics)
{
    // Any value other than 1 will do, so that the reset made by @CLS@ can be seen. Both @CLS@
    // tokens become sequences.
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
    // Two tokens go, but the bell rings once: an action runs once per application, and the same
    // application takes out all copies of its token.
    EXPECT_EQ(expand("@BEEP@ding @BEEP@dong"), "ding dong");
    EXPECT_EQ(console_text, "\a");

    EXPECT_EQ(expand("@MORE@page"), "page");
}

TEST_F(Macros, WaitPromptsBeforeTheLineIsShown)
{
    door.life.local_call = true;
    // The key must be waiting before the call, because the prompt reads it inside expand_macros.
    pc::keyboard_push("\r");
    EXPECT_EQ(expand("before @WAIT@after"), "before after");
    EXPECT_NE(console_text.find("Press (Enter) to continue:"), std::string::npos);
    EXPECT_EQ(console_text.find("before"), std::string::npos);  // the line itself is the caller's to show
}

TEST_F(Macros, ColourTokens)
{
    door.sys.ansi_graphics = true;
    EXPECT_EQ(expand("$RED$r$GREEN$g$YELLOW$y$BLUE$b$MAGENTA$m$CYAN$c$WHITE$w$GRAY$$DEFAULT$"),
              ESC + "[0;1;31mr" + ESC + "[0;1;32mg" + ESC + "[0;1;33my" + ESC + "[0;1;34mb" + ESC + "[0;1;35mm" + ESC +
                  "[0;1;36mc" + ESC + "[0;1;37mw" + ESC + "[0m" + ESC + "[0m");
    // The first digit is the background and the second the foreground. 1F is bright on blue,
    // giving 1 and 44; 07 is plain grey on black, which is just the reset.
    EXPECT_EQ(expand("@X1FHi@X07 @X1Fagain"), ESC + "[0;1;44mHi" + ESC + "[0m " + ESC + "[0;1;44magain");
    // An invalid code goes with both its digits, four characters in all. At the end of the text
    // only the two characters of @X are there to go.
    EXPECT_EQ(expand("bad @XZZcode, short @X"), "bad code, short ");
    // Taking out an invalid code can join the text into a new code, which is then taken too.
    EXPECT_EQ(expand("@@XZZX4E!"), ESC + "[0;1;33;41m!");

    // Without graphics the colour tokens still leave the text but put no sequence in their place.
    door.sys.ansi_graphics = false;
    EXPECT_EQ(expand("$RED$plain@X1F text"), "plain text");
}

TEST_F(Macros, IfMember)
{
    // Conference 0 is the main board, of which the caller is a member. A no is given as "NO " with
    // a blank, as long as YES.
    EXPECT_EQ(expand("$IFMEMBER-0$ main"), "YES main");
    // Beyond the board's conferences: the number and its terminator go, the answer is no.
    EXPECT_EQ(expand("[$IFMEMBER-12$]"), "[NO ]");
    EXPECT_EQ(expand("$IFMEMBER-0$|$IFMEMBER-5$|$IFMEMBER-0$"), "YES|NO |YES");
    // The number is too large for a 32-bit integer and must not wrap round to a conference the
    // caller is in.
    EXPECT_EQ(expand("$IFMEMBER-99999999999999$"), "NO ");
    // With no digits the number stays 0, so the answer is that of conference 0; the missing
    // terminator does no harm.
    EXPECT_EQ(expand("at the end $IFMEMBER-"), "at the end YES");
}

TEST_F(Macros, AbsentValueCostsPassesButLaterTokensStillExpand)
{
    // $SYSOP$ has no text, so it stays and is found again after each restart until the passes are
    // used up. The scan then runs on to its end without restarting and takes the others: $RED$
    // gives nothing without graphics, and slot 2 is empty.
    EXPECT_EQ(expand("$SYSOP$ $YES$ $RED$@BEEP@$2$"), "$SYSOP$ YES ");
}

TEST_F(Macros, FileOutLanguageTextsBeginningWithABraceAreKept)
{
    // A text is left alone only when all three hold: the output file is open, a language extension
    // is set, and the brace is the first character. The checks below drop one condition at a time.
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
    // 128 is well below the 255 of the whole text, so this cut is made on the value itself.
    EXPECT_EQ(expand("@BOARDNAME@"), std::string(128, 'B'));
}

// ---- A plain expansion to compare with ---------------------------------------------------------
//
// The scan written out as plainly as it reads, for a few tokens of the table: the text and its
// marks rebuilt at every replacement, every token looked for at every step. Random texts made
// of those tokens, their pieces and lone introducers must come out of expand_macros the same.

constexpr std::size_t PLAIN_TEXT_SIZE = 255;
// Applied to each inserted value, before the cut of the whole text.
constexpr std::size_t PLAIN_VALUE_SIZE = 128;

// The text with one mark per character. Both members must have the same length; replace is the one
// place that changes them and it keeps them in step.
struct PlainText {
    std::string s;
    std::vector<bool> marked;  // the character came in as text

    // Finds the first place where the token stands with no marked character in it. A hit with even
    // one marked character is passed over, and the search goes on one character later, so
    // overlapping places are tried too. The token must not be empty.
    std::size_t find(const std::string& token) const
    {
        for (std::size_t at = s.find(token); at != std::string::npos; at = s.find(token, at + 1))
            if (std::none_of(marked.begin() + static_cast<long>(at),
                             marked.begin() + static_cast<long>(at + token.size()), [](bool m) { return m; }))
                return at;
        return std::string::npos;
    }
    // Puts value in place of count characters at `at`. The new characters all get as_text as their
    // mark, while those before and after keep their own. at + count must not go past the end of
    // the text.
    void replace(std::size_t at, std::size_t count, const std::string& value, bool as_text)
    {
        std::string t = s.substr(0, at) + value + s.substr(at + count);
        std::vector<bool> m(marked.begin(), marked.begin() + static_cast<long>(at));
        m.insert(m.end(), value.size(), as_text);
        m.insert(m.end(), marked.begin() + static_cast<long>(at + count), marked.end());
        // Text and marks are cut to the same length, or later searches would read marks that do
        // not belong to their characters.
        t.resize(std::min(t.size(), PLAIN_TEXT_SIZE));
        m.resize(t.size());
        s = t;
        marked = m;
    }
    // One application: at most ten replacements, each search starting again at the front. A value
    // that holds its own token is therefore found again at once: "$SYSOP$!" grows by ten "!" per
    // application.
    void replace_all(const std::string& token, const std::string& value, bool as_text)
    {
        for (int i = 0; i < 10; ++i) {
            std::size_t at = find(token);
            if (at == std::string::npos) return;
            replace(at, token.size(), value.substr(0, PLAIN_VALUE_SIZE), as_text);
        }
    }
    // Needs no limit of ten, as each removal makes the text shorter. Searching from the front also
    // catches a token formed when the text on both sides of a removed one joins.
    void remove_all(const std::string& token)
    {
        for (std::size_t at = find(token); at != std::string::npos; at = find(token))
            replace(at, token.size(), "", false);
    }
};

// Says how plain_expand treats a token. The main difference is between value, whose characters can
// form further tokens, and text, whose characters are marked and cannot.
enum class PlainKind { value, text, sequence, action, ifmember, codes };

// One entry of the plain table. index sets both the place in the scan and whether a new pass
// follows. The functions a kind calls must be given: value for value, text and sequence, action
// for sequence and action.
struct PlainToken {
    std::string token;
    std::size_t index;  // in the macro table
    PlainKind kind;
    std::function<std::string()> value;  // a value, or a sequence
    std::function<void()> action;
};

// Answers one $IFMEMBER- per call; others are met again on the next pass. The caller must have
// found the token already, since the position is used unchecked.
void plain_ifmember(PlainText& t, const std::string& token)
{
    std::size_t at = t.find(token);
    std::size_t digits = at + token.size(), end = digits;
    long conference = 0;
    while (end < t.s.size() && t.s[end] >= '0' && t.s[end] <= '9' && !t.marked[end]) {
        // The cap keeps a long run of digits from overflowing. A marked digit ends the number:
        // with "0$" from the caller's name the number is empty, so the answer is YES and the 0$
        // stays.
        conference = std::min(conference * 10 + (t.s[end] - '0'), 100000L);
        ++end;
    }
    // Whatever single character ends the number goes with it, not just a $, unless it is marked.
    if (end < t.s.size() && !t.marked[end]) ++end;
    // The digits go first because they lie behind the token: replacing its ten characters by three
    // would move them and make `digits` wrong.
    t.replace(digits, end - digits, "", false);
    bool member = conference <= door.user.max_conference && conference == 0;
    t.replace(at, token.size(), member ? "YES" : "NO ", false);
}

// Takes the colour codes from front to back until no unmarked @X is left.
void plain_codes(PlainText& t)
{
    for (std::size_t at = t.find("@X"); at != std::string::npos; at = t.find("@X")) {
        std::size_t size = 2;
        while (size < 4 && at + size < t.s.size() && !t.marked[at + size]) ++size;
        // The code runs into marked text or the end. Only its unmarked part goes: "@X1" followed
        // by the caller's FBOB leaves FBOB.
        if (size < 4) {
            t.replace(at, size, "", false);
            continue;
        }
        std::string code = t.s.substr(at, 4);
        // Replaces up to ten copies of this code with one colour; further copies are met by the
        // outer loop. An invalid code gives an empty sequence and so just disappears.
        t.replace_all(code, pcb_colour(BoundedString<20>(code)).str(), false);
    }
}

// The reference scan. It walks the tokens in table order, applies each one that is present and,
// for most of them, starts again from the front, until the passes run out; then it finishes the
// walk once.
std::string plain_expand(const std::string& text, const std::vector<PlainToken>& tokens)
{
    if (text.find_first_of("$@") == std::string::npos) return text;
    PlainText t{text, std::vector<bool>(text.size(), false)};
    // The scan begins at index 4 and takes 0 to 3 last.
    std::vector<PlainToken> order = tokens;
    // Adding 67 modulo 71 turns the order round: index 4 becomes 0, index 70 becomes 66, and 0 to
    // 3 become 67 to 70.
    std::sort(order.begin(), order.end(),
              [](const PlainToken& a, const PlainToken& b) { return (a.index + 67) % 71 < (b.index + 67) % 71; });
    int pass = 1;
    for (std::size_t i = 0; i < order.size(); ++i) {
        const PlainToken& k = order[i];
        if (t.find(k.token) == std::string::npos) continue;
        switch (k.kind) {
        case PlainKind::value: t.replace_all(k.token, k.value(), false); break;
        case PlainKind::text: t.replace_all(k.token, k.value(), true); break;
        case PlainKind::sequence:
            // The first ten copies become the sequence, the action runs once, and remove_all takes
            // out any copies beyond ten.
            t.replace_all(k.token, k.value(), false);
            k.action();
            t.remove_all(k.token);
            break;
        case PlainKind::action:
            k.action();
            t.remove_all(k.token);
            break;
        case PlainKind::ifmember: plain_ifmember(t, k.token); break;
        case PlainKind::codes: plain_codes(t); break;
        }
        // Indexes 0 to 4, the slots and $5W$, start no new pass. The others do so even when the
        // application changed nothing.
        if (k.index > 4 && pass < MAX_MACRO_PASSES) {
            ++pass;
            // The loop's ++i wraps this back to 0, the first token in scan order.
            i = static_cast<std::size_t>(-1);
        }
    }
    return t.s;
}

TEST_F(Macros, RandomTextsExpandAsThePlainScanDoes)
{
    door.sys.ansi_graphics = true;
    // Must agree with the fixed "1,234" given for $5W$ in the table below.
    door.macro.param5_word = 1234;
    door.life.system_dir = "C:\\PCB";
    // The indexes must be those of the real macro table, as order and restarts depend on them. The
    // functions read door when called, so they see the values of the current round.
    const std::vector<PlainToken> tokens = {
        {"$2$", 1, PlainKind::text, [] { return door.macro.param2_text.str(); }, {}},
        {"$3$", 2, PlainKind::text, [] { return door.macro.param3_text.str(); }, {}},
        {"$4$", 3, PlainKind::text, [] { return door.macro.param4_text.str(); }, {}},
        {"$5W$", 4, PlainKind::value, [] { return std::string("1,234"); }, {}},
        {"$@$", 12, PlainKind::value, [] { return "@" + door.life.system_dir.str() + "\\$DOOR.NAM"; }, {}},
        {"$FIRST$", 13, PlainKind::text, [] { return door.sys.first_name.str(); }, {}},
        {"$SYSOP$", 16, PlainKind::value, [] { return std::string(heap_view(door.config.sysop_name)); }, {}},
        {"$YES$", 49, PlainKind::value, [] { return std::string("YES"); }, {}},  // $IFMEMBER- may make one
        {"$GREEN$", 53, PlainKind::value, [] { return colour_seq(2).str(); }, {}},
        {"@CLS@", 61, PlainKind::sequence, [] { return std::string("\x1b[2J\f"); },
         [] { door.out.line_count = LINE_COUNT_PAGE_START; }},
        {"$NONSTOP$", 63, PlainKind::action, {}, [] { door.out.line_count = LINE_COUNT_NON_STOP; }},
        {"$IFMEMBER-", 66, PlainKind::ifmember, {}, {}},
        {"@X", 68, PlainKind::codes, {}, {}},
    };
    // Tokens, colour codes good and bad, lone introducers, digits and plain characters: joined,
    // and with pieces taken out (a bad colour code) or brought in ($IFMEMBER-), they make no
    // token but those above.
    const std::vector<std::string> tokens_and_codes = {
        "$2$",     "$3$",   "$4$",       "$5W$",       "$@$", "$FIRST$", "$SYSOP$", "$YES$",
        "$GREEN$", "@CLS@", "$NONSTOP$", "$IFMEMBER-", "@X",  "@X1F",    "@X4E",    "@X0"};
    // The 40 dashes make texts long enough to reach the cut at 255.
    std::vector<std::string> pieces = {"$", "@", "0", "1", "7", "a", "x", " ", "~", std::string(40, '-')};
    pieces.insert(pieces.end(), tokens_and_codes.begin(), tokens_and_codes.end());
    const std::vector<std::string> names = {"JOHN", "$2$", "@CLS@EVE", "RST$", "0$", "1F", "@X", std::string(20, 'N')};
    // These cover a plain value, tokens inside a value, actions, a value holding its own token,
    // and one two characters over the limit of 128.
    const std::vector<std::string> sysop_values = {"Joe", "$FIRST$@X1F$3$", "@CLS@$NONSTOP$$GREEN$", "$SYSOP$!",
                                                   std::string(130, 'S')};
    // The seed is fixed, so a round that fails comes up again on the next run.
    std::mt19937 random(20);
    auto pick = [&](const std::vector<std::string>& from) { return from[random() % from.size()]; };
    for (int round = 0; round < 3000; ++round) {
        std::string text;
        for (int n = static_cast<int>(random() % 40); n > 0; --n) text += pick(pieces);
        // plain_expand does not cut its input, so the text is brought to the size expand can hold
        // before either sees it.
        text.resize(std::min(text.size(), PLAIN_TEXT_SIZE));
        door.sys.first_name = pick(names);
        door.macro.param2_text = pick(pieces) + pick(names) + pick(pieces);
        door.macro.param3_text = pick(names);
        // Lengths run from 0 to 128, the most a value may have.
        door.macro.param4_text = std::string(random() % 129, '4');
        savestr(door.config.sysop_name, pick(sysop_values));

        // Both scans act on the same door. The line count and saved colour are set the same before
        // each, so that the second does not start from what the first left behind.
        door.out.line_count = 5;
        door.console.pcb_saved_attr = 0;
        std::string expected = plain_expand(text, tokens);
        // The results of the plain scan are copied now, because the call to expand below
        // overwrites them.
        std::int16_t expected_count = door.out.line_count;
        std::string expected_colour = door.out.last_colour.str();

        door.out.line_count = 5;
        door.console.pcb_saved_attr = 0;
        ASSERT_EQ(expand(text), expected) << text;
        EXPECT_EQ(door.out.line_count, expected_count) << text;
        EXPECT_EQ(door.out.last_colour.str(), expected_colour) << text;
    }
}

TEST_F(Macros, InitClearsTheFileHeader)
{
    // The first and last of 128 bytes are set, so a clear that stops short is noticed.
    door.macro.file_header[0] = 1;
    door.macro.file_header[127] = 2;
    macros_init();
    EXPECT_EQ(door.macro.file_header[0], 0);
    EXPECT_EQ(door.macro.file_header[127], 0);
}

}  // namespace
