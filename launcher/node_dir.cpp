// node_dir: the node's own system directory and its three files.
#include "node_dir.h"

#include <errno.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <utility>
#include <vector>

#include "drop_text.h"
#include "host_file.h"

namespace launcher {

namespace {

// A write of at most a page at the start of a file is never cut by a kill: the kernel looks
// for a fatal signal only between the pages of a write.
constexpr std::size_t IN_PLACE_MAX = 4096;

enum class NodeFileState {
    AS_WANTED,  // it holds the bytes (it did, or it was rewritten in place)
    MISSING,    // not there: to be made
    UNREAD,     // not opened for writing (no write permission, a link, not a file): to be replaced
    REPLACE,    // to be replaced whole
};

// The node's file brought to `bytes` where it lies, when that is safe and cheap. The node is
// held and its door not yet started, so nobody reads the file meanwhile, and a kill leaves it
// whole: one write from its start, of at most a page, that covers every byte it had. On a
// journalling file system a rename over a file with data, or a cut to nothing, makes the
// system flush the new data at once (ext4 does, to save a program that never syncs from a
// file left empty by a power cut): a tenth of a millisecond and more, while this write costs
// microseconds. Only a regular file of one link and some bytes is written so: a link to
// another file, or an empty file whose block is still to be found, is replaced instead.
NodeFileState update_node_file(int dir_fd, const char* name, const std::string& bytes, bool backdated)
{
    int fd = openat(dir_fd, name, O_RDWR | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) return errno == ENOENT ? NodeFileState::MISSING : NodeFileState::UNREAD;
    struct stat info {};
    NodeFileState state = NodeFileState::REPLACE;
    auto size = static_cast<off_t>(bytes.size());
    if (fstat(fd, &info) == 0 && S_ISREG(info.st_mode)) {
        std::string now(bytes.size(), '\0');
        if (info.st_size == size && pread(fd, now.data(), now.size(), 0) == size && now == bytes) {
            state = NodeFileState::AS_WANTED;
        } else if (info.st_nlink == 1 && info.st_size > 0 && info.st_size <= size && bytes.size() <= IN_PLACE_MAX &&
                   pwrite(fd, bytes.data(), bytes.size(), 0) == size) {
            state = !backdated || backdate(fd) ? NodeFileState::AS_WANTED : NodeFileState::REPLACE;
        }
    }
    close(fd);
    return state;
}

}  // namespace

std::string node_pcboard_dat(std::string_view board_wide, int node, const std::string& users_dos_path)
{
    std::vector<std::pair<int, std::string>> lines = {{DAT_LINE_COM_PORT, "COM1"},
                                                      {DAT_LINE_NODE, std::to_string(node)}};
    if (!users_dos_path.empty()) lines.emplace_back(DAT_LINE_USERS, users_dos_path);
    return with_lines(board_wide, lines);
}

std::string write_node_files(const NodeFiles& files, int dir_fd)
{
    struct File {
        const char* name;
        const std::string* bytes;
    } all[] = {{NODE_PCBOARD_SYS, &files.pcboard_sys},
               {NODE_PCBOARD_DAT, &files.pcboard_dat},
               {NODE_USERS, &files.user_record}};
    for (const File& f : all) {
        if (f.bytes == &files.user_record && files.user_record.empty()) continue;
        bool backdated = f.bytes == &files.user_record;
        NodeFileState state = update_node_file(dir_fd, f.name, *f.bytes, backdated);
        if (state == NodeFileState::AS_WANTED) continue;
        // A file as it is already (the node's PCBOARD.DAT, call after call) is not written
        // again: a read costs a fraction of a write, and the door starts that much sooner.
        std::string now;
        if (state == NodeFileState::UNREAD && read_small_file_at(dir_fd, f.name, f.bytes->size(), now).empty() &&
            now == *f.bytes)
            continue;
        ReplaceOptions options;
        options.backdated = backdated;
        std::string error = replace_file_at(dir_fd, f.name, *f.bytes, options);
        if (!error.empty()) return join_path(files.dir, f.name) + ": " + error;
    }
    return {};
}

}  // namespace launcher
