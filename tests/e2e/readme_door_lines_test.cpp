// The README's door line of each BBS, taken from the README itself and run as that BBS runs
// it: a completed questionnaire, and the raised level where that BBS can have it. A section
// whose line cannot be found fails the test, so the README and what works cannot drift apart.
#include <gtest/gtest.h>

#include <filesystem>
#include <stdexcept>
#include <string>
#include <vector>

#include "board_files/drop_files.h"
#include "board_files/users_file.h"
#include "fixtures/bbs_node.h"
#include "fixtures/e2e_run.h"
#include "fixtures/host_files.h"
#include "formats/field.h"
#include "formats/users_record.h"
#include "formats/users_sys.h"

namespace {

using e2e::Bbs;
using e2e::BbsNode;
using e2e::sample_answers;

// Where the README's ENiGMA½ lines say ENiGMA½ is installed.
const std::string ENIGMA_DIR = "/opt/enigma-bbs";

// The README's section under "### title", up to the next heading.
std::string readme_section(const std::string& title)
{
    std::string readme = fixtures::read_host_file(std::string(QUIZZEL_SOURCE_DIR) + "/README.md");
    std::size_t at = readme.find("\n### " + title + "\n");
    if (at == std::string::npos) throw std::runtime_error("README.md has no section \"### " + title + "\"");
    at += 5 + title.size();
    std::size_t end = readme.find("\n#", at);
    return readme.substr(at, end == std::string::npos ? std::string::npos : end - at);
}

// The text between `before` and the next `after` in a section, or a loud failure.
std::string between(const std::string& section, const std::string& title, const std::string& before,
                    const std::string& after)
{
    std::size_t at = section.find(before);
    std::size_t end = at == std::string::npos ? at : section.find(after, at + before.size());
    if (end == std::string::npos)
        throw std::runtime_error("README.md, " + title + ": no \"" + before + "...\" line to take the door line from");
    return section.substr(at + before.size(), end - at - before.size());
}

// The section's lines for quizzel-door's configuration: its indented `name = value` lines.
std::string configuration_lines(const std::string& section)
{
    std::string lines;
    for (std::size_t at = 0; at < section.size();) {
        std::size_t end = section.find('\n', at);
        if (end == std::string::npos) end = section.size();
        std::string line = section.substr(at, end - at);
        at = end + 1;
        std::size_t name_end = line.find(" = ");
        if (line.rfind("    ", 0) == 0 && name_end != std::string::npos &&
            line.find_first_not_of("abcdefghijklmnopqrstuvwxyz_", 4) == name_end)
            lines += line.substr(4) + "\n";
    }
    return lines;
}

// ENiGMA½'s entry: its cmd and the quoted words of its args, as one line.
std::string enigma_door_line(const std::string& section)
{
    std::string line = between(section, "ENiGMA½", "cmd: ", "\n");
    std::string args = between(section, "ENiGMA½", "args: [", "]");
    for (std::size_t at = args.find('"'); at != std::string::npos; at = args.find('"', at + 1)) {
        std::size_t close = args.find('"', at + 1);
        if (close == std::string::npos)
            throw std::runtime_error("README.md, ENiGMA½: an args word without its closing quote");
        line += " " + args.substr(at + 1, close - at - 1);
        at = close;
    }
    return line;
}

// A board whose callers' records quizzel-door makes itself, as the README's users = board
// sections set it up: the sample board's USERS file taken away.
void start_with_no_users_file(const BbsNode& node) { std::filesystem::remove(node.board.host_path("PCB/USERS")); }

// The level of the board's USERS record of a user number.
int board_level(const BbsNode& node, int user_number)
{
    std::string users = node.board.read_host_file("PCB/USERS");
    std::size_t at = static_cast<std::size_t>(user_number - 1) * formats::users_record::SIZE;
    if (users.size() < at + formats::users_record::SIZE) return -1;
    return formats::byte_at(std::string_view(users).substr(at), formats::users_record::SECURITY_LEVEL);
}

void expect_completed(const e2e::Result& r, const BbsNode& node, const std::string& level)
{
    EXPECT_EQ(r.exit_code, 0) << r.caller_saw;
    EXPECT_EQ(r.steps_done, node.run.caller.size());
    EXPECT_TRUE(r.caller_saw_text("Security level upgraded to " + level + "!")) << r.caller_saw;
    EXPECT_NE(node.board.read_host_file("QUIZ\\ANSWERS.TXT").find("From: JOHN SMITH, 04-01-91"), std::string::npos);
}

// Synchronet with drop file type PCBoard and Modify User Data: the level goes into USERS.SYS,
// its updated byte set so that Synchronet reads the record back.
TEST(ReadmeDoorLine, Synchronet)
{
    std::string line = between(readme_section("Synchronet"), "Synchronet", "Command Line: `", "`");
    BbsNode node(Bbs::SYNCHRONET, line);
    node.write_pcboard_drop_files();
    node.run.bbs = true;
    node.run.caller = sample_answers("More doors");
    e2e::Result r = e2e::run_quizzel_door(node.board, node.run);

    expect_completed(r, node, "20");
    std::string users_sys = node.node_read("USERS.SYS");
    EXPECT_EQ(formats::int16_at(users_sys, formats::users_sys::SECURITY_LEVEL), 20);
    EXPECT_EQ(formats::byte_at(users_sys, formats::users_sys::UPDATED), 1);
}

// ENiGMA½: a new user (line 15 is 30, the group "users"), the upgrade level above it as the
// README says, the README's configuration lines with a stand-in oputil.js in ENiGMA½'s place
// that records where it ran and its arguments.
TEST(ReadmeDoorLine, EnigmaWithUsersBoardAndOnRaise)
{
    std::string section = readme_section("ENiGMA½");
    BbsNode node(Bbs::ENIGMA, enigma_door_line(section));
    std::string config = configuration_lines(section);
    ASSERT_NE(config.find("on_raise = "), std::string::npos) << "README.md, ENiGMA½: no on_raise line";
    ASSERT_NE(config.find(ENIGMA_DIR), std::string::npos) << "README.md, ENiGMA½: oputil.js not in " << ENIGMA_DIR;
    std::string enigma = node.board.work_dir() + "/enigma-bbs";
    std::string recorded = node.board.work_dir() + "/oputil-run";
    std::filesystem::create_directory(enigma);
    fixtures::write_host_file(enigma + "/oputil.js",
                              "#!/bin/sh\n{ pwd; printf '%s\\n' \"$@\"; } > '" + recorded + "'\n");
    std::filesystem::permissions(enigma + "/oputil.js", std::filesystem::perms::owner_all);
    node.configure(e2e::replace_all(config, ENIGMA_DIR, enigma));
    start_with_no_users_file(node);
    node.board.set_line("QUIZZEL.CNF", 4, "40");
    node.board.write_host_file("PCB/LEVELS", node.board.read_host_file("PCB/LEVELS") + "VALIDATED 40 90 4096\r\n");
    board_files::DoorSys door_sys{.security_level = 30, .user_number = 5};
    fixtures::write_host_file(node.node_file("DOOR.SYS"), door_sys.text());
    node.run.bbs = true;
    node.run.caller = sample_answers("More doors");
    e2e::Result r = e2e::run_quizzel_door(node.board, node.run);

    expect_completed(r, node, "40");
    EXPECT_EQ(board_level(node, door_sys.user_number), 40);
    std::string on_raise = config.substr(config.find("on_raise = "));
    on_raise.erase(on_raise.find('\n'));
    std::string group = on_raise.substr(on_raise.rfind(' ') + 1);
    EXPECT_EQ(fixtures::read_host_file(recorded), enigma + "\nuser\ngroup\nJOHN SMITH\n" + group + "\n");
    EXPECT_NE(node.log().find("; on_raise done;"), std::string::npos) << node.log();
}

// WWIV: the chain's line through bash, the raised level kept in the board's USERS record of
// the caller's WWIV user number.
TEST(ReadmeDoorLine, WwivWithUsersBoard)
{
    std::string section = readme_section("WWIV");
    BbsNode node(Bbs::WWIV, between(section, "WWIV", "B) Filename: `", "`"));
    std::string config = configuration_lines(section);
    ASSERT_NE(config.find("users = board"), std::string::npos) << "README.md, WWIV: no users = board line";
    node.configure(config);
    start_with_no_users_file(node);
    node.write_wwiv_chain_files();
    node.run.bbs = true;
    node.run.caller = sample_answers("More doors");
    e2e::Result r = e2e::run_quizzel_door(node.board, node.run);

    expect_completed(r, node, "20");
    EXPECT_EQ(board_level(node, board_files::DoorSys{}.user_number), 20);
}

}  // namespace
