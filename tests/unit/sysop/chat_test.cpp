// The sysop chat: who can end it, the word wrap and backspace as the caller sees them, the
// colours of the two sides, the log lines, and what it leaves behind.
#include <iterator>
#include <vector>

#include "kit/output/colour.h"
#include "kit/sysop/chat.h"
#include "kit/sysop/sysop_keys.h"
#include "sysop_fixture.h"

namespace {

using fixtures::caller_log_line;

constexpr std::uint8_t F10 = 0x44;
const std::string CHAT_STARTED = "Sysop CHAT active at 14:07\r\n";

// Should a test lose its way, the call ends after an hour of waiting on the machine's clock,
// so a chat always ends.
int idle_calls = 0;
void give_up_eventually()
{
    if (++idle_calls > 3600) door.life.forced_logoff = true;
}

class Chat : public SysopFixture {
protected:
    void SetUp() override
    {
        SysopFixture::SetUp();
        pc::add_idle_hook(give_up_eventually);
    }

    // What the caller saw in each chat, between its opening line and its closing one.
    std::vector<std::string> chats()
    {
        std::vector<std::string> found;
        std::string all = file_out_captured();
        for (std::size_t from = all.find(CHAT_STARTED); from != std::string::npos;
             from = all.find(CHAT_STARTED, from)) {
            from += CHAT_STARTED.size();
            std::size_t to = all.find("Sysop CHAT ended at ", from);
            found.push_back(all.substr(from, to == std::string::npos ? to : to - from));
        }
        return found;
    }
    std::string chatted()
    {
        std::vector<std::string> all = chats();
        return all.size() == 1 ? all[0] : "<" + std::to_string(all.size()) + " chats>";
    }

    // The sysop's keys, typed once `after` has been sent to the remote caller.
    void on_sent(std::string after, std::string sysop_keys)
    {
        after_ = std::move(after);
        sysop_keys_ = std::move(sysop_keys);
        line_->set_responder([this](pc::ScriptedLine& l, std::string_view) {
            if (!after_.empty() && contains(l.sent(), after_)) {
                after_.clear();
                pc::keyboard_push(sysop_keys_);
            }
        });
    }

private:
    std::string after_, sysop_keys_;
};

TEST_F(Chat, OnlyTheSysopsEscEndsIt)
{
    pc::ScriptedLine& caller = call_remote();
    caller.inject("a\x1b"
                  "b");
    on_sent("ab", "\x1b");
    sysop_chat();
    EXPECT_FALSE(door.sysop.chat_active);
    EXPECT_FALSE(door.life.forced_logoff);
    EXPECT_EQ(chatted(), "ab\r\n");
    EXPECT_EQ(caller_log(),
              caller_log_line("      Sysop CHAT active at 14:07") + caller_log_line("      Sysop CHAT ended at 14:07"));
}

TEST_F(Chat, OpensWithANewLineAndAHintOnTheLocalScreenOnly)
{
    pc::keyboard_push("\x1b");
    sysop_chat();
    std::string caller = file_out_captured();
    EXPECT_EQ(caller.substr(0, 4 + CHAT_STARTED.size()), "\r\n\r\n" + CHAT_STARTED);
    EXPECT_FALSE(contains(caller, "Press (ESC)"));
    bool hint = false;
    for (int row = 1; row <= 23; ++row)
        hint = hint || pc::screen_text(row) == "Press (ESC) to exit chat mode.  Sysop CHAT active at 14:07";
    EXPECT_TRUE(hint);
}

TEST_F(Chat, CallerTypesInWhiteAndTheSysopInGreen)
{
    pc::ScriptedLine& caller = call_remote();
    door.sys.ansi_graphics = true;
    caller.inject("Z");  // a letter that the opening line does not hold
    on_sent("Z", "s\x1b");
    sysop_chat();
    std::string seen_by_caller = caller_received();
    EXPECT_TRUE(contains(seen_by_caller, std::string(white_seq().view()) + "Z")) << seen_by_caller;
    EXPECT_TRUE(contains(seen_by_caller, std::string(green_seq().view()) + "s")) << seen_by_caller;
}

TEST_F(Chat, LongLinesWrap)
{
    struct {
        std::string typed;
        std::string shown;
    } cases[] = {
        // A word that starts after column 68 goes to the next line.
        {std::string(67, 'a') + " bcd", std::string(67, 'a') + " \r\nbcd"},
        {std::string(66, 'a') + " bcd", std::string(66, 'a') + " bcd"},
        // A word without blanks breaks at column 79.
        {std::string(79, 'x'), std::string(78, 'x') + "\r\nx"},
        // A blank that would land in column 79 is a new line instead.
        {std::string(78, 'a') + " b", std::string(78, 'a') + "\r\nb"},
        // A run of blanks never wraps; the word after it does.
        {"a" + std::string(70, ' ') + "b", "a" + std::string(70, ' ') + "\r\nb"},
        // Enter is a new line, and the wrap counts from there.
        {"hi\r" + std::string(67, 'a') + " b", "hi\r\n" + std::string(67, 'a') + " \r\nb"},
    };
    // One chat each: the local keyboard's type-ahead holds no more than one case.
    for (const auto& c : cases) {
        pc::keyboard_push(c.typed + "\x1b");
        sysop_chat();
    }
    std::vector<std::string> shown = chats();
    ASSERT_EQ(shown.size(), std::size(cases));
    for (std::size_t i = 0; i < shown.size(); ++i) EXPECT_EQ(shown[i], cases[i].shown + "\r\n") << cases[i].typed;
}

TEST_F(Chat, BackspaceAtColumnOneSendsNothing)
{
    pc::keyboard_push("\b\x7f"
                      "ab\b\x7f"
                      "c\x1b");
    sysop_chat();
    EXPECT_EQ(chatted(), "ab\b \b\b \bc\r\n");
}

TEST_F(Chat, KeysThatMeanNothingInAChat)
{
    pc::keyboard_push(std::string("x\n\x1a", 3) + std::string("\0\x3b", 2) + "y\x1b");  // LF, Ctrl-Z, F1
    sysop_chat();
    EXPECT_EQ(chatted(), "xy\r\n");
}

TEST_F(Chat, LeavesTheLocalDisplayOnAndTheChatCodeOnTheStatusLine)
{
    door.sys.set_text(SYS_DISPLAY_FLAG, " 0");
    pc::keyboard_push("hello\x1b");
    sysop_chat();
    EXPECT_EQ(std::string(door.sys.text(SYS_DISPLAY_FLAG)), "-1");
    EXPECT_EQ(door.sysop.activity_code, '7');
    EXPECT_EQ(pc::screen_char(66, 25), '7');
    EXPECT_TRUE(contains(pc::screen_text(25), "7 (Home)=Help"));
}

TEST_F(Chat, F10DuringTheChatStartsNoSecondOne)
{
    pc::keyboard_push(std::string("\0", 1) + static_cast<char>(F10) + "x\x1b");
    sysop_key(F10);
    EXPECT_EQ(caller_log(),
              caller_log_line("      Sysop CHAT active at 14:07") + caller_log_line("      Sysop CHAT ended at 14:07"));
    EXPECT_FALSE(door.sysop.chat_active);
}

TEST_F(Chat, ALostCallEndsItAndTheEndIsStillLogged)
{
    pc::ScriptedLine& caller = call_remote();
    caller.inject("bye");
    caller.set_responder([](pc::ScriptedLine& l, std::string_view) {
        if (contains(l.sent(), "bye")) l.set_dcd(false);
    });
    sysop_chat();
    EXPECT_TRUE(door.life.forced_logoff);
    EXPECT_FALSE(door.sysop.chat_active);
    EXPECT_TRUE(contains(caller_log(), "      Sysop CHAT ended at "));
    EXPECT_TRUE(contains(caller_received(), "Sysop CHAT ended at "));
}

TEST_F(Chat, HoldsTheTimeLimitOff)
{
    pc::ScriptedLine& caller = call_remote();
    door.sys.set_int16(SYS_MINUTES_ALLOWED, 7);  // no time left at 14:07
    caller.inject("still here");
    on_sent("still here", "\x1b");
    sysop_chat();
    EXPECT_EQ(chatted(), "still here\r\n");
    EXPECT_FALSE(door.life.forced_logoff);
}

}  // namespace
