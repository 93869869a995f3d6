// The caller's 400-byte USERS record.
#pragma once

#include <cstdint>

void read_user_record(std::uint8_t* buffer, std::int16_t n);
void write_user_record(const std::uint8_t* buffer, std::int16_t n);
void load_user();
void save_user();
bool expert_mode();
std::uint8_t page_length();  // USERS offset 110
