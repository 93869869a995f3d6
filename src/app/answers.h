#pragma once

// Appends the completed questionnaire to the answers file. First shows and logs
// "Questionnaire Information Saved ...", then writes 62 asterisks, the line
// "From: <name>, <date> (<time>)" and, for each question line of the script, "Q: <line>" and
// "A: <answer>" (empty beyond the stored answers), releasing each stored answer. A script or
// answers file that cannot be opened writes nothing, silently; a write error is a runtime
// error.
void write_answers();
