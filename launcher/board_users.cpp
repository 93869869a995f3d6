// board_users: one record looked up, and made in place under the makers' lock.
#include "board_users.h"

#include <errno.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>

#include "drop_text.h"
#include "file_lock.h"
#include "user_record.h"

namespace launcher {

namespace {

constexpr std::size_t NAME_SIZE = 25;
constexpr mode_t USERS_MODE = 0644;
// The makers' lock: one byte beyond any record a user number can have, so that it never
// stands in the way of a door reading or writing its record.
constexpr off_t MAKERS_LOCK = static_cast<off_t>(MAX_USER_NUMBER) * USER_RECORD_SIZE;
constexpr int LOCK_WAIT_MS = 5000;  // another node makes a record in a fraction of this

std::string reason() { return std::strerror(errno); }

// A record that no caller has had yet: a blank name (blanks, or the zeros of a hole).
bool blank(const std::string& record)
{
    for (std::size_t i = 0; i < NAME_SIZE && i < record.size(); ++i)
        if (record[i] != ' ' && record[i] != '\0') return false;
    return true;
}

// The caller's name as a record keeps it, for comparing: its field's width, blanks and case
// aside.
std::string record_name(std::string_view name) { return upper(trim(name.substr(0, std::min(name.size(), NAME_SIZE)))); }

// Reads record `index`; "" (and no error) when the file is shorter.
std::string read_at(int fd, long index, std::string& record)
{
    record.assign(USER_RECORD_SIZE, '\0');
    ssize_t n = pread(fd, record.data(), USER_RECORD_SIZE, static_cast<off_t>(index) * USER_RECORD_SIZE);
    if (n < 0) return reason();
    if (static_cast<std::size_t>(n) < USER_RECORD_SIZE) record.clear();
    return {};
}

bool write_all_at(int fd, const std::string& bytes, off_t at)
{
    std::size_t done = 0;
    while (done < bytes.size()) {
        ssize_t n = pwrite(fd, bytes.data() + done, bytes.size() - done, at + static_cast<off_t>(done));
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        done += static_cast<std::size_t>(n);
    }
    return true;
}

// With the lock held: the record (and the blank ones before it past the file's end), in one
// write from the first byte that changes, then to the disk.
std::string put_record(int fd, const BoardRecord& r)
{
    std::string now;
    std::string why = read_at(fd, r.index, now);
    if (!why.empty()) return why;
    // Another node made it meanwhile; or, when the look-up found another caller's, made it
    // anew for this one already.
    if (!now.empty() && !blank(now) && (r.replaced.empty() || record_name(now) == record_name(r.made))) return {};
    struct stat info {};
    if (fstat(fd, &info) != 0) return reason();
    long records = static_cast<long>(info.st_size / static_cast<off_t>(USER_RECORD_SIZE));
    long first = std::min(records, r.index);
    std::string bytes;
    for (long i = first; i < r.index; ++i) bytes += make_user_record(Caller{});
    bytes += r.made;
    if (!write_all_at(fd, bytes, static_cast<off_t>(first) * USER_RECORD_SIZE) || fdatasync(fd) != 0) {
        why = reason();
        // A file left longer than it was would hold blank records and part of this one.
        if (ftruncate(fd, info.st_size) != 0) why += " (and it could not be cut back)";
        return why;
    }
    return {};
}

}  // namespace

std::string look_up_board_record(const std::string& path, long index, const Caller& caller, BoardRecord& record,
                                 int& level, bool any_name)
{
    record = BoardRecord{path, index, "", ""};
    std::string found;
    int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0 && errno != ENOENT) return path + ": " + reason();
    if (fd >= 0) {
        std::string why = read_at(fd, index, found);
        close(fd);
        if (!why.empty()) return path + ": " + why;
    }
    std::string made = make_user_record(caller);
    bool missing = found.empty() || blank(found);
    if (missing || (!any_name && record_name(found) != record_name(made))) {
        if (!missing) record.replaced = trim(found.substr(0, NAME_SIZE));
        record.made = made;
        found = made;
    }
    level = user_record_level(found);
    return {};
}

std::string make_board_record(const BoardRecord& record)
{
    if (record.made.empty()) return {};
    int fd = open(record.path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, USERS_MODE);
    if (fd < 0) return record.path + ": " + reason();
    std::string why = lock_range(fd, MAKERS_LOCK, 1, LOCK_WAIT_MS) ? put_record(fd, record)
                                                                   : "another node's launcher held it for more than " +
                                                                         std::to_string(LOCK_WAIT_MS / 1000) + " s";
    close(fd);
    return why.empty() ? why : record.path + ": " + why;
}

}  // namespace launcher
