// Copying and moving files; whether the caller may receive a named file.
#pragma once

#include <cstdint>

#include "kit/util/bounded_string.h"

void copy_file(const BoundedString<65>& source, const BoundedString<65>& destination);
std::int16_t move_file(const BoundedString<65>& source, const BoundedString<65>& destination);
bool check_password(const BoundedString<128>& name, std::int16_t level, const BoundedString<65>& password,
                    const BoundedString<128>& refusal);
bool check_file_request(const BoundedString<128>& file_name, const BoundedString<50>& list_path);
