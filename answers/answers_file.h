// answers_file: the answers file as it stands between two nodes' appends. The file is only
// ever opened for reading.
//
// A node appends a record while it holds a lock on the whole file (an fcntl lock, see the
// virtual PC's files). The reader takes a shared lock for as long as it looks up the file's
// size, so the size it reads up to falls between two records, and releases it at once: a
// node that wants to append waits for microseconds, never for the reading. Bytes appended
// after that are left for the next reading; the bytes up to the size stay as they are (a
// file is only ever appended to, and one renamed over it leaves this one open), so the file
// can be read more than once.
#pragma once

#include <cstddef>
#include <mutex>
#include <string>

#include "answers/answers_reader.h"
#include "answers/chunked_reader.h"

namespace answers {

// How long the reader waits for a node's append to end before it reads without the lock.
constexpr int LOCK_WAIT_MS = 3000;
// The name that reads standard input.
constexpr const char* STANDARD_INPUT = "-";

class AnswersFile {
public:
    AnswersFile() = default;
    ~AnswersFile();
    AnswersFile(const AnswersFile&) = delete;
    AnswersFile& operator=(const AnswersFile&) = delete;

    // Opens the file and fixes its size; standard input ("-") is read whole at once. Answers
    // "" or what went wrong (the system's reason, "no such file", "not a regular file").
    std::string open(const std::string& path);
    bool missing() const { return missing_; }
    // "" or one line: the file is read, but perhaps not at a moment between two appends.
    const std::string& warning() const { return warning_; }
    // Whether `path` names this very file (by any of its names): what is written there would
    // take the answers file's place. False for standard input.
    bool is(const std::string& path) const;
    std::size_t size() const { return size_; }

    // The bytes from `offset` up to the size, a piece at a time. A file that gets shorter
    // meanwhile ends early and says so in warning().
    ByteSource bytes_from(std::size_t offset);
    // The bytes up to the size at any offset, for several threads at once; the same ends.
    PieceSource pieces();
    // Up to `length` bytes at `offset`.
    std::string bytes_at(std::size_t offset, std::size_t length);
    // A read that failed (the system's reason), or "".
    const std::string& read_error() const { return read_error_; }

private:
    // Thread-safe: pread, and the lock only when a warning or an error is kept.
    std::size_t read_at(char* into, std::size_t size, std::size_t offset);

    int fd_ = -1;
    bool in_memory_ = false;  // standard input, read whole into memory_
    std::string memory_;
    std::size_t size_ = 0;
    bool missing_ = false;
    std::string warning_;
    std::string read_error_;
    std::mutex said_;  // guards warning_ and read_error_ while threads read
};

}  // namespace answers
