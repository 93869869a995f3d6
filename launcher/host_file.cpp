// host_file: small files, names without regard to case, DOS paths of the board.
#include "host_file.h"

#include <dirent.h>
#include <errno.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstring>
#include <vector>

namespace launcher {

namespace {

std::string reason() { return std::strerror(errno); }

bool same_without_case(const std::string& a, const char* b)
{
    std::size_t n = std::strlen(b);
    if (a.size() != n) return false;
    for (std::size_t i = 0; i < n; ++i)
        if (std::toupper(static_cast<unsigned char>(a[i])) != std::toupper(static_cast<unsigned char>(b[i]))) return false;
    return true;
}

bool write_all(int fd, const std::string& bytes)
{
    std::size_t done = 0;
    while (done < bytes.size()) {
        ssize_t n = write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        done += static_cast<std::size_t>(n);
    }
    return true;
}

}  // namespace

std::string read_small_file(const std::string& path, std::size_t max_bytes, std::string& bytes, bool* missing)
{
    bool whole = false;
    std::string why = read_file_start(path, max_bytes, bytes, whole, missing);
    if (why.empty() && !whole) return "larger than " + std::to_string(max_bytes) + " bytes";
    return why;
}

std::string read_file_start(const std::string& path, std::size_t max_bytes, std::string& bytes, bool& whole, bool* missing)
{
    bytes.clear();
    whole = false;
    if (missing) *missing = false;
    // Not blocking: the open of a FIFO with no writer would wait for one.
    int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) {
        if (missing) *missing = errno == ENOENT;
        return errno == ENOENT ? "no such file" : reason();
    }
    struct stat info {};
    if (fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        close(fd);
        return "not a regular file";
    }
    char buffer[8192];
    // One byte past the limit tells a file of exactly max_bytes from a larger one.
    while (bytes.size() <= max_bytes) {
        std::size_t want = std::min(sizeof buffer, max_bytes + 1 - bytes.size());
        ssize_t n = read(fd, buffer, want);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            std::string why = reason();
            close(fd);
            return why;
        }
        if (n == 0) {
            whole = true;
            break;
        }
        bytes.append(buffer, static_cast<std::size_t>(n));
    }
    if (bytes.size() > max_bytes) bytes.resize(max_bytes);
    close(fd);
    return {};
}

std::string replace_file(const std::string& path, const std::string& bytes)
{
    std::string temp = path + ".quizzel-new";
    mode_t mode = 0644;
    struct stat info {};
    if (stat(path.c_str(), &info) == 0) mode = info.st_mode & 07777;
    int fd = open(temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, mode);
    if (fd < 0) return reason();
    bool ok = write_all(fd, bytes) && fchmod(fd, mode) == 0;
    std::string why = ok ? "" : reason();
    if (close(fd) != 0 && ok) {
        ok = false;
        why = reason();
    }
    if (ok && rename(temp.c_str(), path.c_str()) != 0) {
        ok = false;
        why = reason();
    }
    if (!ok) unlink(temp.c_str());
    return why;
}

std::string make_directories(const std::string& path)
{
    std::string so_far;
    std::size_t at = 0;
    while (at <= path.size()) {
        std::size_t slash = path.find('/', at);
        if (slash == std::string::npos) slash = path.size();
        so_far = path.substr(0, slash);
        at = slash + 1;
        if (so_far.empty()) continue;
        if (mkdir(so_far.c_str(), 0775) != 0 && errno != EEXIST) return reason();
    }
    return is_directory(path) ? "" : "not a directory";
}

bool is_directory(const std::string& path)
{
    struct stat info {};
    return stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

bool is_executable_file(const std::string& path)
{
    struct stat info {};
    return stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode) && access(path.c_str(), X_OK) == 0;
}

std::string find_name(const std::string& dir, const std::string& name)
{
    struct stat info {};
    if (lstat(join_path(dir, name).c_str(), &info) == 0) return name;
    DIR* d = opendir(dir.c_str());
    if (!d) return {};
    std::string found;
    while (dirent* e = readdir(d)) {
        if (same_without_case(name, e->d_name)) {
            found = e->d_name;
            break;
        }
    }
    closedir(d);
    return found;
}

std::string join_path(const std::string& dir, const std::string& name)
{
    if (!name.empty() && name.front() == '/') return name;
    if (dir.empty()) return name;
    return dir.back() == '/' ? dir + name : dir + "/" + name;
}

std::string absolute_path(const std::string& path)
{
    if (!path.empty() && path.front() == '/') return path;
    char buffer[4096];
    if (!getcwd(buffer, sizeof buffer)) return path;
    return path.empty() || path == "." ? std::string(buffer) : join_path(buffer, path);
}

std::string directory_of(const std::string& path)
{
    std::size_t slash = path.rfind('/');
    if (slash == std::string::npos) return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

std::string name_of(const std::string& path)
{
    std::size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

long long modified_ns(const std::string& path)
{
    struct stat info {};
    if (stat(path.c_str(), &info) != 0) return -1;
    return static_cast<long long>(info.st_mtim.tv_sec) * 1'000'000'000LL + info.st_mtim.tv_nsec;
}

std::string host_path_of(const Drives& drives, const std::string& dos_path)
{
    if (dos_path.size() < 2 || dos_path[1] != ':') return {};
    auto drive = drives.find(static_cast<char>(std::toupper(static_cast<unsigned char>(dos_path[0]))));
    if (drive == drives.end()) return {};
    std::string host = drive->second;
    std::size_t at = 2;
    while (at < dos_path.size()) {
        std::size_t end = dos_path.find_first_of("\\/", at);
        if (end == std::string::npos) end = dos_path.size();
        std::string part = dos_path.substr(at, end - at);
        at = end + 1;
        if (part.empty() || part == ".") continue;
        if (part == "..") return {};  // the door keeps a path on its drive; so does the launcher
        std::string found = find_name(host, part);
        host = join_path(host, found.empty() ? part : found);
    }
    return host;
}

}  // namespace launcher
