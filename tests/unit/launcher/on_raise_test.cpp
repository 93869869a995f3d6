// on_raise: the setting's words, the caller's facts put into them as whole arguments, and a
// run that ends in time whatever the command does.
#include <gtest/gtest.h>

#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <vector>

#include "fixtures/host_files.h"
#include "launcher/on_raise.h"

namespace {

using Words = std::vector<std::string>;

const launcher::RaiseFacts FACTS{42, "JO \"X\" $(rm -rf /); SMITH", 10, 20, 3};

TEST(OnRaise, WordsAndFields)
{
    Words words;
    ASSERT_EQ(launcher::parse_on_raise("  oputil.js user group {name} \"+new members\"  \"a \\\"b\\\" c\\\\\" ", words),
              "");
    EXPECT_EQ(words, (Words{"oputil.js", "user", "group", "{name}", "+new members", "a \"b\" c\\"}));

    ASSERT_EQ(launcher::parse_on_raise("tool -u{number} --name={name} {old}:{new} n{node} {nam}e", words),
              "unknown {nam}"
              " (the fields are {number}, {name}, {old}, {new} and {node})");
    ASSERT_EQ(launcher::parse_on_raise("tool -u{number} --name={name} {old}:{new} n{node} {", words), "");
    EXPECT_EQ(launcher::on_raise_arguments(words, FACTS),
              (Words{"tool", "-u42", "--name=JO \"X\" $(rm -rf /); SMITH", "10:20", "n3", "{"}));
}

// A shell's command string is shell code: the caller's name put into it would run as such
// ("JO; rm -rf ~"). The name goes to a shell as an argument after the string, or in its
// environment; the numbers may stand anywhere.
TEST(OnRaise, TheNameIsNeverPartOfAShellsCommandString)
{
    const std::string refused = "{name} in the command string of a shell's -c runs the caller's name as shell code: "
                                "put \"$QUIZZEL_USER_NAME\" there (it is in the command's environment), or {name} "
                                "as an argument after the string";
    struct Case {
        std::string setting, error;
    };
    const Case cases[] = {
        {"/bin/sh -c \"oputil user group {name} +users\"", refused},
        {"bash -ec \"echo x{name}x\"", refused},
        {"/usr/bin/env LANG=C dash -c \"echo {name}\"", refused},
        {"/bin/sh -c \"oputil user group \\\"$1\\\" +users\" sh {name}", ""},
        {"/bin/sh -c \"oputil user {number} +users --level {new}\"", ""},
        {"/opt/enigma/oputil.js user group {name} -c +users", ""},
        {"env \"\" {name}", ""},
    };
    for (const Case& c : cases) {
        Words words;
        EXPECT_EQ(launcher::parse_on_raise(c.setting, words), c.error) << c.setting;
    }
}

// The command's last line of output comes back in its outcome: here it shows what it got.
TEST(OnRaise, ItsArgumentsAndEnvironmentAsGiven)
{
    Words words;
    ASSERT_EQ(launcher::parse_on_raise("/bin/sh -c \"printf '%s|' \\\"$@\\\" \\\"$QUIZZEL_USER_NAME\\\" "
                                       "$QUIZZEL_USER_NUMBER $QUIZZEL_LEVEL_BEFORE $QUIZZEL_LEVEL $QUIZZEL_NODE; "
                                       "read x || exit 5\" sh {name} {new}",
                                       words),
              "");
    EXPECT_EQ(launcher::run_on_raise(words, FACTS, 10),
              "on_raise failed (exit 5): JO \"X\" $(rm -rf /); SMITH|20|JO \"X\" $(rm -rf /); SMITH|42|10|20|3|")
        << "no standard input to read";
}

TEST(OnRaise, EveryEndHasItsOutcome)
{
    struct Case {
        std::string command, outcome;
    };
    const Case cases[] = {
        {"/bin/true", "on_raise done"},
        {"/bin/sh -c \"echo working; echo 'no such user' >&2; exit 3\"", "on_raise failed (exit 3): no such user"},
        {"/bin/sh -c \"kill -TERM $$\"", "on_raise failed (signal 15)"},
        {"/no/such/tool {name}", "on_raise failed (exit 127): cannot run /no/such/tool: No such file or directory"},
    };
    for (const Case& c : cases) {
        Words words;
        ASSERT_EQ(launcher::parse_on_raise(c.command, words), "");
        EXPECT_EQ(launcher::run_on_raise(words, FACTS, 10), c.outcome) << c.command;
    }
}

// A name the caller chose to begin with '-' is never handed where it could be an option;
// after "--" or as a shell's positional parameter it is an operand and goes through.
TEST(OnRaise, ANameThatLooksLikeAnOptionIsNoOption)
{
    const launcher::RaiseFacts dashed{42, "--delete-all", 10, 20, 3};
    const std::string refused = "on_raise not run: the caller's name \"--delete-all\" begins with '-', which the "
                                "command could take for an option: put -- before {name} if the program reads it so, "
                                "and raise this caller by hand";
    struct Case {
        std::string command, outcome;
    };
    const Case cases[] = {
        {"/bin/echo user group {name} +validated", refused},
        {"/bin/echo --user={name} {name}", refused},
        {"/bin/echo --user={name} +validated", "on_raise done"},
        {"/bin/echo user group -- {name} +validated", "on_raise done"},
        {"/bin/sh -c \"test \\\"$1\\\" = --delete-all\" sh {name}", "on_raise done"},
    };
    for (const Case& c : cases) {
        Words words;
        ASSERT_EQ(launcher::parse_on_raise(c.command, words), "");
        EXPECT_EQ(launcher::run_on_raise(words, dashed, 10), c.outcome) << c.command;
    }
    Words words;
    ASSERT_EQ(launcher::parse_on_raise("/bin/true {name}", words), "");
    EXPECT_EQ(launcher::run_on_raise(words, launcher::RaiseFacts{42, "-=DARK=-", 10, 20, 3}, 10)
                  .rfind("on_raise not run: the caller's name \"-=DARK=-\"", 0),
              0u);
}

// A command that hangs is killed at its time-out, and so is what it started.
TEST(OnRaise, AHangingCommandIsKilledWithItsChildren)
{
    fixtures::TempDrive temp{"on-raise"};
    std::string pid_file = temp.dir() + "/child";
    Words words;
    ASSERT_EQ(
        launcher::parse_on_raise("/bin/sh -c \"sleep 60 & echo $! > " + pid_file + "; echo started; wait\"", words),
        "");
    auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(launcher::run_on_raise(words, FACTS, 1), "on_raise killed after 1 s: started");
    double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    EXPECT_LT(seconds, 10);
    pid_t child = std::stoi(fixtures::read_host_file(pid_file));
    // The sleep was in the command's group: it is gone (or a zombie of init's, about to be).
    bool gone = false;
    for (int i = 0; i < 100 && !gone; ++i) {
        std::string stat = fixtures::read_host_file("/proc/" + std::to_string(child) + "/stat");
        gone = stat.empty() || stat.find(") Z ") != std::string::npos;
        if (!gone) usleep(20000);
    }
    EXPECT_TRUE(gone) << "the command's child outlived it";
}

}  // namespace
