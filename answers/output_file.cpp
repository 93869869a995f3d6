// output_file: the named file, its links followed, written in place or replaced whole.
#include "answers/output_file.h"

#include <errno.h>
#include <fcntl.h>
#include <limits.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>

#include "launcher/host_file.h"

namespace answers {

std::string write_output_file(const std::string& path, const std::string& bytes)
{
    struct stat info {};
    if (stat(path.c_str(), &info) != 0) return launcher::replace_file(path, bytes);
    if (!S_ISREG(info.st_mode)) {
        // A FIFO or a device takes the bytes as they come; it cannot be replaced.
        int fd = open(path.c_str(), O_WRONLY | O_CLOEXEC | O_NOCTTY);
        if (fd < 0) return std::strerror(errno);
        bool ok = launcher::write_all(fd, bytes);
        std::string why = ok ? "" : std::strerror(errno);
        if (close(fd) != 0 && ok) why = std::strerror(errno);
        return why;
    }
    char real[PATH_MAX];
    return launcher::replace_file(realpath(path.c_str(), real) ? std::string(real) : path, bytes);
}

}  // namespace answers
