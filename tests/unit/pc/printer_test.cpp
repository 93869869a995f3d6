// Interrupt 17h: characters to the host file of a port, time-out without one.
#include <gtest/gtest.h>

#include <unistd.h>

#include "fixtures/host_files.h"
#include "pc/boot.h"
#include "pc/printer.h"

namespace {

using fixtures::read_host_file;

TEST(Printer, PrintsToTheHostFileOfItsPort)
{
    fixtures::TempDrive drive("pc-printer");
    std::string dir = drive.dir();
    fixtures::write_host_file(dir + "/lpt1.txt", "earlier ");
    pc::boot_for_test({}, {{"PC_LPT1", dir + "/lpt1.txt"}, {"PC_LPT3", dir + "/lpt3.txt"}});

    for (char c : std::string("Hi\r\n")) {
        std::uint8_t status = pc::int17_print(0, static_cast<std::uint8_t>(c));
        EXPECT_FALSE(status & pc::PRINTER_TIMEOUT);
        EXPECT_TRUE(status & pc::PRINTER_SELECTED);
    }
    EXPECT_FALSE(pc::int17_print(2, 'x') & pc::PRINTER_TIMEOUT);  // created when missing
    pc::reset_printers();
    EXPECT_EQ(read_host_file(dir + "/lpt1.txt"), "earlier Hi\r\n");  // appended, at once
    EXPECT_EQ(read_host_file(dir + "/lpt3.txt"), "x");
}

TEST(Printer, TimesOutWithoutAPrinterOrWhenTheWriteFails)
{
    pc::boot_for_test({}, {{"PC_LPT1", "/dev/full"}, {"PC_LPT2", "/nonexistent/dir/lpt2"}});
    EXPECT_TRUE(pc::int17_print(0, 'A') & pc::PRINTER_TIMEOUT);  // the device refuses it
    EXPECT_TRUE(pc::int17_print(1, 'A') & pc::PRINTER_TIMEOUT);  // cannot be opened
    EXPECT_TRUE(pc::int17_print(2, 'A') & pc::PRINTER_TIMEOUT);  // no PC_LPT3
    EXPECT_TRUE(pc::int17_print(3, 'A') & pc::PRINTER_TIMEOUT);  // no such port
    EXPECT_TRUE(pc::int17_status(2) & pc::PRINTER_TIMEOUT);
    EXPECT_FALSE(pc::int17_status(0) & pc::PRINTER_TIMEOUT);
}

}  // namespace
