// The set-up check: each fault a call can meet on a copy of the sample board, found with the
// file it lies in and what to do, once; the checks before a call keep only those that make
// the call fail. Permissions are tested as a user who owns the board but is not root (root
// may write any file): under root the board goes to nobody and the test takes nobody's place.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "fixtures/host_files.h"
#include "launcher/setup_check.h"

namespace {

namespace fs = std::filesystem;
using launcher::CheckScope;

// Serves as both user and group id when the tests are started as root.
constexpr uid_t NOBODY = 65534;

// Holds a throwaway board and its configuration. A case spoils the board through the public
// helpers, check() runs the set-up check on it as an ordinary user, and expand() fills the test's
// own paths and user into the expected text.
class SetupCheck : public ::testing::Test {
protected:
    void SetUp() override { fresh_board(); }
    // The effective user belongs to the whole process, so a test that ended early as nobody would
    // otherwise pass that on to the tests after it.
    void TearDown() override { become_root_again(); }

public:  // for the cases' own set-up
    // A copy of the sample board and a configuration of it, as at the start.
    void fresh_board()
    {
        // The old copy goes first, so that no file, mode or missing entry from the case before is
        // left in the new one. Only the board is replaced; other entries under root stay.
        fs::remove_all(board);
        fs::copy(std::string(QUIZZEL_SOURCE_DIR) + "/examples/board", board, fs::copy_options::recursive);
        // Cases also change the configuration file and the PATH, so both are put back to their
        // starting state here.
        configure("");
        setenv("PATH", path.c_str(), 1);
    }
    // nodes is taken relative to the test's directory, while door is written as given. more is
    // added after the three basic settings and must bring its own line ends.
    void configure(const std::string& more, const std::string& nodes = "/nodes",
                   const std::string& door = "/bin/true") const
    {
        fixtures::write_host_file(config_file,
                                  "board = " + board + "\nnodes = " + root + nodes + "\ndoor = " + door + "\n" + more);
    }
    void write(const std::string& name, const std::string& bytes) const
    {
        fixtures::write_host_file(board + "/" + name, bytes);
    }
    void set_cnf(const std::string& script, const std::string& answers, const std::string& level) const
    {
        write("QUIZZEL.CNF", "INTERRUPT\r\n" + script + "\r\n" + answers + "\r\n" + level);
    }
    // PCBOARD.DAT with line n (from 1) replaced.
    void set_dat_line(int n, const std::string& text) const
    {
        std::vector<std::string> lines;
        std::string dat = fixtures::read_host_file(board + "/PCB/PCBOARD.DAT");
        // Splits the file at each CR LF and steps two bytes past it. This relies on the last line
        // of the sample file ending in CR LF as well.
        for (std::size_t at = 0; at < dat.size();) {
            std::size_t end = dat.find("\r\n", at);
            lines.push_back(dat.substr(at, end - at));
            at = end + 2;
        }
        lines[static_cast<std::size_t>(n - 1)] = text;
        std::string out;
        for (const std::string& line : lines) out += line + "\r\n";
        write("PCB/PCBOARD.DAT", out);
    }
    void chmod_board(const std::string& name, mode_t mode) const
    {
        // A failed ASSERT returns only from this helper, not from the case that called it, but it
        // still marks the test as failed.
        ASSERT_EQ(chmod((board + "/" + name).c_str(), mode), 0);
    }

    // The check as the board's owner, who is not root.
    std::vector<std::string> check(CheckScope scope)
    {
        if (geteuid() == 0) {
            // Nobody has to own the files, or the modes set by a case would be judged for a
            // stranger and not for the owner. lchown changes a link itself and does not follow it.
            for (const auto& entry : fs::recursive_directory_iterator(root))
                lchown(entry.path().c_str(), NOBODY, NOBODY);
            // The iterator visits what is inside root but not root itself.
            lchown(root.c_str(), NOBODY, NOBODY);
            // The group goes first: once the effective user is no longer root, the process may not
            // be allowed to change its group.
            EXPECT_EQ(setegid(NOBODY), 0);
            EXPECT_EQ(seteuid(NOBODY), 0);
        }
        launcher::LaunchOptions options;
        options.config_file = config_file;
        launcher::Setup setup;
        launcher::LaunchError error;
        std::vector<std::string> faults;
        // A configuration that cannot be read gives its message as the only fault, so cases that
        // fail at that stage are compared in the same way as the rest. The check is made for node
        // 1.
        if (launcher::read_setup(options, setup, error)) faults = launcher::check_setup(setup, 1, scope);
        else faults.push_back(error.message);
        // The caller's next steps, such as replacing the board or setting modes, need the first
        // user's rights again.
        become_root_again();
        return faults;
    }
    // Can be called at any time: it does nothing for a run not started as root, and nothing when
    // root is already back.
    void become_root_again()
    {
        // Only the effective ids were lowered, so the real user still tells whether the run began
        // as root.
        if (getuid() != 0 || geteuid() == 0) return;
        // The reverse of the way down: the user comes back first, so that the group is changed
        // with root's rights.
        EXPECT_EQ(seteuid(0), 0);
        EXPECT_EQ(setegid(0), 0);
    }
    // The name the check gives the user it ran as.
    std::string user() const
    {
        // This is called after check() has gone back to root, so the effective user would be the
        // wrong one to name in a run started as root.
        uid_t uid = getuid() == 0 ? NOBODY : geteuid();
        // getpwuid gives null for a user without a passwd entry, and the number is used then, as
        // in "uid 65534".
        const passwd* pw = getpwuid(uid);
        return pw ? std::string("user ") + pw->pw_name : "uid " + std::to_string(uid);
    }
    // %B the board, %R the test's directory, %U the user.
    std::string expand(std::string text) const
    {
        for (const auto& [mark, value] :
             {std::pair<std::string, std::string>{"%B", board}, {"%R", root}, {"%U", user()}}) {
            // The search goes on after the inserted value, so a mark that happened to be inside
            // that value is not replaced again by itself, which could go on for ever.
            for (std::size_t at = text.find(mark); at != std::string::npos; at = text.find(mark, at + value.size()))
                text.replace(at, mark.size(), value);
        }
        return text;
    }

    // Members are initialised in the order they are declared: root needs temp, and board and
    // config_file need root. Keep that order when adding to them.
    fixtures::TempDrive temp{"setup-check"};
    std::string root{temp.dir()}, board{root + "/board"}, config_file{root + "/quizzel-door.conf"};
    // The PATH as it was before any case changed it. A missing variable becomes an empty string,
    // because a std::string must not be built from a null pointer.
    std::string path{getenv("PATH") ? getenv("PATH") : ""};
};

// The baseline for the table below: with no fault on the untouched copy, whatever a case reports
// comes from the change it made.
TEST_F(SetupCheck, TheSampleBoardHasNoFault) { EXPECT_EQ(check(CheckScope::FULL), std::vector<std::string>{}); }

// Each fault alone on the sample board; `call` says whether the check before a call looks
// for it (it would make the call fail or lose what the caller gave).
TEST_F(SetupCheck, EachFaultFoundOnceWithItsFileAndWhatToDo)
{
    // The prefixes still hold the marks, because the paths are known only to the fixture; expand()
    // fills them in when a case runs.
    const std::string CNF = "%B/QUIZZEL.CNF: ";
    const std::string DAT = "%B/PCB/PCBOARD.DAT: ";
    // Holds two different characters outside ASCII, a line-drawing one used twice and an accented
    // letter, yet the expected fault quotes only the first. Its bytes E2 94 80, read as CP437, are
    // the three characters callers would see.
    const std::string UTF8_SCRIPT = "  Quizzel \xE2\x94\x80\xE2\x94\x80 caf\xC3\xA9\r\n";
    struct Case {
        const char* what;
        // Gets the fixture as a parameter and spoils the fresh board through its public helpers.
        std::function<void(SetupCheck&)> make;
        std::string fault;
        bool call;
    };
    const std::vector<Case> cases = {
        {"a missing script", [](SetupCheck& t) { t.set_cnf("C:\\QUIZ\\NOSUCH.QUZ", "C:\\QUIZ\\ANSWERS.TXT", "20"); },
         CNF + "line 2 names the script C:\\QUIZ\\NOSUCH.QUZ (%B/QUIZ/NOSUCH.QUZ): no such file; callers would see the "
               "banner and go straight back: put the script there, readable by %U, or correct the line",
         true},
        {"an answers file the door cannot write",
         [](SetupCheck& t) {
             // The file is written first so that there is something to take the write permission
             // from. The case after this one covers the file being absent, where the directory's
             // mode decides.
             t.write("QUIZ/ANSWERS.TXT", "");
             t.chmod_board("QUIZ/ANSWERS.TXT", 0444);
         },
         CNF +
             "line 3 names the answers file C:\\QUIZ\\ANSWERS.TXT (%B/QUIZ/ANSWERS.TXT): not writable by %U (Permission "
             "denied); every completed questionnaire would be lost: make it writable by %U",
         true},
        {"no answers file, and a directory it cannot be made in", [](SetupCheck& t) { t.chmod_board("QUIZ", 0555); },
         CNF +
             "line 3 names the answers file C:\\QUIZ\\ANSWERS.TXT (%B/QUIZ/ANSWERS.TXT): cannot be made: %B/QUIZ is not "
             "writable by %U (Permission denied); every completed questionnaire would be lost: let %U write in %B/QUIZ",
         true},
        {"a caller log the door cannot write",
         [](SetupCheck& t) {
             t.write("PCB/CALLER", "");
             t.chmod_board("PCB/CALLER", 0444);
         },
         DAT +
             "line 30 names the caller log C:\\PCB\\CALLER (%B/PCB/CALLER): not writable by %U (Permission denied); each "
             "line the door logs would be lost and hold the call up for as long as 15 seconds: make it writable by %U",
         true},
        {"no levels file", [](SetupCheck& t) { fs::remove(t.board + "/PCB/LEVELS"); },
         DAT + "line 32 names the security-level file C:\\PCB\\LEVELS (%B/PCB/LEVELS): no such file; every caller the "
               "questionnaire upgrades would meet a fatal error instead: put it there, readable by %U",
         true},
        {"a levels file without the upgrade level",
         [](SetupCheck& t) { t.write("PCB/LEVELS", "NEWUSER 10 30 256\r\n"); },
         "%B/PCB/LEVELS: lists no level 20 (the upgrade level of %B/QUIZZEL.CNF), so an upgraded caller would get a time "
         "limit of 0 minutes: add a line NAME 20 MINUTES DOWNLOAD_K",
         true},
        {"line 4 not a number",
         [](SetupCheck& t) { t.set_cnf("C:\\QUIZ\\SAMPLE.QUZ", "C:\\QUIZ\\ANSWERS.TXT", "twenty\r\n"); },
         CNF + "line 4 \"twenty\" is not a number the door can read: it would stop with a runtime error at every call; "
               "write the upgrade level there (0 for none)",
         true},
        {"a level a USERS record cannot keep",
         [](SetupCheck& t) { t.set_cnf("C:\\QUIZ\\SAMPLE.QUZ", "C:\\QUIZ\\ANSWERS.TXT", "300"); },
         CNF +
             "line 4 holds level 300, and a USERS record keeps levels up to 255 (it would keep 44): write a level from 0 "
             "to 255",
         true},
        {"no line 4", [](SetupCheck& t) { t.set_cnf("C:\\QUIZ\\SAMPLE.QUZ", "C:\\QUIZ\\ANSWERS.TXT", ""); },
         CNF +
             "line 4 is missing: no upgrade level, so the door upgrades nobody; write the level a completed questionnaire "
             "earns (0 for none)",
         false},
        {"a script saved as UTF-8", [&](SetupCheck& t) { t.write("QUIZ/SAMPLE.QUZ", UTF8_SCRIPT); },
         "%B/QUIZ/SAMPLE.QUZ: saved as UTF-8, and the door sends CP437: callers see \"\xCE\x93\xC3\xB6\xC3\x87\" for "
         "\"\xE2\x94\x80\"; convert it: iconv -f UTF-8 -t CP437//TRANSLIT '%B/QUIZ/SAMPLE.QUZ' > '%B/QUIZ/SAMPLE.QUZ.cp437' "
         "&& mv '%B/QUIZ/SAMPLE.QUZ.cp437' '%B/QUIZ/SAMPLE.QUZ'",
         false},
        {"a script that begins with a byte-order mark",
         [](SetupCheck& t) { t.write("QUIZ/SAMPLE.QUZ", "\xEF\xBB\xBFHello\r\n"); },
         "%B/QUIZ/SAMPLE.QUZ: begins with a UTF-8 byte-order mark, which callers see as \"\xE2\x88\xA9\xE2\x95\x97\xE2\x94\x90\"; "
         "take it off: tail -c +4 '%B/QUIZ/SAMPLE.QUZ' > '%B/QUIZ/SAMPLE.QUZ.cp437' && mv '%B/QUIZ/SAMPLE.QUZ.cp437' "
         "'%B/QUIZ/SAMPLE.QUZ'",
         false},
        {"a script path longer than the door reads",
         [](SetupCheck& t) { t.set_cnf("C:\\QUIZ\\" + std::string(62, 'S'), "C:\\QUIZ\\ANSWERS.TXT", "20"); },
         CNF + "line 2 is 70 characters long and the door reads 64: give the script a shorter path", true},
        {"a script on a drive the door has none of",
         [](SetupCheck& t) { t.set_cnf("Q:\\SAMPLE.QUZ", "C:\\QUIZ\\ANSWERS.TXT", "20"); },
         CNF +
             "line 2 names the script Q:\\SAMPLE.QUZ, which the door cannot reach: drive Q: is not one of the door's (C: is "
             "the board, N: the node's directory, others are drive_ settings)",
         true},
        {"a script that is a FIFO (the check does not wait on it)",
         [](SetupCheck& t) {
             // mkfifo fails when the name exists, so the sample script has to go first. Opening a
             // FIFO to read normally waits for a writer, and none ever comes here, so a check that
             // opened it that way would hang the test.
             fs::remove(t.board + "/QUIZ/SAMPLE.QUZ");
             ASSERT_EQ(mkfifo((t.board + "/QUIZ/SAMPLE.QUZ").c_str(), 0644), 0);
         },
         CNF +
             "line 2 names the script C:\\QUIZ\\SAMPLE.QUZ (%B/QUIZ/SAMPLE.QUZ): not a regular file; callers would see "
             "the banner and go straight back: put the script there, readable by %U, or correct the line",
         true},
        {"a huge QUIZZEL.CNF", [](SetupCheck& t) { t.write("QUIZZEL.CNF", std::string(200000, 'x')); },
         CNF + "its first four lines are not within its first 65536 bytes: this is not the questionnaire's four-line "
               "configuration; write it",
         true},
        {"a QUIZZEL.CNF the door cannot read", [](SetupCheck& t) { t.chmod_board("QUIZZEL.CNF", 0); },
         CNF + "Permission denied; the door reads its questionnaire's configuration from it: make it readable by %U",
         true},
        {"a binary QUIZZEL.CNF", [](SetupCheck& t) { t.write("QUIZZEL.CNF", std::string("MZ\x90\0\3\0\r\n", 8)); },
         CNF +
             "line 1 holds a control character (byte 00h): this is not four lines of text (driver, script, answers file, "
             "level); write them",
         true},
        {"a PCBOARD.DAT number with a blank after it", [](SetupCheck& t) { t.set_dat_line(89, "5 "); },
         DAT + "line 89 (the keyboard time-out in minutes) \"5 \" reads as 0: write the number alone on the line, with "
               "nothing after it",
         false},
        {"a PCBOARD.DAT cut short",
         [](SetupCheck& t) {
             std::string dat = fixtures::read_host_file(t.board + "/PCB/PCBOARD.DAT");
             std::size_t at = 0;
             for (int i = 0; i < 100; ++i) at = dat.find('\n', at) + 1;
             t.write("PCB/PCBOARD.DAT", dat.substr(0, at));
         },
         DAT +
             "has 100 lines, and the door reads its settings by line number up to line 119: give it all of PCBOARD.DAT's "
             "lines",
         false},
        {"a node status file the door cannot update", [](SetupCheck& t) { t.chmod_board("PCB/NODES.DAT", 0444); },
         DAT +
             "line 41 names the node status file C:\\PCB\\NODES.DAT (%B/PCB/NODES.DAT): not writable by %U (Permission "
             "denied); each look for chat requests would hold the call up for as long as 15 seconds: make it writable by %U",
         true},
        {"the board's USERS file the door cannot write back",
         [](SetupCheck& t) {
             // The other cases leave this setting out. With it the board's own USERS file is the
             // one written back, so its mode starts to matter.
             t.configure("users = board\n");
             t.chmod_board("PCB/USERS", 0444);
         },
         DAT +
             "line 29 names the USERS file C:\\PCB\\USERS (%B/PCB/USERS): not writable by %U (Permission denied); the door "
             "reads the caller's record from it and writes it back at the end of every call: make it writable by %U",
         true},
        {"a nodes directory quizzel-door cannot make node directories in",
         [](SetupCheck& t) {
             // The nodes directory itself does not exist, so the fault has to name the parent that
             // refuses to have it made. This directory lies outside the board and stays after the
             // case, but the next fresh_board() points the configuration back to /nodes.
             fs::create_directories(t.root + "/ro");
             ASSERT_EQ(chmod((t.root + "/ro").c_str(), 0555), 0);
             t.configure("", "/ro/nodes");
         },
         "%R/ro/nodes: cannot be made: %R/ro is not writable by %U (Permission denied); quizzel-door makes each node's "
         "directory there: set nodes in %R/quizzel-door.conf to a directory that user may write, or give it that directory",
         true},
        {"a door that is nowhere",
         [](SetupCheck& t) {
             // A bare name without a slash is looked for beside quizzel-door and on the PATH. The
             // PATH is set to one made-up directory so that the search fails and the message can
             // quote a known value.
             t.configure("", "/nodes", "no-such-quizzel");
             setenv("PATH", "/nonexistent", 1);
         },
         "door no-such-quizzel: not beside quizzel-door and not on the PATH (/nonexistent); set door in %R/quizzel-door.conf "
         "to the door's path",
         true},
    };
    // Every case runs on its own fresh board, so the order of the table does not matter and one
    // fault cannot hide another.
    for (const Case& k : cases) {
        // Adds the case's description to any failure below, since all cases share the same two
        // checks.
        SCOPED_TRACE(k.what);
        fresh_board();
        k.make(*this);
        std::vector<std::string> fault = {expand(k.fault)};
        // Whole lists are compared, so a second fault or the same one reported twice fails as
        // surely as a missing one.
        EXPECT_EQ(check(CheckScope::FULL), fault);
        // The same spoiled board is checked again with the narrower scope, which must give either
        // the identical text or nothing.
        EXPECT_EQ(check(CheckScope::CALL), k.call ? fault : std::vector<std::string>{});
    }
}

}  // namespace
