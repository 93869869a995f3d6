// node_dir: the system directory the door runs on for one node, made fresh for each call:
//
//   PCBOARD.SYS ... the BBS's own, or one written from its DOOR32.SYS or DOOR.SYS
//   PCBOARD.DAT ... the board's one copy with this node's number (line 91) and COM1 as the
//                   port (line 52); with the caller's record kept here, line 29 names it
//   USERS ......... the caller's record alone, when the board keeps no USERS file for the
//                   BBS's callers
//
// The door sees the directory as drive N: and takes it as its system directory, so
// whatever it writes back (PCBOARD.SYS, the USERS record) stays here; the hand-back
// (hand_back.h) takes what the BBS wants from it.
#pragma once

#include <string>
#include <string_view>

namespace launcher {

constexpr const char* NODE_PCBOARD_SYS = "PCBOARD.SYS";
constexpr const char* NODE_PCBOARD_DAT = "PCBOARD.DAT";
constexpr const char* NODE_USERS = "USERS";
constexpr const char* NODE_USERS_DOS_PATH = "N:\\USERS";
constexpr const char* NODE_SYSTEM_DIR = "N:\\";

// PCBOARD.DAT lines the launcher fills in.
constexpr int DAT_LINE_USERS = 29;
constexpr int DAT_LINE_COM_PORT = 52;
constexpr int DAT_LINE_NODE = 91;

struct NodeFiles {
    std::string dir;          // the node's host directory
    std::string pcboard_sys;  // its PCBOARD.SYS
    std::string pcboard_dat;  // its PCBOARD.DAT
    std::string user_record;  // its USERS file; "" when the board's is used
};

// The board's PCBOARD.DAT with this node's lines: node number, COM1, and (when not empty)
// the path of the node's USERS file. Every other byte as it was.
std::string node_pcboard_dat(std::string_view board_wide, int node, const std::string& users_dos_path);
// Writes the files into the node's directory, open as `dir_fd` (node_lock.h), each whole or
// not at all. The USERS record is backdated (host_file.h), so that the door's write of it,
// however soon, shows. Answers "" or "path: what went wrong".
std::string write_node_files(const NodeFiles& files, int dir_fd);

}  // namespace launcher
