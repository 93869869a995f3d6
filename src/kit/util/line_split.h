// READBAS's line rules on bytes in memory, with no file and no door state, so that a program
// that reads a BBS file beside the door (the launcher's set-up check) takes its lines exactly
// as the door's reader does:
//
//   - a line ends at a LF, which is taken; a CR is dropped wherever it stands (a lone CR
//     ends nothing);
//   - a Ctrl-Z ends the line and is taken; a line that ends at it before holding anything is
//     the end-of-file line (the single character 26);
//   - a line longer than its room ends there, and the rest comes with the next line;
//   - a read that starts at the end of the bytes or at a Ctrl-Z gives the end-of-file line,
//     and so does every read after it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "kit/util/bounded_string.h"

// What one step over a run of bytes did.
struct LineStep {
    std::size_t taken = 0;  // bytes used from the run
    bool ended = false;     // the line is complete: at a LF, at a Ctrl-Z, or full
    bool at_mark = false;   // ... and it was a Ctrl-Z that ended it
};

// Takes bytes [0, size) into line, which may hold characters from the run before, until the
// line ends or the run is used up; line holds at most room characters in all.
LineStep split_line_step(const std::uint8_t* bytes, std::size_t size, std::size_t room, BoundedString<255>& line);

// The lines of a whole file as READBAS's read_line(256) gives them one read after another
// (255 characters at most each), up to `count` of them. They end before the end-of-file line:
// every read after the last of them gives that line.
std::vector<std::string> readbas_lines(std::string_view file, std::size_t count);
