// Help files: sections found by topic and subtopic, the "~" prompts and the "~~" pause, the
// topic that is not there, and the ways a help display ends.
#include "kit/display/display_file.h"
#include "kit/input/prompts.h"
#include "unit/display/display_fixture.h"

namespace {

const std::string HELP = "Welcome to help\r\n"
                         "~\r\n"
                         ":COLORS\r\n"
                         "Colors text\r\n"
                         "~\r\n"
                         ":COLORS RED\r\n"
                         "Red text\r\n"
                         "~\r\n"
                         ":MODEMS\r\n"
                         "Modem text\r\n"
                         "~~\r\n";

class Help : public DisplayFixture {
protected:
    std::string help(const std::string& keys, const std::string& body = HELP)
    {
        write_host_file("HELP", body);
        pc::keyboard_push(keys);
        show_help("HELP");
        return file_out_captured();
    }
};

TEST_F(Help, TopicIsAPrefixAndSubtopicsFollowIt)
{
    std::string s = help("col\rred\r\r");
    EXPECT_EQ(count(s, "Welcome to help\r\n"), 1u);
    EXPECT_NE(s.find("Topic: (Enter)=none? "), std::string::npos);
    EXPECT_NE(s.find("\r\nColors text\r\n[COLORS] Subtopic: (Enter)=none? "), std::string::npos) << s;
    EXPECT_NE(s.find("\r\nRed text\r\n[COLORS RED] Subtopic: "), std::string::npos);
    EXPECT_EQ(s.find("Modem text"), std::string::npos);
    EXPECT_EQ(s.find(":COLORS"), std::string::npos);  // headers are never shown
    EXPECT_EQ(s.find("~"), std::string::npos);
}

TEST_F(Help, EmptyAnswerAtTopicEndsTheHelp)
{
    std::string s = help("\r");
    EXPECT_EQ(count(s, "Topic:"), 1u);
    EXPECT_EQ(s.find("Colors text"), std::string::npos);
    EXPECT_FALSE(door.life.forced_logoff);
}

TEST_F(Help, DoubleTildePausesThenStartsAgain)
{
    std::string s = help("modems\r\r\r");
    EXPECT_NE(s.find("Modem text\r\n"), std::string::npos);
    EXPECT_NE(s.find("Press (Enter) to continue:"), std::string::npos);
    EXPECT_EQ(count(s, "Welcome to help\r\n"), 2u);
    EXPECT_EQ(count(s, "Topic:"), 2u);
}

TEST_F(Help, TopicNotThereIsSaidAndTheIntroductionComesAgain)
{
    std::string s = help("zzz\r\r");
    EXPECT_NE(s.find("Sorry, help topic not available.\r\nWelcome to help\r\n"), std::string::npos) << s;
    EXPECT_EQ(count(s, "Topic:"), 2u);
}

TEST_F(Help, TopicPathIsCutTo40BeforeItIsCompared)
{
    // COLORS, a blank and 33 of the 50 letters typed.
    const std::string a33(33, 'A');
    std::string body = "Intro\r\n~\r\n:COLORS\r\nColors\r\n~\r\n"
                       ":COLORS " +
                       a33.substr(1) +
                       "B\r\nToo short\r\n~\r\n"
                       ":COLORS " +
                       a33 + "B\r\nDeep text\r\n~\r\n";
    std::string s = help("colors\r" + std::string(50, 'a') + "\r\r", body);
    EXPECT_NE(s.find("Deep text\r\n[COLORS " + a33 + "] Subtopic:"), std::string::npos) << s;
    EXPECT_EQ(s.find("Too short"), std::string::npos);
    EXPECT_EQ(s.find("Sorry"), std::string::npos);
}

TEST_F(Help, FileWithoutTildeIsShownOnceWithHeadersAsEmptyLines)
{
    EXPECT_EQ(help("", "Intro\r\n:A\r\nA text\r\n:B\r\nB text\r\n"), "Intro\r\n\r\nA text\r\n\r\nB text\r\n");
}

TEST_F(Help, HelpfileLineTurnsADisplayIntoHelp)
{
    write_host_file("NEWS", "Plain\r\n$HELPFILE$\r\nIntro\r\n~\r\n:A\r\nA text\r\n~\r\n");
    pc::keyboard_push("a\r\r");
    show_file("NEWS");
    std::string s = file_out_captured();
    EXPECT_EQ(count(s, "Plain\r\n"), 1u);
    EXPECT_NE(s.find("A text\r\n[A] Subtopic:"), std::string::npos) << s;
}

TEST_F(Help, QuestionMarkWithATopicAtTheMorePromptOpensThatSection)
{
    write_host_file("DURMORE", "Welcome to help\r\n~\r\n:MODEMS\r\nModem text\r\n~\r\n");
    write_host_file("LONG", "first\r\nsecond\r\n");
    page_length(23);
    door.out.line_count = 24;
    pc::keyboard_push("? modems\r\rn\r");
    show_file("LONG");
    std::string s = file_out_captured();
    EXPECT_NE(s.find("Modem text\r\n[MODEMS] Subtopic:"), std::string::npos) << s;
    EXPECT_EQ(s.find("Welcome to help"), std::string::npos);
    EXPECT_EQ(count(s, "More:"), 2u);  // asked again after the help, then No
    EXPECT_EQ(s.find("second"), std::string::npos);
}

TEST_F(Help, LastTildeWithoutALineEndStillFindsTheTopic)
{
    // The topic is asked for at that last line, so the file must start again from there.
    std::string s = help("a\r\r", "Intro\r\n:A\r\nA text\r\n~");
    EXPECT_EQ(s.find("Sorry"), std::string::npos) << s;
    EXPECT_NE(s.find("A text\r\n[A] Subtopic:"), std::string::npos);
}

TEST_F(Help, OutputStoppedDuringTheSearchEndsTheHelp)
{
    // Section A asks for a page pause while the topic B is looked for; the caller says No.
    page_length(23);
    std::string s = help("b\rn\r", "Intro\r\n~\r\n:A\r\n@MORE@\r\nxx\r\n:B\r\nB text\r\n~\r\n");
    EXPECT_EQ(count(s, "More:"), 1u);
    EXPECT_EQ(s.find("Sorry"), std::string::npos) << s;
    EXPECT_EQ(s.find("B text"), std::string::npos);
    EXPECT_EQ(count(s, "Intro"), 1u);
}

TEST_F(Help, CallerGoneAtAPromptEndsTheHelp)
{
    // No line end anywhere: nothing but the prompt itself could stop these files, and each
    // prompt answers at once for a caller who is gone.
    for (const char* body : {"~", "~~"}) {
        SCOPED_TRACE(body);
        door.life.forced_logoff = false;
        help("", body);
        EXPECT_TRUE(door.life.forced_logoff);  // the keyboard time-out
        restart_file_out_capture();
    }
}

}  // namespace
