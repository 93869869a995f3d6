// answers_file: the answers file's bytes as they stand between two nodes' appends. The file is
// only ever opened for reading.
//
// A node appends a record while it holds a lock on the whole file (an fcntl lock, see the
// virtual PC's files). The reader takes a shared lock for as long as it looks up the file's
// size, so the size it reads up to falls between two records, and releases it at once: a
// node that wants to append waits for microseconds, never for the reading.
#pragma once

#include <string>

namespace answers {

// How long the reader waits for a node's append to end before it reads without the lock.
constexpr int LOCK_WAIT_MS = 3000;
// The name that reads standard input.
constexpr const char* STANDARD_INPUT = "-";

struct FileRead {
    std::string bytes;
    bool missing = false;   // the file is not there
    std::string warning;    // "" or one line: read, but not at a moment between two appends
};

// Reads the whole file (standard input for "-"). Answers "" or what went wrong (the system's
// reason, "not a regular file").
std::string read_answers_file(const std::string& path, FileRead& read);

}  // namespace answers
