// make install, as a packager runs it: cmake --install into a staging directory (DESTDIR) with
// the prefix /usr puts the door, its tools, every manual page, the guide and the sample board in
// their places, and the installed door runs from there.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "fixtures/e2e_run.h"
#include "fixtures/host_files.h"

namespace {

namespace fs = std::filesystem;

bool executable(const std::string& path)
{
    struct stat info {};
    return ::stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode) && (info.st_mode & S_IXUSR);
}

TEST(Install, StagedUnderThePrefixAndRunnableFromThere)
{
    fixtures::TempDrive staged("quizzel-install");
    const std::string& stage = staged.dir();
    std::string command = "DESTDIR='" + stage + "' '" + QUIZZEL_CMAKE + "' --install '" + QUIZZEL_BUILD_DIR +
                          "' --prefix /usr > '" + stage + "/install.log' 2>&1";
    ASSERT_EQ(std::system(command.c_str()), 0) << fixtures::read_host_file(stage + "/install.log");
    const std::string usr = stage + "/usr";

    for (const char* program : {"quizzel", "quizzel-door", "quizzel-make-board", "quizzel-dial", "quizzel-answers"})
        EXPECT_TRUE(executable(usr + "/bin/" + program)) << program;
    // Every manual page of doc/man, in the directory of its section.
    for (const auto& page : fs::directory_iterator(std::string(QUIZZEL_SOURCE_DIR) + "/doc/man")) {
        std::string name = page.path().filename().string();
        std::string installed = usr + "/share/man/man" + name.substr(name.size() - 1) + "/" + name;
        EXPECT_EQ(fixtures::read_host_file(installed), fixtures::read_host_file(page.path().string())) << name;
    }
    EXPECT_TRUE(fixtures::host_file_exists(usr + "/share/man/man1/quizzel.1"));
    EXPECT_TRUE(fixtures::host_file_exists(usr + "/share/doc/quizzel/guide.md"));
    EXPECT_TRUE(fixtures::host_file_exists(usr + "/share/doc/quizzel/LICENSE"));
    const std::string board = usr + "/share/quizzel/board";
    for (const char* file : {"QUIZZEL.CNF", "QUIZ/SAMPLE.QUZ", "PCB/PCBOARD.DAT", "PCB/USERS", "PCB/LEVELS"})
        EXPECT_EQ(fixtures::read_host_file(board + "/" + file),
                  fixtures::read_host_file(std::string(QUIZZEL_SOURCE_DIR) + "/examples/board/" + file))
            << file;
    EXPECT_FALSE(fs::exists(stage + "/usr/local"));  // nothing outside the prefix

    // The installed door on a copy of the installed board.
    e2e::Board copy;
    copy.copy_tree(board);
    e2e::Run run;
    run.program = usr + "/bin/quizzel";
    run.args = {"C:\\QUIZZEL.CNF", "C:\\PCB", "LOCAL"};
    run.keys = "N\r";
    e2e::Result r = e2e::run_program(copy, run);
    EXPECT_EQ(r.exit_code, 0) << r.screen_text() << r.door_stderr;
    EXPECT_TRUE(r.screen_has("Quizzel 1.1 04-01-91")) << r.screen_text();
}

}  // namespace
