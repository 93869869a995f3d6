#pragma once

// Appends the completed questionnaire to the answers file as one record, whole or not at all:
// 62 asterisks, the line "From: <name>, <date> (<time>)" and, for each question line of the
// script, "Q: <line>" and "A: <answer>" (empty beyond the stored answers), releasing each
// stored answer; then shows and logs "Questionnaire Information Saved ...". A script or answers
// file that cannot be opened writes nothing and claims nothing; a write error (a full disk
// included) is a runtime error, with no part of the record left in the file.
void write_answers();
