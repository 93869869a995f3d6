// The sysop chat: both sides type into one stream, the sysop in green and the caller in white,
// with a simple word wrap. Only the sysop's Esc ends it.
#include "kit/sysop/chat.h"

#include "kit/bbs/caller_log.h"
#include "kit/console/local_screen.h"
#include "kit/display/display_file.h"
#include "kit/door_state.h"
#include "kit/dos/text_file.h"
#include "kit/input/key_wait.h"
#include "kit/output/output_core.h"
#include "kit/util/control_chars.h"

void sysop_chat()
{
    if (door.sysop.chat_active) return;
    door.sysop.chat_active = true;
    door.sys.set_text(SYS_DISPLAY_FLAG, SYS_SWITCH_ON);  // the chat always shows on the local screen

    out_newline();
    out_newline();
    text_write(std_output, "Press (ESC) to exit chat mode.  ");
    display_and_log("Sysop CHAT active at @SYSTIME@", true);
    show_file("DURCHAT");

    std::uint8_t key = '?';
    std::uint8_t previous = '?';
    do {
        door.out.line_count = LINE_COUNT_PAGE_START;  // no More prompts while chatting
        set_activity_code('7');
        previous = key;
        key = wait_key();
        out_expand(door.input.remote_key ? "$WHITE$" : "$GREEN$");
        std::uint8_t column = cursor_column();
        switch (key) {
        case LF:
        case CTRL_Z:
        case ESC:
        case KEY_NONE:
        case KEY_CALL_LOST: break;
        case ' ':
            if (column > 78) out_newline();
            else out_space();
            break;
        case BS:
        case DEL:
            if (column > 1) out_text("\b \b");
            break;
        case CR: out_newline(); break;
        default:
            if ((previous == ' ' && column > 68) || column > 78) out_newline();
            out_char(static_cast<char>(key));
            break;
        }
    } while (!(key == ESC && !door.input.remote_key) && key != KEY_CALL_LOST);

    out_newline();
    display_and_log("Sysop CHAT ended at @SYSTIME@", true);
    out_newline();
    door.sysop.chat_active = false;
}
