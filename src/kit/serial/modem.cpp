// The modem at the end of a call: hanging the line up, and taking the modem off-hook when
// asked. It talks to the modem through the driver and to the sysop on the local screen; the
// call itself has ended before the shutdown gets here. The machine is told while the door
// talks to the modem: on a line that has none (a pty, a socket) nobody waits for its pauses.
#include "kit/serial/modem.h"

#include <cstring>

#include "kit/door_state.h"
#include "kit/dos/text_file.h"
#include "kit/serial/com_driver.h"
#include "kit/util/dates.h"
#include "pc/uart.h"

namespace {

constexpr std::int32_t HANG_UP_PAUSE_MS = 500;
constexpr std::int32_t HANG_UP_SPEED_CHANGE_PAUSE_MS = 5000;
constexpr std::int32_t DTR_LOW_MS = 500;
constexpr std::int32_t DTR_RAISE_SETTLE_MS = 200;
constexpr std::int32_t REPLY_WAIT_SECONDS = 5;
constexpr int OFFHOOK_MAX_ATTEMPTS = 6;

// The link ran at another speed than the port (an error-correcting modem between them):
// the modem may still hold buffered text, so it gets longer before DTR drops.
bool speeds_differ() { return door.sys.text(SYS_CONNECT_SPEED) != door.sys.text(SYS_PORT_SPEED); }

void local_write(std::string_view text) { text_write(std_output, text); }

// From the start of a talk with the modem to its end.
class ModemDialogue {
public:
    ModemDialogue() { pc::serial_modem_dialogue(true); }
    ~ModemDialogue() { pc::serial_modem_dialogue(false); }
    ModemDialogue(const ModemDialogue&) = delete;
    ModemDialogue& operator=(const ModemDialogue&) = delete;
};

}  // namespace

void hang_up()
{
    ModemDialogue dialogue;
    com_flush();
    std::int32_t pause = HANG_UP_PAUSE_MS;
    if (!door.life.local_call && speeds_differ()) pause = HANG_UP_SPEED_CHANGE_PAUSE_MS;
    delay_ms(pause);
    com_lower_dtr();
    delay_ms(DTR_LOW_MS);
}

void modem_off_hook()
{
    if (door.serial.com_port == 0 || door.life.local_call) return;
    ModemDialogue dialogue;
    local_write("Going Off-Hook ...");
    int attempts = 0;
    com_raise_dtr();
    BoundedString<255>& reply = door.input.input_line;
    for (;;) {
        ++attempts;
        if (com_char_ready()) read_modem_reply();
        if (com_carrier()) {
            com_lower_dtr();
            delay_ms(DTR_LOW_MS);
            com_raise_dtr();
            delay_ms(DTR_RAISE_SETTLE_MS);
        }
        com_send("\r");
        // Let whatever the modem still has to say run out.
        do read_modem_reply();
        while (!(reply == "?"));
        com_send(heap_str(door.config.offhook_command) + "\r");
        // Skip the modem's echo of the command.
        do read_modem_reply();
        while (reply.front() == 'A');
        local_write(reply + " ");
        if (reply == "OK" || reply.front() == '?' || attempts >= OFFHOOK_MAX_ATTEMPTS) break;
    }
    text_writeln(std_output);
}

void read_modem_reply()
{
    BoundedString<255>& work = door.input.work_line;
    BoundedString<255>& reply = door.input.input_line;
    com_flush_modem();
    std::int32_t start = seconds_now();
    work.clear();
    reply.clear();
    while (reply.empty()) {
        std::int32_t now = seconds_now();
        if (now > start + REPLY_WAIT_SECONDS || now < start) {
            reply = "?";
        } else if (com_char_ready()) {
            std::uint8_t c = com_read_char();
            if (c >= 32 && c <= 126) {
                work.append(static_cast<char>(c));
            } else if (c == '\n' && work.length() > 1) {
                reply = work;
                work.clear();
            }
        } else {
            // Nothing from the modem yet: sleep rather than spin through the 5 seconds.
            give_up_slice();
        }
    }
}
