// Display files with their graphics, language and security-level variants; translation tables.
#pragma once

#include <cstdint>

#include "kit/util/bounded_string.h"

void display_file(const BoundedString<50>& name, std::uint8_t mode);
void show_file(const BoundedString<50>& name);
void show_help(const BoundedString<50>& name);
void translate_command(const BoundedString<50>& table);
void display_request(const BoundedString<50>& file_name);
