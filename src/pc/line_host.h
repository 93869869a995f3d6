// line_host: the host backends behind open_host_line (line.cpp). Internal to pc.
#pragma once

#include <memory>
#include <string>

#include "pc/line.h"

namespace pc {

// A device path: a serial tty, a pty slave, a FIFO.
std::unique_ptr<Line> open_device_line(const std::string& path, std::string& error);
// An inherited descriptor: a socket, a tty or a pipe.
std::unique_ptr<Line> open_fd_line(int fd, std::string& error);
// Standard input and output.
std::unique_ptr<Line> open_stdio_line(std::string& error);

}  // namespace pc
