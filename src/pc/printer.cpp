// printer: interrupt 17h over host files and devices.
//
// Each port's file is opened on its first character and kept open. Every character is
// written at once: a printer that fails must answer time-out for that very character,
// which a buffer would hide.
#include "pc/printer.h"

#include <errno.h>
#include <fcntl.h>
#include <unistd.h>

#include <array>
#include <string>

#include "pc/env.h"

namespace pc {

namespace {

constexpr int PRINTERS = 3;
constexpr std::uint8_t STATUS_READY = PRINTER_NOT_BUSY | PRINTER_SELECTED;
constexpr std::uint8_t STATUS_FAILED = PRINTER_TIMEOUT | PRINTER_IO_ERROR;

std::array<int, PRINTERS> printer_fd{-1, -1, -1};

std::string printer_setting(int printer) { return getenv("PC_LPT" + std::to_string(printer + 1)); }

int printer_file(int printer)
{
    int& fd = printer_fd[static_cast<std::size_t>(printer)];
    if (fd >= 0) return fd;
    std::string path = printer_setting(printer);
    if (path.empty()) return -1;
    // Non-blocking: a device that cannot take the character answers at once, as a
    // printer off line times out, instead of hanging the door.
    fd = open(path.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC | O_NOCTTY | O_NONBLOCK, 0666);
    return fd;
}

}  // namespace

std::uint8_t int17_print(int printer, std::uint8_t ch)
{
    if (printer < 0 || printer >= PRINTERS) return STATUS_FAILED;
    int fd = printer_file(printer);
    if (fd < 0) return STATUS_FAILED;
    ssize_t n;
    do n = write(fd, &ch, 1);
    while (n < 0 && errno == EINTR);
    return n == 1 ? STATUS_READY : STATUS_FAILED;
}

std::uint8_t int17_status(int printer)
{
    if (printer < 0 || printer >= PRINTERS) return STATUS_FAILED;
    return printer_file(printer) >= 0 ? STATUS_READY : STATUS_FAILED;
}

void reset_printers()
{
    for (int& fd : printer_fd) {
        if (fd >= 0) close(fd);
        fd = -1;
    }
}

}  // namespace pc
