// node_lock: one call per node at a time. For the whole call the launcher holds its node: an
// open-file-description lock (F_OFD_SETLK) on NODE_LOCK_FILE in the node's directory, which
// the door inherits and which ends with the last of the two processes, so a crash or a kill
// leaves nothing held, and a door whose launcher was killed keeps the node until it is gone. The file says
// which call holds it (the caller, since when, the launcher's pid): a second call for the
// node is refused at once with one line that names both, before it has changed anything.
//
// The node's directory is taken only as a directory of the launcher's own user, never
// through a symbolic link; it stays open while the call lasts, and the node's files are
// written in it by its descriptor, so a directory swapped meanwhile cannot redirect them.
#pragma once

#include <string>

namespace launcher {

constexpr const char* NODE_LOCK_FILE = "quizzel-door.lock";

// The node held: its directory and its lock, both let go when it is destroyed.
class NodeHold {
public:
    NodeHold() = default;
    NodeHold(const NodeHold&) = delete;
    NodeHold& operator=(const NodeHold&) = delete;
    ~NodeHold();

    int dir_fd() const { return dir_fd_; }
    bool held() const { return lock_fd_ >= 0; }
    int lock_fd() const { return lock_fd_; }

private:
    friend std::string hold_node(const std::string&, int, NodeHold&, bool&);
    friend void settle_node(const NodeHold&, const std::string&);
    int dir_fd_ = -1;
    int lock_fd_ = -1;
};

// Takes node `node`, whose directory is `dir` (made, with its parents, when missing), for a
// call: all that decides whether the call may run. Answers "" or the one line that refuses
// the call: `in_use` is set when another call holds the node, else the directory is a link,
// not a directory, not the launcher's user's, or cannot be made or opened.
std::string hold_node(const std::string& dir, int node, NodeHold& hold, bool& in_use);
// The rest of taking the node, which no call waits for (quizzel-door does it once the door is
// started): writes into the lock file that the call of `caller` holds it, for a refused call to
// name, and removes the temporaries an earlier, killed launcher left in the directory. (A launch
// refused in the moment before finds the line of the node's previous call.)
void settle_node(const NodeHold& hold, const std::string& caller);

}  // namespace launcher
