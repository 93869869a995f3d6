// The call's time limit, the scheduled event, the disconnect warnings and time credits.
#pragma once

#include <cstdint>

std::int16_t minutes_used();
std::int16_t time_left();
std::int16_t event_minutes();
bool check_event(std::int16_t mode);
void check_time_exceeded();
void show_time_left(bool with_used);
void add_time_credit(std::int32_t seconds);
void check_disconnect_warning();
void warn_disconnect(std::int16_t minutes);
