// The questionnaire: configuration, the script runner and its response templates.
#pragma once

#include <cstdint>

#include "kit/util/bounded_string.h"

void read_questionnaire_config();
// Reads the configuration file's four lines into the questionnaire's fields: the I/O result of
// the first step that failed (the file is closed then too), or 0. read_questionnaire_config
// reads config_file so and turns a failure into a runtime error.
std::int16_t load_questionnaire_config(const BoundedString<64>& name);
void run_questionnaire(const BoundedString<64>& script_path, const BoundedString<64>& answers_path);
void run_script();
bool check_response(const BoundedString<128>& answer, const BoundedString<128>& response_template);
void show_input_guide(std::int16_t indent, std::uint8_t width);
