// A LOCAL questionnaire run of the real door on the sample board: the sysop answers the
// script from a key file; afterwards the answers file, the caller log and the USERS record hold
// what a completed questionnaire leaves.
#include <gtest/gtest.h>

#include <string>

#include "fixtures/e2e_run.h"

namespace {

using fixtures::caller_log_line;

const std::string STARS = "**************************************************************";

TEST(QuestionnaireRun, LocalRunAnswersTheScriptAndUpgradesTheSysop)
{
    e2e::Board board;
    board.copy_example();
    board.write_host_file("QUIZ\\SAMPLE.QUZ", "Header one @SYSDATE@\r\nHeader two\r\n\r\n\r\nHeader five\r\n"
                                              ";Some information\r\n"
                                              "\\###-####\r\n"
                                              "Your phone number, @FIRST@?\r\n"
                                              "Anything else?\r\n");
    board.write_host_file("QUIZ\\ANSWERS.TXT", "earlier record\r\n\x1a");
    std::string sys_before = board.read_host_file("PCB\\PCBOARD.SYS");

    e2e::Run run;
    run.args = {"C:\\QUIZZEL.CNF", "C:\\PCB", "LOCAL"};
    run.env = {{"PC_CLOCK", "1991-04-01 14:07:00"}};
    // Y to the consent, a wrong phone number, the right one, an empty last answer.
    run.keys = "Y\r5551234\r555-1234\r\r";
    e2e::Result r = e2e::run_quizzel(board, run);

    EXPECT_EQ(r.exit_code, 0) << r.screen_text();
    EXPECT_FALSE(r.timed_out);
    EXPECT_TRUE(r.screen_has("Your phone number, SYSOP?"));
    EXPECT_TRUE(r.screen_has("Invalid response - Please re-enter!"));
    EXPECT_TRUE(r.screen_has("Questionnaire Information Saved ..."));
    EXPECT_TRUE(r.screen_has("Security level upgraded to 20!"));
    EXPECT_TRUE(r.caller_saw.empty());  // a LOCAL run sends nothing down the line

    // A LOCAL run has no caller name: the record says so as it is.
    EXPECT_EQ(board.read_host_file("QUIZ\\ANSWERS.TXT"), "earlier record\r\n" + STARS +
                                                             "\r\nFrom: , 04-01-91 (14:07)\r\n"
                                                             "Q: Your phone number, @FIRST@?\r\n"
                                                             "A: 555-1234\r\n"
                                                             "Q: Anything else?\r\n"
                                                             "A: \r\n");

    std::string log = board.read_host_file("PCB\\CALLER");
    EXPECT_NE(log.find(caller_log_line("      Questionnaire Information Saved ...")), std::string::npos) << log;
    EXPECT_NE(log.find(caller_log_line("      Security level upgraded to 20!")), std::string::npos) << log;
    EXPECT_EQ(log.size() % 64, 0u);

    // The sysop's record (USERS record 1) now holds level 20 at offset 107.
    std::string users = board.read_host_file("PCB\\USERS");
    ASSERT_GE(users.size(), 400u);
    EXPECT_EQ(static_cast<unsigned char>(users[107]), 20);
    EXPECT_EQ(board.read_host_file("PCB\\PCBOARD.SYS"), sys_before);  // a LOCAL run never writes it
}

TEST(QuestionnaireRun, DeclinedQuestionnaireLeavesTheBoardAsItWas)
{
    e2e::Board board;
    board.copy_example();
    std::string users_before = board.read_host_file("PCB\\USERS");

    e2e::Run run;
    run.args = {"C:\\QUIZZEL.CNF", "C:\\PCB", "LOCAL"};
    run.keys = "N\r";
    e2e::Result r = e2e::run_quizzel(board, run);

    EXPECT_EQ(r.exit_code, 0) << r.screen_text();
    EXPECT_TRUE(r.screen_has("Complete the script questionnaire:"));
    EXPECT_FALSE(board.host_file_exists("QUIZ\\ANSWERS.TXT"));
    EXPECT_EQ(board.read_host_file("PCB\\USERS"), users_before);  // written back unchanged
}

}  // namespace
