// Display files with their graphics, language and security-level variants; translation tables.
#pragma once

#include <cstdint>

#include "kit/util/bounded_string.h"

// How display_file shows a file (its mode argument).
enum DisplayMode : std::uint8_t {
    DISPLAY_SHOW = 1,    // paced by more_prompt
    DISPLAY_LOGOFF = 2,  // the logoff display: not paced, a leading ';' shown as a blank
    DISPLAY_HELP = 4,    // a help file: sections ":TOPIC", "~" asks for a topic, "~~" pauses
};

// Shows the first variant that exists of name: with ANSI graphics name + "G" + language, then
// name + "G"; then name + language, then name; each tried first with the base name's first
// three characters replaced by the caller's level ("010S" for NEWS at level 10) when the base
// name is long enough and its third character is above '9'. A missing file, or output
// already stopped, shows nothing. Lines are paced by more_prompt (but for the logoff
// display), @X codes converted, macros expanded until a "$NOMACS$" line (each such line
// switches; the logoff display expands each line).
// Afterwards the status line is redrawn and a line_count of 2000 or more becomes 1. No DOS
// memory for the buffer: shows and logs "Can't allocate DISPLAY_FILE buffer!".
void display_file(const BoundedString<50>& name, std::uint8_t mode);
void show_file(const BoundedString<50>& name);  // display_file, DISPLAY_SHOW
void show_help(const BoundedString<50>& name);  // display_file, DISPLAY_HELP; input_line: the topic
// Takes the first word of input_line into work_line and looks it up in table (table +
// language when that exists): the first line "level word replacement" with level at most
// security_level replaces it. A replacement "DISP-<file> ..." shows the file through
// display_request (and press_enter when that stopped output). The word, replaced or not, goes
// back in front of input_line; a match is traced to the file-out copy. A missing table
// changes nothing. Reading a table makes ';' the line reader's comment_char for good.
void translate_command(const BoundedString<50>& table);
// Shows the file when it exists and the file-security list allows it; otherwise shows and
// logs "Rejected DISP request: <file>".
void display_request(const BoundedString<50>& file_name);
