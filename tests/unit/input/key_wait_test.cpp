#include <signal.h>
#include <unistd.h>

#include <string>

#include "call_fixture.h"
#include "fixtures/host_files.h"
#include "kit/dos/text_file.h"
#include "kit/input/key_wait.h"
#include "kit/output/output_core.h"
#include "kit/util/heap_string.h"
#include "pc/video.h"

namespace {

constexpr std::int32_t START = 14 * 3600;  // 14:00:00, as the fixture sets the clock

// Keys that reach the sysop's keyboard at a chosen second of the machine's clock, typed from
// the idle call as a person at the console would.
struct TimedKeys {
    static inline std::int32_t at = 0;
    static inline std::string keys;
    static void hook()
    {
        if (keys.empty() || static_cast<std::int32_t>(pc::ms_since_midnight() / 1000) < at) return;
        pc::keyboard_push(keys);
        keys.clear();
    }
    static void type_at(std::int32_t second, std::string k)
    {
        at = second;
        keys = std::move(k);
        pc::add_idle_hook(hook);
    }
};

// What the caller types at a chosen second of the machine's clock, sent from the idle call.
struct TimedCaller {
    static inline pc::ScriptedLine* line = nullptr;
    static inline std::int32_t at = 0;
    static inline std::string keys;
    static void hook()
    {
        if (keys.empty() || static_cast<std::int32_t>(pc::ms_since_midnight() / 1000) < at) return;
        line->inject(keys);
        keys.clear();
    }
    static void type_at(pc::ScriptedLine& l, std::int32_t second, std::string k)
    {
        line = &l;
        at = second;
        keys = std::move(k);
        pc::add_idle_hook(hook);
    }
};

std::int32_t now_s() { return static_cast<std::int32_t>(pc::ms_since_midnight() / 1000); }

bool screen_shows(const std::string& text)
{
    for (int row = 1; row <= 25; ++row)
        if (pc::screen_text(row).find(text) != std::string::npos) return true;
    return false;
}

using KeyWait = CallFixture;
using OutputWait = CallFixture;

TEST_F(KeyWait, KeyboardTimeOutRingsBellsThenLogsOffAtThreeMinutes)
{
    pc::set_clock_step(1000);
    door.config.keyboard_timeout = 3;
    EXPECT_EQ(wait_key(), KEY_CALL_LOST);
    EXPECT_TRUE(door.life.forced_logoff);
    std::string seen = caller_received();
    EXPECT_NE(seen.find("\r\nKeyboard Time Expired!\r\n"), std::string::npos);
    std::vector<std::int32_t> bells;
    for (std::int32_t t : times_of('\a')) bells.push_back(t - START);
    EXPECT_EQ(bells, (std::vector<std::int32_t>{115, 118, 122, 150, 175, 178}));
    EXPECT_EQ(time_of("Keyboard Time Expired!") - START, 180);
}

TEST_F(KeyWait, NoLimitMeansNoBellAndNoTimeOut)
{
    pc::set_clock_step(1000);
    door.sys.set_int16(SYS_MINUTES_ALLOWED, 300);
    // 0 is no limit; so is anything whose seconds no longer fit the 16-bit count.
    for (std::int16_t minutes : {0, 547, 1093}) {
        door.config.keyboard_timeout = minutes;
        TimedKeys::type_at(static_cast<std::int32_t>(pc::ms_since_midnight() / 1000) + 1200, "k");
        EXPECT_EQ(wait_key(), 'k') << minutes;
        EXPECT_FALSE(door.life.forced_logoff);
    }
    caller_received();
    EXPECT_TRUE(times_of('\a').empty());
}

TEST_F(KeyWait, ChatKeepsTheInactivityClockFromRunningOut)
{
    pc::set_clock_step(1000);
    door.config.keyboard_timeout = 1;
    door.sysop.chat_active = true;
    TimedKeys::type_at(START + 300, "k");
    EXPECT_EQ(wait_key(), 'k');
    EXPECT_FALSE(door.life.forced_logoff);
}

TEST_F(KeyWait, ElapsedRestartsAtMidnight)
{
    pc::set_clock_step(1000);
    pc::set_clock(1991, 4, 1, 23, 59, 50);
    door.sys.set_int16(SYS_LOGON_MINUTE, 1439);
    door.config.keyboard_timeout = 1;
    EXPECT_EQ(wait_key(), KEY_CALL_LOST);
    caller_received();
    // Ten seconds before midnight, then a full minute counted from 0.
    EXPECT_EQ(time_of("Keyboard Time Expired!"), 60);
}

TEST_F(KeyWait, TypeAheadComesFirstOneKeyPerCallWithoutTheLine)
{
    door.out.type_ahead = "a\xE3"
                          "b";  // 0xE3 in a macro is a key used up, not a lost call
    line().set_dcd(false);      // polling the line would find the call lost
    door.input.remote_key = true;
    EXPECT_EQ(wait_key(), 'a');
    EXPECT_FALSE(door.input.remote_key);
    EXPECT_EQ(wait_key(), KEY_NONE);
    EXPECT_EQ(wait_key(), 'b');
    EXPECT_FALSE(door.life.forced_logoff);
    EXPECT_TRUE(door.out.type_ahead.empty());
}

TEST_F(KeyWait, CallerKeyIsRemoteAndLocalKeyWinsOverIt)
{
    caller_types("r");
    EXPECT_EQ(wait_key(), 'r');
    EXPECT_TRUE(door.input.remote_key);

    caller_types("r");
    pc::keyboard_push("l");
    EXPECT_EQ(wait_key(), 'l');
    EXPECT_FALSE(door.input.remote_key);
    EXPECT_EQ(wait_key(), 'r');
}

TEST_F(KeyWait, ExtendedLocalKeyRunsItsHandlerAndGivesKeyNone)
{
    door.sys.set_flag(SYS_PAGE_BELL_FLAG, ' ');
    pc::keyboard_push(std::string("\0\x3e", 2));  // F4: the page bell switch
    EXPECT_EQ(wait_key(), KEY_NONE);
    EXPECT_EQ(door.sys.flag(SYS_PAGE_BELL_FLAG), '-');

    pc::keyboard_push("\xE3");
    EXPECT_EQ(wait_key(), KEY_NONE);

    door.out.sysop_keys_enabled = false;
    pc::keyboard_push(std::string("\0\x3e", 2));
    EXPECT_EQ(wait_key(), 0);
    EXPECT_EQ(wait_key(), 0x3e);
}

TEST_F(KeyWait, CallerCtrlKGivesCtrlK)
{
    caller_types("\x0b");
    EXPECT_EQ(wait_key(), 11);
    EXPECT_GE(door.out.line_count, 2000);
}

TEST_F(KeyWait, CarrierLossEndsTheWait)
{
    pc::set_clock_step(100);
    line().set_dcd(false);
    EXPECT_EQ(wait_key(), KEY_CALL_LOST);
    EXPECT_TRUE(door.life.forced_logoff);
}

TEST_F(KeyWait, LocalCallNeverLooksAtTheLine)
{
    pc::set_clock_step(1000);
    door.life.local_call = true;
    line().set_dcd(false);
    caller_types("r");
    TimedKeys::type_at(START + 5, "l");
    EXPECT_EQ(wait_key(), 'l');
    EXPECT_FALSE(door.life.forced_logoff);
    EXPECT_TRUE(com_char_ready());  // the caller's key is still in the ring
}

TEST_F(KeyWait, ForcedLogoffReturnsAtOnce)
{
    door.life.forced_logoff = true;
    caller_types("r");
    EXPECT_EQ(wait_key(), KEY_CALL_LOST);
}

TEST_F(KeyWait, CallTimeUsedUpEndsTheWait)
{
    door.sys.set_int16(SYS_MINUTES_ALLOWED, 0);
    EXPECT_EQ(wait_key(), KEY_CALL_LOST);
    EXPECT_NE(caller_received().find("Time Limit Exceeded!"), std::string::npos);
}

TEST_F(KeyWait, InputFileKeysComeBeforeTheKeyboard)
{
    write_host_file("KEYS.TXT", "o\xE3k");
    assign_text(door.input.input_file, "C:\\KEYS.TXT");
    ASSERT_EQ(text_reset(door.input.input_file), 0);
    door.input.input_file_open = true;

    pc::keyboard_push("l");
    EXPECT_EQ(wait_key(), 'o');
    EXPECT_EQ(wait_key(), KEY_NONE);
    EXPECT_EQ(wait_key(), 'k');
    EXPECT_EQ(wait_key(), 'l');  // the file is at its end: closed, and the keyboard again
    EXPECT_FALSE(door.input.input_file_open);
}

TEST_F(KeyWait, ActivityCodeIsPutBack)
{
    door.sysop.activity_code = '3';
    caller_types("r");
    wait_key();
    EXPECT_EQ(door.sysop.activity_code, '3');
    set_activity_code('7');
    EXPECT_EQ(door.sysop.activity_code, '7');
}

// ---- The carrier watch ----------------------------------------------------------------------

// The caller on COM1 with a caller log (C:\CALLER), the clock in steps of 10 ms (the second's
// grace passes in milliseconds).
class Carrier : public CallFixture {
protected:
    void SetUp() override
    {
        CallFixture::SetUp();
        pc::set_clock_step(10);
        savestr(door.config.caller_log_path, "C:\\CALLER");
    }

    std::string caller_log() const { return read_host_file("CALLER"); }
    // What the caller received so far, without a flush (that gives up on a line with no carrier).
    std::string sent()
    {
        for (int i = 0; i < 3; ++i) pc::int15_idle();
        return line().sent();
    }
    static std::uint32_t now() { return pc::ms_since_midnight(); }
};

std::uint32_t carrier_back_at = 0;
pc::ScriptedLine* modem = nullptr;
void carrier_returns()
{
    if (pc::ms_since_midnight() >= carrier_back_at) modem->set_dcd(true);
}

struct CarrierCase {
    const char* name;
    bool carrier;
    bool comes_back;  // within half a second
    char mode;
    std::int16_t call_phase;
    bool already_off;
    bool local_call;
    bool message;
    bool logged_off;
};

void PrintTo(const CarrierCase& c, std::ostream* os) { *os << c.name; }

class CarrierWatch : public Carrier, public ::testing::WithParamInterface<CarrierCase> {};

TEST_P(CarrierWatch, LossEndsTheCall)
{
    const CarrierCase& c = GetParam();
    door.life.mode_letter = c.mode;
    door.life.call_phase = c.call_phase;
    door.life.forced_logoff = c.already_off;
    door.life.local_call = c.local_call;
    line().set_dcd(c.carrier);
    if (c.comes_back) {
        modem = &line();
        carrier_back_at = now() + 500;
        pc::add_idle_hook(carrier_returns);
    }
    std::uint32_t start = now();
    check_carrier();
    std::uint32_t spent = now() - start;

    EXPECT_EQ(door.life.forced_logoff, c.logged_off);
    EXPECT_FALSE(door.input.carrier_check_running);
    const std::string line = "      Carrier Lost ...";
    EXPECT_EQ(caller_log(), c.message ? fixtures::caller_log_line(line) : "");
    EXPECT_EQ(sent().find("Carrier Lost ...") != std::string::npos, c.message);
    // The second's grace is given only to a call that was still on.
    bool waited = !c.carrier && !c.local_call && !c.already_off && c.call_phase != CALL_PHASE_REPORTED;
    if (waited) EXPECT_GE(spent, 1000u);
    else EXPECT_LT(spent, 1000u);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, CarrierWatch,
    ::testing::Values(CarrierCase{"Present", true, false, '-', 0, false, false, false, false},
                      CarrierCase{"LostInModeDash", false, false, '-', 0, false, false, true, true},
                      CarrierCase{"LostInModeN", false, false, 'N', 0, false, false, true, true},
                      CarrierCase{"LostInModeR", false, false, 'R', 0, false, false, false, true},
                      CarrierCase{"BackWithinHalfASecond", false, true, '-', 0, false, false, false, true},
                      CarrierCase{"AfterTheExitReport", false, false, '-', CALL_PHASE_REPORTED, false, false, false,
                                  true},
                      CarrierCase{"AlreadyLoggedOff", false, false, '-', 0, true, false, false, true},
                      CarrierCase{"LocalCallNeverLooks", false, false, '-', 0, false, true, false, false}),
    [](const ::testing::TestParamInfo<CarrierCase>& info) { return std::string(info.param.name); });

TEST_F(Carrier, CheckFromInsideItselfDoesNothing)
{
    line().set_dcd(false);
    door.input.carrier_check_running = true;  // as from the new line of its own message
    check_carrier();
    EXPECT_FALSE(door.life.forced_logoff);
    EXPECT_TRUE(door.input.carrier_check_running);
    EXPECT_EQ(caller_log(), "");
}

// The BBS's hang-up signal is a lost carrier to the door: the carrier watch ends the call with
// its message and log line, and the door goes on to its orderly end.
TEST_F(Carrier, HostSignalIsALostCarrier)
{
    door.life.mode_letter = '-';
    kill(getpid(), SIGHUP);
    EXPECT_TRUE(com_carrier()) << "the signal is taken at the next delivery point";
    pc::int15_idle();
    EXPECT_FALSE(com_carrier());
    check_carrier();
    EXPECT_TRUE(door.life.forced_logoff);
    const std::string logged = "      Carrier Lost ...";
    EXPECT_EQ(caller_log(), fixtures::caller_log_line(logged));
    EXPECT_TRUE(line().hung_up_by_host());
}

// ---- Output that waits for the line --------------------------------------------------------

// A caller who keeps the line up but takes nothing: output waits while the call's limits run,
// and a line that takes nothing for as long as the keyboard limit ends the call as the keyboard
// time-out does. Output after the call then gives that line up at once.
TEST_F(OutputWait, LineThatTakesNothingEndsTheCallAtTheKeyboardLimit)
{
    pc::set_clock_step(100);
    door.sys.set_flag(SYS_DISPLAY_FLAG, '-');
    door.config.keyboard_timeout = 2;
    line().set_accept_limit(0);
    std::int32_t start = now_s();
    for (int i = 0; i < 40 && !door.life.forced_logoff; ++i) out_line(std::string(200, '.'));
    EXPECT_TRUE(door.life.forced_logoff);
    EXPECT_GE(now_s() - start, 120);
    EXPECT_LE(now_s() - start, 122);
    EXPECT_TRUE(screen_shows("Keyboard Time Expired!"));

    std::int32_t after = now_s();
    for (int i = 0; i < 40; ++i) out_line(std::string(200, '.'));
    com_flush();
    EXPECT_LE(now_s() - after, 1);
}

// The caller's Ctrl-S holds output for as long as the caller likes within the call's limits:
// nothing queued is lost, and the key that resumes is not taken as input. Held past the
// keyboard limit it ends the call, and the pause stays the caller's.
TEST_F(OutputWait, CallersCtrlSHoldsOutputWithinTheCallsLimits)
{
    pc::set_clock_step(1000);
    door.config.keyboard_timeout = 3;
    for (bool resumed : {true, false}) {
        SCOPED_TRACE(resumed ? "resumed after 100 s" : "never resumed");
        caller_types("\x13");
        out_line("queued while paused");
        ASSERT_TRUE(door.serial.xoff_paused);
        std::int32_t start = now_s();
        if (resumed) TimedCaller::type_at(line(), start + 100, "Y");
        com_flush();  // as a key wait does before it waits
        if (resumed) {
            EXPECT_FALSE(door.life.forced_logoff);
            EXPECT_GE(now_s() - start, 100);
            EXPECT_EQ(take_caller_received(), "queued while paused\r\n");
            EXPECT_FALSE(door.serial.xoff_paused);
            EXPECT_FALSE(com_char_ready()) << "the key that resumed is not delivered";
        } else {
            EXPECT_TRUE(door.life.forced_logoff);
            EXPECT_GE(now_s() - start, 180);
            EXPECT_LE(now_s() - start, 182);
            EXPECT_TRUE(door.serial.xoff_paused);
        }
    }
}

// While output waits, the call's time limit and the sysop's keys act as in a key wait.
TEST_F(OutputWait, TimeLimitAndSysopKeysActWhileOutputWaits)
{
    struct Case {
        const char* name;
        std::int16_t minutes_allowed;
        std::string sysop_keys;
        bool logged_off;
        std::int32_t ends_by;
    };
    const Case cases[] = {
        {"the call's time runs out", 1, "", true, 61},
        {"the sysop's Ctrl-K cancels the output", 60, "\x0b", false, 6},
        {"the sysop disconnects", 60, std::string("\0\x42", 2), true, 61},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        reset_door_state();
        TearDown();
        SetUp();
        pc::set_clock_step(1000);
        door.sys.set_int16(SYS_MINUTES_ALLOWED, c.minutes_allowed);
        caller_types("\x13");
        out_line("held");
        std::int32_t start = now_s();
        if (!c.sysop_keys.empty()) TimedKeys::type_at(start + 5, c.sysop_keys);
        com_flush();
        EXPECT_EQ(door.life.forced_logoff, c.logged_off);
        EXPECT_LE(now_s() - start, c.ends_by);
        EXPECT_EQ(door.serial.tx.count, 0);
    }
}

}  // namespace
