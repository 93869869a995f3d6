// file_lock: an OFD write lock, tried until it is had or the wait is over.
#include "file_lock.h"

#include <errno.h>
#include <fcntl.h>
#include <unistd.h>

namespace launcher {

namespace {

constexpr int POLL_MS = 10;

}  // namespace

bool lock_range(int fd, long long start, long long length, int wait_ms)
{
    struct flock lock {};
    lock.l_type = F_WRLCK;
    lock.l_whence = SEEK_SET;
    lock.l_start = static_cast<off_t>(start);
    lock.l_len = static_cast<off_t>(length);
    for (int waited = 0;; waited += POLL_MS) {
        if (fcntl(fd, F_OFD_SETLK, &lock) == 0) return true;
        if ((errno != EAGAIN && errno != EACCES && errno != EINTR) || waited >= wait_ms) return false;
        usleep(POLL_MS * 1000);
    }
}

}  // namespace launcher
