// node_dir: the node's own system directory and its three files.
#include "node_dir.h"

#include <utility>
#include <vector>

#include "drop_text.h"
#include "host_file.h"

namespace launcher {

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
    } all[] = {{NODE_PCBOARD_SYS, &files.pcboard_sys}, {NODE_PCBOARD_DAT, &files.pcboard_dat}, {NODE_USERS, &files.user_record}};
    for (const File& f : all) {
        if (f.bytes == &files.user_record && files.user_record.empty()) continue;
        // A file as it is already (the node's PCBOARD.DAT, call after call) is not written
        // again: a read costs a fraction of a write, and the door starts that much sooner.
        std::string now;
        if (read_small_file_at(dir_fd, f.name, f.bytes->size(), now).empty() && now == *f.bytes) continue;
        ReplaceOptions options;
        options.backdated = f.bytes == &files.user_record;
        std::string error = replace_file_at(dir_fd, f.name, *f.bytes, options);
        if (!error.empty()) return join_path(files.dir, f.name) + ": " + error;
    }
    return {};
}

}  // namespace launcher
