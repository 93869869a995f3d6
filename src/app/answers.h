#pragma once

// Appends the completed questionnaire to the answers file.
void write_answers();
