// Hang-up and the off-hook dialogue with a scripted modem, on the machine's
// stepped clock (a five-second reply wait takes milliseconds).
#include <signal.h>
#include <stdlib.h>

#include <chrono>
#include <string>
#include <vector>

#include "kit/input/key_wait.h"
#include "kit/lifecycle/startup.h"
#include "kit/serial/modem.h"
#include "kit/util/heap_string.h"
#include "pc/video.h"
#include "serial_fixture.h"

namespace {

class Modem : public SerialFixture {
protected:
    void SetUp() override
    {
        reset_door_state();
        boot();
        kit_startup();
        pc::set_clock(1991, 4, 1, 14, 0, 0);
        pc::set_clock_step(STEP_MS);
        door.sys.set_flag(SYS_DISPLAY_FLAG, ' ');
        door.out.line_count = 1;
        savestr(door.config.offhook_command, "ATH1");
        open_port(1);
    }

    // The local screen's text, rows joined, trailing blanks cut.
    static std::string screen()
    {
        std::string all;
        for (int row = 1; row <= 25; ++row) {
            std::string text = pc::screen_text(row);
            if (!text.empty()) all += text + "|";
        }
        return all;
    }
    static std::uint32_t now() { return pc::ms_since_midnight(); }
};

// ---- hang_up ---------------------------------------------------------------------------------

struct HangUpCase {
    const char* name;
    bool local_call;
    const char* port_speed;
    const char* connect_speed;
    std::uint32_t pause;
};

void PrintTo(const HangUpCase& c, std::ostream* os) { *os << c.name; }

class HangUp : public Modem, public ::testing::WithParamInterface<HangUpCase> {};

TEST_P(HangUp, DrainsPausesAndDropsDtr)
{
    const HangUpCase& c = GetParam();
    door.sys.set_text(SYS_PORT_SPEED, c.port_speed);
    door.sys.set_text(SYS_CONNECT_SPEED, c.connect_speed);
    door.life.local_call = c.local_call;
    std::uint32_t sent_at = 0;
    line_->set_responder([&](pc::ScriptedLine&, std::string_view) { sent_at = now(); });
    com_send("Goodbye");
    std::uint32_t start = now();
    hang_up();
    std::uint32_t end = now();

    EXPECT_EQ(line_->sent(), "Goodbye");
    ASSERT_EQ(line_->control_changes().size(), 1u);
    const auto& drop = line_->control_changes().front();
    EXPECT_EQ(drop.lines, pc::LINE_RTS);
    EXPECT_LE(sent_at, start + STEP_MS);  // everything left before the pause
    EXPECT_GE(drop.ms - start, c.pause);
    EXPECT_LT(drop.ms - start, c.pause + 100);
    EXPECT_GE(end - drop.ms, 500u);
    EXPECT_LT(end - drop.ms, 600u);
}

INSTANTIATE_TEST_SUITE_P(Speeds, HangUp,
                         ::testing::Values(HangUpCase{"SameSpeed", false, "19200", "19200", 500},
                                           HangUpCase{"SlowerLink", false, "19200", "2400 ", 5000},
                                           HangUpCase{"LocalCall", true, "Local", "Local", 500},
                                           HangUpCase{"LocalCallIgnoresSpeeds", true, "19200", "2400 ", 500}),
                         [](const ::testing::TestParamInfo<HangUpCase>& info) { return std::string(info.param.name); });

// ---- read_modem_reply ---------------------------------------------------------------------------

TEST_F(Modem, ModemReplyLines)
{
    struct Case {
        std::string from_modem;
        std::string reply;
        std::string left_in_work_line;
    };
    const Case cases[] = {
        {"\r\nCONNECT 2400\r\n", "CONNECT 2400", ""},
        {"O\aK\r\n", "OK", ""},                               // only printable characters count
        {"0\r\n", "?", "0"},                                  // one character is no reply
        {std::string(300, 'x'), "?", std::string(255, 'x')},  // no line feed ever
        {"", "?", ""},
    };
    for (const Case& c : cases) {
        line_->inject(c.from_modem);
        std::uint32_t start = now();
        read_modem_reply();
        EXPECT_EQ(door.input.input_line, c.reply) << c.from_modem;
        EXPECT_EQ(door.input.work_line, c.left_in_work_line) << c.from_modem;
        if (c.reply == "?") {
            EXPECT_GE(now() - start, 5000u);
            EXPECT_LE(now() - start, 6100u);
        }
    }
}

// ---- modem_off_hook -----------------------------------------------------------------------------

// How many times the modem got the off-hook command.
int commands_seen(const std::string& sent)
{
    int n = 0;
    for (std::size_t at = sent.find("ATH1\r"); at != std::string::npos; at = sent.find("ATH1\r", at + 1)) ++n;
    return n;
}

TEST_F(Modem, OffHookWithAModemThatEchoesAndAnswersOk)
{
    line_->set_dcd(false);
    line_->set_responder([](pc::ScriptedLine& modem_line, std::string_view chunk) {
        if (chunk.find("ATH1\r") != std::string_view::npos) modem_line.inject("ATH1\r\r\nOK\r\n");
    });
    modem_off_hook();
    EXPECT_EQ(commands_seen(line_->sent()), 1);
    EXPECT_EQ(line_->sent(), "\rATH1\r");
    EXPECT_EQ(screen(), "Going Off-Hook ...OK|");
    int column = 0, row = 0;
    pc::screen_cursor(column, row);
    EXPECT_EQ(row, 2);  // the line was ended
    EXPECT_EQ(column, 1);
    EXPECT_TRUE(line_->control_changes().empty());  // no carrier: DTR stays up
}

TEST_F(Modem, OffHookWithNoAnswerMakesOneAttempt)
{
    line_->set_dcd(false);
    std::uint32_t start = now();
    modem_off_hook();
    std::uint32_t spent = now() - start;
    EXPECT_EQ(commands_seen(line_->sent()), 1);
    EXPECT_EQ(screen(), "Going Off-Hook ...?|");
    EXPECT_GE(spent, 10000u);
    EXPECT_LE(spent, 12100u);
}

// After the hang-up there is no carrier, which is no reason to drop what goes to the modem:
// the dialogue waits for a modem that holds CTS low a moment while it resets, and only one that
// takes nothing for five seconds ends a wait.
std::uint32_t cts_back_at = 0;
pc::ScriptedLine* modem = nullptr;
void cts_returns()
{
    if (pc::ms_since_midnight() >= cts_back_at) modem->set_cts(true);
}

TEST_F(Modem, OffHookWaitsForAModemThatHoldsCtsLowAMoment)
{
    line_->set_dcd(false);
    line_->set_cts(false);
    modem = line_;
    cts_back_at = now() + 1500;
    pc::add_idle_hook(cts_returns);
    line_->set_responder([](pc::ScriptedLine& modem_line, std::string_view chunk) {
        if (chunk.find("ATH1\r") != std::string_view::npos) modem_line.inject("ATH1\r\r\nOK\r\n");
    });
    modem_off_hook();
    pc::remove_idle_hook(cts_returns);
    EXPECT_EQ(line_->sent(), "\rATH1\r");
    EXPECT_EQ(screen(), "Going Off-Hook ...OK|");
}

TEST_F(Modem, OffHookGivesUpOnAModemThatTakesNothing)
{
    line_->set_dcd(false);
    line_->set_cts(false);
    std::uint32_t start = now();
    modem_off_hook();
    std::uint32_t spent = now() - start;
    EXPECT_EQ(line_->sent(), "");
    EXPECT_EQ(door.serial.tx.count, 0);
    EXPECT_EQ(screen(), "Going Off-Hook ...?|");
    // For the carriage return and the command: five seconds for the modem to take it, then
    // the five-second wait for a reply.
    EXPECT_GE(spent, 20000u);
    EXPECT_LE(spent, 22500u);
}

TEST_F(Modem, OffHookRetriesAnErrorSixTimesInAll)
{
    line_->set_dcd(false);
    line_->set_responder([](pc::ScriptedLine& modem_line, std::string_view chunk) {
        if (chunk.find("ATH1\r") != std::string_view::npos) modem_line.inject("\r\nERROR\r\n");
    });
    modem_off_hook();
    EXPECT_EQ(commands_seen(line_->sent()), 6);
    EXPECT_EQ(screen(), "Going Off-Hook ...ERROR ERROR ERROR ERROR ERROR ERROR|");
}

TEST_F(Modem, OffHookWithCarrierTogglesDtrFirst)
{
    std::vector<bool> dtr_when_sent;
    line_->set_responder([&](pc::ScriptedLine& modem_line, std::string_view chunk) {
        dtr_when_sent.push_back(modem_line.dtr());
        if (chunk.find("ATH1\r") != std::string_view::npos) modem_line.inject("OK\r\n");
    });
    modem_off_hook();
    const auto& changes = line_->control_changes();
    ASSERT_EQ(changes.size(), 2u);
    EXPECT_EQ(changes[0].lines, pc::LINE_RTS);
    EXPECT_EQ(changes[1].lines, pc::LINE_DTR | pc::LINE_RTS);
    EXPECT_GE(changes[1].ms - changes[0].ms, 500u);
    ASSERT_FALSE(dtr_when_sent.empty());
    EXPECT_TRUE(dtr_when_sent.front());
    EXPECT_EQ(door.input.input_line, "OK");
}

TEST_F(Modem, OffHookNeedsAModemLine)
{
    for (bool local : {true, false}) {
        door.life.local_call = local;
        door.serial.com_port = local ? 1 : 0;
        modem_off_hook();
        EXPECT_EQ(line_->sent(), "");
        EXPECT_EQ(screen(), "");
    }
}

// ---- Hang-ups from the host -----------------------------------------------------------------

// Once a line without a modem is gone, nobody can tell how long the door waits: the carrier
// watch's second and the hang-up's pauses pass on the machine's clock without passing in real
// time. With a modem at the far end they take as long as ever.
TEST_F(Modem, WaitsOnAGoneLineWithoutAModemPassAtOnce)
{
    using Clock = std::chrono::steady_clock;
    pc::set_clock_step(0);  // real time, as a door runs
    for (bool modem : {false, true}) {
        SCOPED_TRACE(modem ? "a modem" : "no modem");
        door.life.forced_logoff = false;
        line_->set_has_modem(modem);
        line_->set_dcd(false);
        line_->hang_up_receive();
        // The speeds of a telnet call differ: the long pause, where it counts.
        door.sys.set_text(SYS_PORT_SPEED, "38400");
        door.sys.set_text(SYS_CONNECT_SPEED, modem ? "38400" : "Telne");
        auto real_start = Clock::now();
        std::uint32_t start = now();
        check_carrier();
        hang_up();
        std::uint32_t machine_ms = now() - start;
        auto real_ms = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - real_start).count();
        EXPECT_TRUE(door.life.forced_logoff);
        if (modem) {
            EXPECT_GE(machine_ms, 2000u);  // 1000 + 500 + 500
            EXPECT_GE(real_ms, 1900);
        } else {
            EXPECT_GE(machine_ms, 6500u);  // 1000 + 5000 + 500
            EXPECT_LT(real_ms, 1000) << "the waits took real time";
        }
    }
}

// A line without a modem that is still up (a pty, a socket): the door's own hang-up and an
// off-hook dialogue with a modem that is not there pass on the machine's clock, as before, but
// not in real time; the text before them still reaches the line first. A modem keeps them.
TEST_F(Modem, TheDoorsOwnHangUpWithoutAModemPassesAtOnce)
{
    using Clock = std::chrono::steady_clock;
    pc::set_clock_step(0);  // real time, as a door runs
    for (bool modem : {false, true}) {
        SCOPED_TRACE(modem ? "a modem" : "no modem");
        line_->set_has_modem(modem);
        line_->take_sent();
        door.sys.set_text(SYS_PORT_SPEED, "38400");
        door.sys.set_text(SYS_CONNECT_SPEED, modem ? "38400" : "Telne");
        com_send("Time Limit Exceeded!\r\n");
        auto real_start = Clock::now();
        std::uint32_t start = now();
        hang_up();
        if (!modem) modem_off_hook();  // nobody answers: two reply waits of five seconds
        std::uint32_t machine_ms = now() - start;
        auto real_ms = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - real_start).count();
        EXPECT_EQ(line_->sent().substr(0, 22), "Time Limit Exceeded!\r\n");
        EXPECT_EQ(line_->control_changes().back().lines & pc::LINE_DTR, modem ? 0 : pc::LINE_DTR);
        if (modem) {
            EXPECT_GE(machine_ms, 1000u);  // 500 + 500
            EXPECT_GE(real_ms, 900);
        } else {
            EXPECT_GE(machine_ms, 15500u);  // 5000 + 500, and the off-hook's ten seconds
            EXPECT_LT(real_ms, 1000) << "the waits took real time";
        }
    }
}

}  // namespace
