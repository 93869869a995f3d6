// State of the sysop console: the status line, the chat and the node status reader.
#pragma once

#include <cstdint>

struct SysopState {                    // sysop_keys.cpp, status_line.cpp, chat.cpp, node_status.cpp
    std::uint8_t status_page = 0;      // the page drawn last: 0 call, 1 keys, 2 areas, 3 record
    std::int16_t areas_base = 0;       // the first conference on the areas page
    char activity_code = '0';          // shown on page 0; '7' once the sysop has chatted
    bool chat_active = false;          // time and inactivity limits are held off meanwhile
    bool chat_check_armed = true;      // false once a chat request has been shown (for the run)
    std::int32_t last_chat_check = 0;  // seconds since midnight of the latest look
    bool record_eof = false;           // the latest record_open failed or record_read found no record
};
