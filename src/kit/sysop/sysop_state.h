#pragma once

#include <cstdint>

struct SysopState {  // sysop_keys.cpp, status_line.cpp, chat.cpp, node_status.cpp
    std::uint8_t status_page = 0;
    std::int16_t areas_base = 0;
    char activity_code = '0';
    bool chat_active = false;
    bool chat_check_armed = true;
    std::int32_t last_chat_check = 0;
    bool record_eof = false;
};
