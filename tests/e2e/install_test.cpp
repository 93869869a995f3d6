// make install, as a packager runs it: cmake --install into a staging directory (DESTDIR) with
// the prefix /usr puts the door, its tools, every manual page, the guide and the sample board in
// their places, the programs stripped, and the installed door runs from there. The manual pages
// format cleanly and point at one another, the installed documents' links lead to installed
// files, and make uninstall's script takes away what install put there and nothing else.
#include <gtest/gtest.h>

#include <elf.h>
#include <sys/stat.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "fixtures/e2e_run.h"
#include "fixtures/host_files.h"
#include "quizzel_version.h"

namespace {

namespace fs = std::filesystem;

const std::vector<std::string> PROGRAMS = {"quizzel", "quizzel-door", "quizzel-make-board", "quizzel-dial",
                                           "quizzel-answers"};

bool executable(const std::string& path)
{
    struct stat info {};
    return ::stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode) && (info.st_mode & S_IXUSR);
}

// Runs a shell command with its output in `log`; true when it ended with 0.
bool run_command(const std::string& command, const std::string& log)
{
    return std::system((command + " > '" + log + "' 2>&1").c_str()) == 0;
}

// The build's install rules, as make install runs them, into stage (DESTDIR) under prefix.
bool install(const std::string& stage, const std::string& prefix)
{
    return run_command("DESTDIR='" + stage + "' '" + QUIZZEL_CMAKE + "' --install '" + QUIZZEL_BUILD_DIR +
                           "' --prefix '" + prefix + "'",
                       stage + "/install.log");
}

// make uninstall's script, as the Makefile runs it.
bool uninstall(const std::string& stage, const std::string& prefix)
{
    return run_command("DESTDIR='" + stage + "' '" + QUIZZEL_CMAKE + "' -D BUILD_DIR='" + QUIZZEL_BUILD_DIR +
                           "' -D PREFIX='" + prefix + "' -P '" + QUIZZEL_SOURCE_DIR + "/cmake/uninstall.cmake'",
                       stage + "/uninstall.log");
}

// Every regular file under dir, as paths relative to it.
std::set<std::string> files_under(const std::string& dir)
{
    std::set<std::string> files;
    if (!fs::exists(dir)) return files;
    for (const auto& entry : fs::recursive_directory_iterator(dir))
        if (entry.is_regular_file()) files.insert(fs::relative(entry.path(), dir).string());
    return files;
}

// Whether an ELF file still has its symbol table (a section named .symtab).
bool has_symbol_table(const std::string& path)
{
    const std::string bytes = fixtures::read_host_file(path);
    Elf64_Ehdr header{};
    if (bytes.size() < sizeof header) return false;
    std::memcpy(&header, bytes.data(), sizeof header);
    EXPECT_EQ(header.e_ident[EI_CLASS], ELFCLASS64) << path;
    auto section = [&](std::size_t i) {
        Elf64_Shdr s{};
        std::memcpy(&s, bytes.data() + header.e_shoff + i * header.e_shentsize, sizeof s);
        return s;
    };
    if (header.e_shoff + std::size_t{header.e_shnum} * header.e_shentsize > bytes.size()) return false;
    const Elf64_Shdr names = section(header.e_shstrndx);
    for (std::size_t i = 0; i < header.e_shnum; ++i) {
        const std::size_t name = names.sh_offset + section(i).sh_name;
        if (name < bytes.size() && std::strcmp(bytes.c_str() + name, ".symtab") == 0) return true;
    }
    return false;
}

class Install : public ::testing::Test {
protected:
    fixtures::TempDrive staged{"quizzel-install"};
    const std::string& stage = staged.dir();
    const std::string usr = stage + "/usr";
};

TEST_F(Install, StagedUnderThePrefixAndRunnableFromThere)
{
    ASSERT_TRUE(install(stage, "/usr")) << fixtures::read_host_file(stage + "/install.log");

    for (const std::string& program : PROGRAMS) {
        EXPECT_TRUE(executable(usr + "/bin/" + program)) << program;
        EXPECT_FALSE(has_symbol_table(usr + "/bin/" + program)) << program << " is installed with its symbols";
    }
    // Stripped on the way: the build keeps its symbols for the tests and benchmarks.
    EXPECT_TRUE(has_symbol_table(QUIZZEL_BIN));
    // Every manual page of doc/man, in the directory of its section.
    for (const auto& page : fs::directory_iterator(std::string(QUIZZEL_SOURCE_DIR) + "/doc/man")) {
        std::string name = page.path().filename().string();
        std::string installed = usr + "/share/man/man" + name.substr(name.size() - 1) + "/" + name;
        EXPECT_EQ(fixtures::read_host_file(installed), fixtures::read_host_file(page.path().string())) << name;
    }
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

// Each program has its page; every page formats without a warning, carries the package's
// version, and its SEE ALSO names only pages that are installed, the others among them.
TEST_F(Install, ManualPagesFormatCleanlyAndPointAtOneAnother)
{
    ASSERT_TRUE(install(stage, "/usr")) << fixtures::read_host_file(stage + "/install.log");
    const std::string man1 = usr + "/share/man/man1";
    const bool have_groff = std::system("command -v groff > /dev/null 2>&1") == 0;
    const std::regex reference(R"(^\.BR (\S+) \((\d)\))");
    for (const std::string& program : PROGRAMS) {
        const std::string page = man1 + "/" + program + ".1";
        ASSERT_TRUE(fixtures::host_file_exists(page)) << program << " has no manual page";
        const std::string text = fixtures::read_host_file(page);
        EXPECT_NE(text.find("\"Quizzel " + std::string(package::VERSION) + "\""), std::string::npos)
            << program << ": the page's footer is not of this version";
        if (have_groff) {
            const std::string log = stage + "/groff.log";
            EXPECT_TRUE(run_command("groff -man -Tutf8 -ww -z '" + page + "'", log)) << program;
            EXPECT_EQ(fixtures::read_host_file(log), "") << program;
        }

        std::size_t see_also = text.find("\n.SH \"SEE ALSO\"\n");
        if (see_also == std::string::npos) see_also = text.find("\n.SH SEE ALSO\n");
        ASSERT_NE(see_also, std::string::npos) << program << " has no SEE ALSO";
        std::size_t end = text.find("\n.SH", see_also + 1);
        std::set<std::string> named;
        std::string section = text.substr(see_also + 1, end - see_also);
        std::istringstream lines(section);
        for (std::string line; std::getline(lines, line);) {
            std::smatch m;
            if (!std::regex_search(line, m, reference)) continue;
            std::string name = std::regex_replace(m[1].str(), std::regex(R"(\\-)"), "-");
            named.insert(name);
            EXPECT_TRUE(fixtures::host_file_exists(usr + "/share/man/man" + m[2].str() + "/" + name + "." + m[2].str()))
                << program << " points at " << name << "(" << m[2] << "), which is not installed";
        }
        for (const std::string& other : PROGRAMS) {
            if (other == program) continue;
            EXPECT_TRUE(named.count(other)) << program << "'s SEE ALSO misses " << other;
        }
    }
    if (!have_groff) GTEST_SKIP() << "groff is not installed: the pages were not formatted";
}

// The links of the installed README and guides (doc/guide.md in the source tree) lead to files
// in the installed tree.
TEST_F(Install, InstalledDocumentsLinkInstalledFiles)
{
    ASSERT_TRUE(install(stage, "/usr")) << fixtures::read_host_file(stage + "/install.log");
    const std::string doc = usr + "/share/doc/quizzel";
    const std::regex link(R"(\]\(([^)#\s]+)(#[^)]*)?\))");
    int links = 0;
    for (const std::string& file : files_under(doc)) {
        if (!file.ends_with(".md")) continue;
        const std::string text = fixtures::read_host_file(doc + "/" + file);
        for (auto m = std::sregex_iterator(text.begin(), text.end(), link); m != std::sregex_iterator(); ++m) {
            const std::string target = (*m)[1].str();
            if (target.find("://") != std::string::npos) continue;
            ++links;
            EXPECT_TRUE(fs::exists(fs::path(doc) / fs::path(file).parent_path() / target))
                << file << " links " << target << ", which is not installed beside it";
        }
    }
    EXPECT_GT(links, 0);  // the README links the guides
}

// Two prefixes in one staging directory, and a file of the sysop's in the package's directory
// and in bin: uninstalling one prefix leaves the other whole and the sysop's files where they
// were, and takes every file it installed and the package's emptied directories.
TEST_F(Install, UninstallRemovesWhatInstallPutThereAndNothingElse)
{
    ASSERT_TRUE(install(stage, "/usr")) << fixtures::read_host_file(stage + "/install.log");
    const std::set<std::string> installed = files_under(usr);
    ASSERT_TRUE(install(stage, "/opt/other")) << fixtures::read_host_file(stage + "/install.log");
    const std::set<std::string> other_before = files_under(stage + "/opt/other");
    fixtures::write_host_file(usr + "/bin/sysops-own", "mine\n");
    fixtures::write_host_file(usr + "/share/quizzel/board/NOTES.TXT", "mine too\n");

    ASSERT_TRUE(uninstall(stage, "/usr")) << fixtures::read_host_file(stage + "/uninstall.log");
    EXPECT_EQ(files_under(usr), (std::set<std::string>{"bin/sysops-own", "share/quizzel/board/NOTES.TXT"}))
        << fixtures::read_host_file(stage + "/uninstall.log");
    EXPECT_FALSE(fs::exists(usr + "/share/doc/quizzel"));
    EXPECT_FALSE(fs::exists(usr + "/share/quizzel/board/PCB"));
    EXPECT_TRUE(fs::exists(usr + "/share/quizzel/board"));  // it holds the sysop's file
    EXPECT_EQ(files_under(stage + "/opt/other"), other_before);
    EXPECT_GT(installed.size(), PROGRAMS.size());

    // Again, with nothing left of the package to remove: nothing more goes, and it is no error.
    ASSERT_TRUE(uninstall(stage, "/usr")) << fixtures::read_host_file(stage + "/uninstall.log");
    EXPECT_EQ(files_under(usr).size(), 2u);
}

}  // namespace
