// Questions to the caller and the page pause; owner of the meaning of line_count.
#pragma once

#include <cstdint>

#include "kit/util/bounded_string.h"

void show_prompt(const BoundedString<80>& question, const BoundedString<80>& hint);
void read_answer(std::int16_t erase);
void prompt_input(const BoundedString<80>& question, const BoundedString<80>& hint);
void prompt_answer(const BoundedString<80>& question, const BoundedString<80>& hint);
void prompt_optional(const BoundedString<80>& question);
void prompt_yes_no(const BoundedString<80>& question, std::int16_t default_answer);
void press_enter();
void pause_if_needed();
bool more_prompt();
void force_more();
