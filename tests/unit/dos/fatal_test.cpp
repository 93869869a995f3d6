// The fatal path: its order and texts, "$door.err", exit code 99, run-time errors from escaped
// exceptions, faults and the kit itself; the 15-second pause; the input-error counter.
#include <gtest/gtest.h>

#include <sys/mman.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <regex>
#include <stdexcept>
#include <string>

#include "fixtures/door_test.h"
#include "fixtures/full_disk.h"
#include "kit/console/ansi.h"
#include "kit/console/local_screen.h"
#include "kit/door_state.h"
#include "kit/dos/fatal.h"
#include "kit/dos/text_file.h"
#include "kit/input/prompts.h"
#include "kit/lifecycle/startup.h"
#include "kit/serial/com_driver.h"
#include "kit/util/heap_string.h"
#include "kit/util/reporting.h"
#include "pc/boot.h"
#include "pc/clock.h"
#include "pc/idle.h"
#include "pc/keyboard.h"
#include "pc/line.h"
#include "pc/process.h"
#include "pc/uart.h"

namespace {

// Drive C: of the test that runs, for the output hooks and exit procedures below.
std::filesystem::path dir;

// The local screen goes to a host file, so that what a dying child showed can be read after it
// ended. The first write after "$door.err" appears is marked, to show where the log came.
bool log_seen = false;
std::int16_t capture(TextFile& f)
{
    std::ofstream out(dir / "screen", std::ios::binary | std::ios::app);
    if (!log_seen && std::filesystem::exists(dir / "$door.err")) {
        log_seen = true;
        out << "[log]";
    }
    out.write(reinterpret_cast<const char*>(text_buffer(f)), f.buf_pos);
    f.buf_pos = 0;
    return 0;
}

using fixtures::caller_log_line;

const char* const HEADER = "04-01-91 09:05 (3) JOHN SMITH in Quizzel 3.40 of 04-01-91";
const char* const DELAY = "(15 second delay) Press (Enter): \a\a";

class Fatal : public fixtures::DoorTest {
protected:
    Fatal() : DoorTest("fatal") {}

    void SetUp() override
    {
        dir = drive.dir();
        boot();
        install_kit_hooks();
        local_init();
        ansi_install(std_output);
        std_output.inout_func = capture;
        std_output.flush_func = capture;
        pc::set_clock(1991, 4, 1, 9, 5, 0);
        pc::set_clock_step(100);  // the 15-second pause runs at once

        door.sys.set_flag(SYS_DISPLAY_FLAG, '-');
        door.sys.set_flag(SYS_ALARM_FLAG, '-');
        door.life.door_name = "Quizzel";
        door.life.kit_version = "3.40 of 04-01-91";
        door.sys.user_name = "JOHN SMITH";
        savestr(door.config.node_id, "3");
        savestr(door.config.caller_log_path, "C:\\CALLER");
    }
    void TearDown() override
    {
        free_str(door.config.node_id);
        free_str(door.config.caller_log_path);
    }
    std::string screen() { return read_host_file("screen"); }
    // A remote caller on COM1 over the scripted line, through the BIOS services or the UART driver.
    pc::ScriptedLine& remote_caller(bool uart) { return call_on_com(1, !uart); }
    std::string error_log() { return read_host_file("$door.err"); }
    std::string caller_log() { return read_host_file("CALLER"); }
};

TEST_F(Fatal, OpenErrorInALocalCall)
{
    door.life.local_call = true;
    door.dos.dos_file_name = "C:\\PCB\\PCBOARD.DAT";
    EXPECT_EXIT(fatal_open_error(108), ::testing::ExitedWithCode(99), "");

    const std::string message = "Error: [108] Can't open: C:\\PCB\\PCBOARD.DAT";
    EXPECT_EQ(error_log(), std::string(HEADER) + "\r\n " + message + "\r\n");
    EXPECT_EQ(caller_log(), caller_log_line("      " + message));
    EXPECT_EQ(screen(), "\a\a\r\n[log]\r\n" + std::string(HEADER) + "\r\n" + message + "\r\n\r\n" + DELAY);
}

// The caller on COM1 over the scripted line; what reaches the wire goes to a host file too.
void record_caller(pc::ScriptedLine&, std::string_view chunk)
{
    std::ofstream(dir / "caller", std::ios::binary | std::ios::app) << chunk;
}

TEST_F(Fatal, RemoteCallerIsToldToo)
{
    remote_caller(false).set_responder(record_caller);
    door.sys.ansi_graphics = true;
    EXPECT_EXIT(fatal_error("Something broke"), ::testing::ExitedWithCode(99), "");

    EXPECT_EQ(error_log(), std::string(HEADER) + "\r\n Error: Something broke\r\n");
    EXPECT_EQ(screen(), "\a\a\r\n[log]\r\n" + std::string(HEADER) + "\r\n\x1b[0;1;37mError: Something broke\r\n\r\n" +
                            "Fatal Error!  Returning to system...\r\n" + DELAY);
    // The caller is told, and nothing of the console's own lines reaches the wire.
    EXPECT_EQ(read_host_file("caller"),
              "\r\n\x1b[0;1;37mError: Something broke\r\nFatal Error!  Returning to system...\r\n");
}

TEST_F(Fatal, ErrorLogIsAppendedInTurnAndMayBeMissing)
{
    write_host_file("$door.err", "earlier\r\n line\r\n\x1a");
    door.macro.param6_word = 0x312D;
    EXPECT_EXIT(fatal_exit("U=$6W$"), ::testing::ExitedWithCode(99), "");
    EXPECT_EQ(error_log(), "earlier\r\n line\r\n" + std::string(HEADER) + "\r\n U=12,589\r\n");

    // A log that cannot be written is skipped; the rest still happens.
    std::filesystem::remove(host_path("$door.err"));
    std::filesystem::create_directory(host_path("$door.err"));
    std::filesystem::remove(host_path("screen"));
    EXPECT_EXIT(fatal_exit("second"), ::testing::ExitedWithCode(99), "");
    EXPECT_NE(screen().find("second\r\n"), std::string::npos);
    EXPECT_EQ(caller_log(), caller_log_line("      U=12,589") + caller_log_line("      second"));

    // On a full disk the entry is skipped whole: both lines or neither.
    std::filesystem::remove(host_path("$door.err"));
    write_host_file("$door.err", "earlier\r\n");
    fixtures::fill_disk_of(host_path("$door.err"), 40);
    EXPECT_EXIT(fatal_exit("third"), ::testing::ExitedWithCode(99), "");
    EXPECT_EQ(error_log(), "earlier\r\n");
}

TEST_F(Fatal, HeaderBeforeTheBoardIsKnownKeepsItsTokens)
{
    free_str(door.config.node_id);
    door.sys.user_name = "";
    door.life.door_name = "Zandor";
    EXPECT_EXIT(fatal_exit("early"), ::testing::ExitedWithCode(99), "");
    EXPECT_EQ(error_log(), "04-01-91 09:05 ($NODE$)  in Zandor 3.40 of 04-01-91\r\n early\r\n");
}

void throw_range_error() { throw std::out_of_range("index"); }
void let_exception_escape() noexcept { throw_range_error(); }

// A real fault at an instruction of this program, and no undefined behaviour for the sanitizers
// to catch first: a store to a page that allows none.
void write_to_protected_page()
{
    void* page = mmap(nullptr, 4096, PROT_READ, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    ASSERT_NE(page, MAP_FAILED);
    *static_cast<volatile int*>(page) = 1;
}

TEST_F(Fatal, EscapedExceptionIsARuntimeError)
{
    install_error_hooks();
    EXPECT_EXIT(let_exception_escape(), ::testing::ExitedWithCode(99), "");
    EXPECT_EQ(error_log(), std::string(HEADER) + "\r\n Runtime error: 201 PC=0000:0000\r\n");
    EXPECT_EQ(caller_log(), caller_log_line("      Runtime error: 201 PC=0000:0000"));
}

TEST_F(Fatal, FaultIsARuntimeError)
{
    install_error_hooks();
    EXPECT_EXIT(write_to_protected_page(), ::testing::ExitedWithCode(99), "");
    std::string log = error_log();
    std::string start = std::string(HEADER) + "\r\n Runtime error: 216 PC=";
    ASSERT_EQ(log.substr(0, start.size()), start);
    EXPECT_TRUE(std::regex_match(log.substr(start.size()), std::regex("[0-9A-F]{4}:[0-9A-F]{4}\r\n"))) << log;
    EXPECT_NE(screen().find(DELAY), std::string::npos);
}

TEST_F(Fatal, KitRuntimeErrorsReachTheFatalPathWithOrWithoutHooks)
{
    EXPECT_EXIT(runtime_error(203), ::testing::ExitedWithCode(99), "");
    EXPECT_EQ(error_log(), std::string(HEADER) + "\r\n Runtime error: 203 PC=0000:0000\r\n");

    std::filesystem::remove(host_path("$door.err"));
    install_error_hooks();
    EXPECT_EXIT(runtime_error(106), ::testing::ExitedWithCode(99), "");
    EXPECT_EQ(error_log(), std::string(HEADER) + "\r\n Runtime error: 106 PC=0000:0000\r\n");
}

TEST_F(Fatal, NormalEndPassesTheExitHandler)
{
    install_error_hooks();
    EXPECT_EXIT(std::exit(0), ::testing::ExitedWithCode(0), "");
    EXPECT_FALSE(host_file_exists("$door.err"));
}

// ---- The pause ------------------------------------------------------------------------------

int idle_calls = 0;
void key_after_a_while()
{
    if (++idle_calls == 40) pc::keyboard_push("\r");
}

TEST_F(Fatal, DelayPromptWaitsFifteenSeconds)
{
    std::uint32_t start = pc::ms_since_midnight();
    delay_prompt();
    std::uint32_t waited = pc::ms_since_midnight() - start;
    EXPECT_GE(waited, 14800u);
    EXPECT_LE(waited, 15000u);
    EXPECT_EQ(screen(), DELAY);
}

// When a child's run ended, on the machine's clock: written by its last exit procedure.
void note_end() { std::ofstream(dir / "end") << pc::ms_since_midnight(); }

// The way out, from the error to the exit, never takes more than the 15 seconds of its pause:
// neither the time slices of the pause nor the output still going to the caller add to it.
TEST_F(Fatal, WholeWayOutEndsWithinFifteenSeconds)
{
    for (bool caller_line_stuck : {false, true}) {
        SCOPED_TRACE(caller_line_stuck ? "a caller whose line takes nothing" : "a local call");
        if (caller_line_stuck) {
            remote_caller(true).set_cts(false);
            com_send(std::string(255, '.'));
        } else {
            door.life.local_call = true;
        }
        pc::add_exit_proc(note_end);
        std::uint32_t start = pc::ms_since_midnight();
        EXPECT_EXIT(fatal_error("Something broke"), ::testing::ExitedWithCode(99), "");
        std::uint32_t took = static_cast<std::uint32_t>(std::stoul(read_host_file("end"))) - start;
        EXPECT_GE(took, 14800u);
        EXPECT_LE(took, 15000u);
        EXPECT_NE(screen().find(DELAY), std::string::npos);
    }
}

TEST_F(Fatal, DelayPromptEndsOnALocalKey)
{
    pc::keyboard_push("x");
    std::uint32_t start = pc::ms_since_midnight();
    delay_prompt();
    EXPECT_EQ(pc::ms_since_midnight(), start);
    EXPECT_TRUE(local_key_waiting());  // left for whoever reads next

    local_read_key();
    pc::add_idle_hook(key_after_a_while);
    start = pc::ms_since_midnight();
    delay_prompt();
    std::uint32_t waited = pc::ms_since_midnight() - start;
    EXPECT_GT(waited, 0u);
    EXPECT_LT(waited, 5000u);
    EXPECT_TRUE(local_key_waiting());
}

// ---- Input errors ---------------------------------------------------------------------------

TEST_F(Fatal, CountInputError)
{
    count_input_error(3);
    count_input_error(3);
    count_input_error(0);  // a good answer starts the count again
    count_input_error(3);
    count_input_error(3);
    EXPECT_FALSE(door.life.forced_logoff);
    EXPECT_FALSE(host_file_exists("CALLER"));

    count_input_error(3);
    EXPECT_TRUE(door.life.forced_logoff);
    EXPECT_EQ(door.input.input_error_count, 3);
    EXPECT_EQ(caller_log(), caller_log_line("      Excessive Input Errors!"));
    EXPECT_EQ(screen(), "\r\nExcessive Input Errors!\r\n");

    // Reaching the limit does not reset the count: the next error logs again.
    count_input_error(3);
    EXPECT_EQ(door.input.input_error_count, 4);
    EXPECT_EQ(caller_log(),
              caller_log_line("      Excessive Input Errors!") + caller_log_line("      Excessive Input Errors!"));
}

}  // namespace
