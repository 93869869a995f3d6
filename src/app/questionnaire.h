// The questionnaire: configuration, the script runner and its response templates.
#pragma once

#include <cstdint>

#include "kit/util/bounded_string.h"

void read_questionnaire_config();
void run_questionnaire(const BoundedString<64>& script_path, const BoundedString<64>& answers_path);
void run_script();
bool check_response(const BoundedString<128>& answer, const BoundedString<128>& response_template);
void show_input_guide(std::int16_t indent, std::uint8_t width);
