// host_file: the few file services the launcher needs on the host: whole small files read
// and replaced, names looked up without regard to case (as the door looks them up), and DOS
// paths of the board turned into host paths.
#pragma once

#include <map>
#include <string>

namespace launcher {

// Reads a whole file of at most max_bytes. Answers "" or what went wrong ("no such file",
// "larger than 65536 bytes", the system's reason); `missing` tells a file that is not there.
std::string read_small_file(const std::string& path, std::size_t max_bytes, std::string& bytes, bool* missing = nullptr);
// Reads at most max_bytes from the start of a regular file; `whole` tells whether that was all
// of it. Never waits on a FIFO or a device: a file that is not regular is refused at once.
// Answers "" or what went wrong, as read_small_file does.
std::string read_file_start(const std::string& path, std::size_t max_bytes, std::string& bytes, bool& whole,
                            bool* missing = nullptr);
// Writes a file whole: a new file beside it, renamed over it, so that a reader never finds
// half of it. An existing file keeps its permissions. Answers "" or the system's reason.
std::string replace_file(const std::string& path, const std::string& bytes);
// Makes a directory and its parents. Answers "" or the system's reason.
std::string make_directories(const std::string& path);

bool is_directory(const std::string& path);
bool is_executable_file(const std::string& path);
// The entry of `dir` spelled `name` without regard to case (an exact match first); "" when none.
std::string find_name(const std::string& dir, const std::string& name);
// `dir` + "/" + `name`, or `name` when it is already absolute.
std::string join_path(const std::string& dir, const std::string& name);
// The path made absolute against the working directory.
std::string absolute_path(const std::string& path);
// The directory part of a path ("." when it has none) and the name part.
std::string directory_of(const std::string& path);
std::string name_of(const std::string& path);
// The modification time in nanoseconds; -1 when the file is not there.
long long modified_ns(const std::string& path);

// DOS drives: the host directory of each letter ('C' -> the board).
using Drives = std::map<char, std::string>;
// The host path of a DOS path ("C:\PCB\USERS"): each component found as the door finds it,
// without regard to case. "" when the drive is not one of `drives` or the path has none.
std::string host_path_of(const Drives& drives, const std::string& dos_path);

}  // namespace launcher
