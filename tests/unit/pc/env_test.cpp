// The DOS environment, the command line, and booting from the settings.
#include <gtest/gtest.h>

#include <cstdlib>

#include "pc/boot.h"
#include "pc/env.h"

namespace {

TEST(Env, CommandLineIsSplitAtBlanksAsDosPassesIt)
{
    pc::boot_for_test({"QUIZ.CNF", "C:\\PCB", "LOCAL"});
    EXPECT_EQ(pc::param_count(), 3);
    EXPECT_EQ(pc::param_str(1), "QUIZ.CNF");
    EXPECT_EQ(pc::param_str(2), "C:\\PCB");
    EXPECT_EQ(pc::param_str(3), "LOCAL");
    EXPECT_EQ(pc::param_str(4), "");
    EXPECT_EQ(pc::param_str(-1), "");
    // Parameter 0 is the program's name. It is there even with an empty command line, and
    // param_count leaves it out.
    EXPECT_FALSE(pc::param_str(0).empty());

    // Three host arguments become four parameters: the first splits in two, the empty one
    // vanishes, and the last loses its outer blanks and splits at the tab.
    pc::boot_for_test({"two words", "", "  spaced\tout  "});
    EXPECT_EQ(pc::param_count(), 4);
    EXPECT_EQ(pc::param_str(2), "words");
    EXPECT_EQ(pc::param_str(3), "spaced");
    EXPECT_EQ(pc::param_str(4), "out");

    pc::boot_for_test({});
    EXPECT_EQ(pc::param_count(), 0);
}

TEST(Env, BootTakesTheHostCommandLineAndEnvironment)
{
    ::setenv("PC_ENV_TEST", "from host", 1);
    char program[] = "/usr/bin/quizzel";
    char a1[] = "cfg";
    char a2[] = "c:\\pcb";
    char* argv[] = {program, a1, a2, nullptr};
    // The count of 3 includes the program name, so two parameters remain.
    pc::boot(3, argv);
    EXPECT_EQ(pc::param_str(0), "/usr/bin/quizzel");
    EXPECT_EQ(pc::param_count(), 2);
    EXPECT_EQ(pc::getenv("PC_ENV_TEST"), "from host");
    // A copy: the DOS environment is the program's own.
    ::setenv("PC_ENV_TEST", "changed", 1);
    EXPECT_EQ(pc::getenv("PC_ENV_TEST"), "from host");
    ::unsetenv("PC_ENV_TEST");
}

TEST(Env, TestBootSeesOnlyItsOwnVariables)
{
    ::setenv("PC_ENV_LEAK", "x", 1);
    // The host variable is set before this boot, so a boot that copied the host environment would
    // show it below.
    pc::boot_for_test({}, {{"COMSPEC", "C:\\COMMAND.COM"}, {"RETRY_COUNT", "3"}});
    EXPECT_EQ(pc::getenv("COMSPEC"), "C:\\COMMAND.COM");
    EXPECT_EQ(pc::getenv("RETRY_COUNT"), "3");
    EXPECT_EQ(pc::getenv("retry_count"), "");  // names compare exactly
    EXPECT_EQ(pc::getenv("PC_ENV_LEAK"), "");
    EXPECT_EQ(pc::getenv("PATH"), "");
    ::unsetenv("PC_ENV_LEAK");

    pc::setenv("PROMPT", "$P$G");
    pc::setenv("RETRY_COUNT", "");
    EXPECT_EQ(pc::getenv("PROMPT"), "$P$G");
    EXPECT_EQ(pc::getenv("RETRY_COUNT"), "");
    // Setting RETRY_COUNT to an empty text removed it. getenv answers "" for an empty and for an
    // absent variable alike, so the whole list is compared to tell them apart.
    EXPECT_EQ(pc::environment(), (std::vector<std::string>{"COMSPEC=C:\\COMMAND.COM", "PROMPT=$P$G"}));
}

}  // namespace
