// PC_COMn settings taken apart: the host line, then options after commas; and what is wrong
// with a setting, in one line.
#include <gtest/gtest.h>

#include <string>

#include "pc/line.h"
#include "pc/line_setting.h"

namespace {

// Checks how a setting's text becomes a host line plus options, and what is said when it cannot.
// The first two tests call the parser alone, where an empty return means success; the last goes
// through open_host_line, which must refuse what the parser refuses and otherwise stack the option
// layers on the line.
TEST(LineSetting, HostLineAndOptions)
{
    struct Case {
        const char* text;
        const char* host;
        // -1 unless the host line is of the fd:N form.
        int fd;
        bool utf8_in, utf8_out, telnet;
    } cases[] = {
        {"stdio", "stdio", -1, false, false, false},
        {"stdio,utf8", "stdio", -1, true, false, false},
        {"stdio,utf8out", "stdio", -1, false, true, false},
        {"fd:5,telnet", "fd:5", 5, false, false, true},
        {"fd:5,telnet,utf8,utf8out", "fd:5", 5, true, true, true},
        {"fd:5,utf8out,telnet,utf8,telnet", "fd:5", 5, true, true, true},  // any order, repeats harmless
        {" stdio , UTF8 ", "stdio", -1, true, false, false},
        {"/dev/ttyS0,utf8", "/dev/ttyS0", -1, true, false, false},
        {"none", "none", -1, false, false, false},
    };
    for (const Case& c : cases) {
        // Fresh for each case, so that no flag carries over.
        pc::LineSetting s;
        EXPECT_EQ(pc::parse_line_setting(c.text, s), "") << c.text;
        // The host text stays whole, "fd:5" included, though its number is also in fd.
        EXPECT_EQ(s.host, c.host) << c.text;
        EXPECT_EQ(s.fd, c.fd) << c.text;
        EXPECT_EQ(s.utf8_in, c.utf8_in) << c.text;
        EXPECT_EQ(s.utf8_out, c.utf8_out) << c.text;
        EXPECT_EQ(s.telnet, c.telnet) << c.text;
    }
}

TEST(LineSetting, WhatIsWrongInOneLine)
{
    // In the last case the line break is shown as a question mark, which keeps the message on one
    // line.
    struct Case {
        const char* text;
        const char* error;
    } cases[] = {
        {"", "no line named"},
        {",utf8", "no line named"},
        {"stdio,utf9", "unknown option utf9"},
        {"stdio,", "an empty option after a comma"},
        {"stdio,utf8,,telnet", "an empty option after a comma"},
        {"fd:x,telnet", "not a descriptor number"},
        {"fd:5,tel\nnet", "unknown option tel?net"},
    };
    for (const Case& c : cases) {
        pc::LineSetting s;
        EXPECT_EQ(pc::parse_line_setting(c.text, s), c.error) << c.text;
    }
}

TEST(LineSetting, OpeningRefusesABadOption)
{
    std::string error;
    // "none" opens by itself, so the refusal comes from the option.
    EXPECT_EQ(pc::open_host_line("none,utf9", error), nullptr);
    EXPECT_EQ(error, "unknown option utf9");
    std::unique_ptr<pc::Line> line = pc::open_host_line("none,telnet,utf8", error);
    ASSERT_NE(line, nullptr) << error;
    EXPECT_EQ(line->modem_status(), pc::LINE_CTS | pc::LINE_DSR);  // the layers pass the lines through
}

}  // namespace
