// file_lock: write locks between launchers on the files they share (the log of calls, the
// board's USERS file). They are OFD locks: held by the open file, not the process, so a
// launcher killed while it holds one leaves none behind, and they work on NFS as on a local
// disk. Every wait for one is bounded: a peer that holds a lock too long costs a call its
// lock, never its time.
#pragma once

namespace launcher {

// Takes the write lock on `length` bytes of fd from `start` (0: to the end and beyond),
// waiting for it at most wait_ms. Answers whether it was had; it goes with the descriptor's
// close.
bool lock_range(int fd, long long start, long long length, int wait_ms);

}  // namespace launcher
