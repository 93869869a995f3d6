// Display files: the variant chosen, the lines as the caller sees them, the read buffer, the
// More prompt, the logoff mode; translation tables and the DISP requests they make.
#include <cstdlib>
#include <sstream>
#include <vector>

#include "kit/display/display_file.h"
#include "kit/dos/dos_files.h"
#include "kit/dos/memory_blocks.h"
#include "kit/input/command_stack.h"
#include "kit/input/prompts.h"
#include "kit/output/colour.h"
#include "pc/memory.h"
#include "unit/display/display_fixture.h"

namespace {

// Shows files from an emulated drive and compares what the caller would receive, captured from the
// output side. A test sets the caller's graphics, language and level in door, writes host files,
// calls show_file or display_file, then reads the captured text, the caller log or door. The
// Translation tests below build on this fixture: a table file can turn the caller's typed word
// into other words, or into a DISP request that shows a file in the middle of whatever is running.
// The More prompt joins the two, since its answer goes through the DURXMORE table.
class DisplayFile : public DisplayFixture {
protected:
    // The names display_file looked for, in order, from the DOS-call trace.
    std::vector<std::string> names_tried(const std::string& seen)
    {
        // Each trace line of interest reads dos_exists(NAME)?, and the name is what lies between
        // the bracket and ")?". Other traced calls are skipped.
        std::vector<std::string> names;
        std::istringstream in(seen);
        const std::string head = "dos_exists(";
        for (std::string line; std::getline(in, line);)
            if (line.starts_with(head)) names.push_back(line.substr(head.size(), line.find(")?") - head.size()));
        return names;
    }

    // A More prompt after the first line of a long display: the caller's answer goes through
    // DURXMORE there.
    void display_with_pause(const std::string& answer)
    {
        page_length(23);
        std::string body;
        for (int i = 1; i <= 20; ++i) body += "line " + std::to_string(i) + "\r\n";
        write_host_file("LONG", body);
        // The answer is queued before the display starts, because the prompt reads it while
        // show_file is still running.
        pc::keyboard_push(answer);
        // Already past the page length of 23, so the first line end brings up the prompt.
        door.out.line_count = 24;
        show_file("LONG");
    }
};

// The expected names are listed in the order they are looked up, repeats included.
struct VariantCase {
    const char* name;
    bool ansi;
    const char* language;
    std::int16_t level;
    std::vector<std::string> tried;
};

TEST_F(DisplayFile, VariantsAreTriedInOrder)
{
    // The level, as three digits, replaces the first three letters: level 10 turns NEWS into 010S,
    // 5 gives 005S, and 1200 keeps its first three digits, 120S. Graphics adds a G and tries those
    // names first, then the plain ones. Within each group the language names come first; with no
    // language those names are identical, which is why they are looked up twice. A path stays in
    // front of the changed name.
    const VariantCase cases[] = {
        {"NEWS",
         true,
         ".FRE",
         10,
         {"010SG.FRE", "NEWSG.FRE", "010SG", "NEWSG", "010S.FRE", "NEWS.FRE", "010S", "NEWS"}},
        {"NEWS", false, ".FRE", 10, {"010S.FRE", "NEWS.FRE", "010S", "NEWS"}},
        {"NEWS", false, "", 5, {"005S", "NEWS", "005S", "NEWS"}},
        {"NEWS", false, "", 1200, {"120S", "NEWS", "120S", "NEWS"}},
        {"C:\\BBS\\NEWS", false, "", 10, {"C:\\BBS\\010S", "C:\\BBS\\NEWS", "C:\\BBS\\010S", "C:\\BBS\\NEWS"}},
        // No level variant: three characters, a digit or a sign in the third place; with
        // graphics the "G" counts, so a four-letter base gets none either.
        {"ABC", false, "", 10, {"ABC", "ABC"}},
        {"AB1X", false, "", 10, {"AB1X", "AB1X"}},
        {"AB-X", false, "", 10, {"AB-X", "AB-X"}},
        {"ABC", true, "", 10, {"ABCG", "ABCG", "ABC", "ABC"}},
    };
    for (const VariantCase& c : cases) {
        SCOPED_TRACE(c.name);
        door.sys.ansi_graphics = c.ansi;
        door.sys.language = c.language;
        door.user.security_level = c.level;
        restart_file_out_capture(true);  // the trace of dos_exists goes there
        // None of these files exists, so the search runs through every variant and the trace holds
        // the full list.
        show_file(c.name);
        EXPECT_EQ(names_tried(file_out_captured()), c.tried);
    }
}

TEST_F(DisplayFile, FirstVariantThatExistsIsShown)
{
    struct Case {
        std::vector<const char*> files;
        const char* shown;
    };
    // Graphics outranks language: with both NEWSG and NEWS.FRE present, NEWSG is shown. Between
    // two names of the same kind the one for the level wins, as 010S.FRE does over NEWS.FRE.
    const Case cases[] = {
        {{"NEWS", "NEWS.FRE", "NEWSG", "010SG"}, "010SG"},
        {{"NEWS", "NEWS.FRE", "NEWSG"}, "NEWSG"},
        {{"NEWS", "010S.FRE", "NEWS.FRE"}, "010S.FRE"},
        {{"NEWS"}, "NEWS"},
    };
    door.sys.ansi_graphics = true;
    door.sys.language = ".FRE";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.shown);
        // A better variant left over from the case before would be picked first, so the drive is
        // emptied each time.
        std::system(("rm -f " + drive.dir() + "/*").c_str());
        for (const char* f : c.files) write_host_file(f, std::string("this is ") + f);
        restart_file_out_capture();
        show_file("NEWS");
        std::string s = file_out_captured();
        EXPECT_NE(s.find(std::string("this is ") + c.shown), std::string::npos) << s;
        // Exactly one variant is shown; the search ends at the first that exists.
        EXPECT_EQ(count(s, "this is "), 1u);
    }
}

TEST_F(DisplayFile, NothingIsShownForAMissingFileOrStoppedOutput)
{
    use_caller_log();
    show_file("NEWS");
    write_host_file("NEWS", "news\r\n");
    // The file is there now, so the stopped mark in the line count is what holds the output back.
    door.out.line_count = LINE_COUNT_STOPPED;
    show_file("NEWS");
    show_file("");
    EXPECT_EQ(file_out_captured(), "");
    // Neither case is treated as an error, so nothing is logged.
    EXPECT_EQ(caller_log(), "");
}

TEST_F(DisplayFile, LinesAsTheCallerSeesThem)
{
    struct Case {
        const char* what;
        std::string file;
        std::string seen;
    };
    // Line feeds alone decide where a line ends: each goes out as CR LF, and carriage returns in
    // the file are dropped. Ctrl-Z ends the whole file, not just its line. A $NOMACS$ line goes
    // out as an empty line and flips macro expansion, so the first @USER@ stays as typed and the
    // second becomes the name.
    const Case cases[] = {
        {"last line without a line end", "one\r\ntwo", "one\r\ntwo"},
        {"lone line feeds", "one\ntwo\n", "one\r\ntwo\r\n"},
        {"carriage returns dropped", "a\rb\r\n", "ab\r\n"},
        {"Ctrl-Z in the middle ends it", std::string("one\r\ntw\x1ao\r\nthree\r\n"), "one\r\ntw"},
        {"macros expanded", "hello @USER@\r\n", "hello JOHN SMITH\r\n"},
        {"$NOMACS$ switches them off and on", "$NOMACS$\r\n@USER@\r\n$NOMACS$\r\n@USER@\r\n",
         "\r\n@USER@\r\n\r\nJOHN SMITH\r\n"},
        {"no caller graphics: @X codes vanish", "a@X1Fb\r\n", "ab\r\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        write_host_file("NEWS", c.file);
        restart_file_out_capture();
        show_file("NEWS");
        EXPECT_EQ(file_out_captured(), c.seen);
    }
}

TEST_F(DisplayFile, LongLineGoesOutInPiecesOf201)
{
    // Each piece has its macros expanded on its own: a token inside the first piece is
    // expanded, one that straddles the end of the second is not.
    std::string line = std::string(195, 'a') + "@USER@" + std::string(198, 'b') + "@USER@" + std::string(45, 'c');
    // The pieces are 201 bytes: 195 + 6 puts the first token whole in piece one. Piece two is the
    // 198 b's and "@US", and piece three begins with "ER@", so neither holds a complete token.
    ASSERT_EQ(line.size(), 450u);
    write_host_file("NEWS", line);
    show_file("NEWS");
    EXPECT_EQ(file_out_captured(),
              std::string(195, 'a') + "JOHN SMITH" + std::string(198, 'b') + "@USER@" + std::string(45, 'c'));
}

TEST_F(DisplayFile, ColourCodeSplitAcrossTwoBufferBlocksIsConverted)
{
    // Graphics must be on, otherwise the code would vanish instead of turning into a colour
    // sequence.
    door.sys.ansi_graphics = true;
    pc::set_dos_memory(64);  // a quarter of it: blocks of 16 bytes
    ASSERT_EQ(dos_maxavail(), 64);
    // Fourteen plain characters come first, so the 16-byte block ends after "@X" and the "1F"
    // arrives with the next one.
    write_host_file("NEWS", "0123456789abcd@X1Fzz\r\n");  // the code takes bytes 15 to 18
    show_file("NEWS");
    std::string s = file_out_captured();
    EXPECT_NE(s.find("abcd" + pcb_colour("@X1F").str() + "zz\r\n"), std::string::npos) << s;
    EXPECT_EQ(s.find("@X"), std::string::npos);
    EXPECT_EQ(dos_maxavail(), 64);  // the buffer was given back
}

TEST_F(DisplayFile, NoMemoryForTheBufferIsToldAndLogged)
{
    use_caller_log();
    write_host_file("NEWS", "news\r\n");
    // Opening and closing the file shows which handle is next to be given out. Getting the same
    // number after the failed display proves that show_file closed its file.
    std::int16_t before = dos_open("C:\\NEWS", 0);
    dos_close(before);
    // With no memory left the file can still be opened, but the buffer for it cannot be had.
    pc::set_dos_memory(0);
    show_file("NEWS");
    // The display file was closed: its handle is free again.
    std::int16_t after = dos_open("C:\\NEWS", 0);
    EXPECT_EQ(after, before);
    EXPECT_EQ(file_out_captured(), "Can't allocate DISPLAY_FILE buffer!\r\n");
    // The log line carries six leading blanks that the caller's message does not have.
    EXPECT_NE(caller_log().find("      Can't allocate DISPLAY_FILE buffer!"), std::string::npos);
}

TEST_F(DisplayFile, NoAtTheMorePromptStopsTheDisplay)
{
    display_with_pause("n\r");
    std::string s = file_out_captured();
    EXPECT_EQ(count(s, "More:"), 1u);
    EXPECT_EQ(s.find("line 1\r\n"), std::string::npos);  // the line being ended when the caller said No
    EXPECT_EQ(s.find("line 2"), std::string::npos);
    // The stopped mark stays set after the answer No, so later output is held back too until
    // something resets the count.
    EXPECT_EQ(door.out.line_count, LINE_COUNT_STOPPED);
}

TEST_F(DisplayFile, EnterAtTheMorePromptGoesOn)
{
    display_with_pause("\r");
    std::string s = file_out_captured();
    // The 19 lines left fit in a page of 23, so no second prompt comes up.
    EXPECT_EQ(count(s, "More:"), 1u);
    EXPECT_NE(s.find("line 1\r\nline 2\r\n"), std::string::npos);
    EXPECT_NE(s.find("line 20\r\n"), std::string::npos);
}

TEST_F(DisplayFile, LogoffModeBlanksTheCommentColumnAndExpandsEachLine)
{
    // In logoff mode a semicolon in the first column becomes a blank, so the text keeps its place.
    // $NOMACS$ has no effect here: it is shown as it stands, and the macro on the next line is
    // still expanded.
    write_host_file("LOGOFF", ";Goodbye @USER@\r\n$NOMACS$\r\n@USER@\r\nlast");
    display_file("LOGOFF", DISPLAY_LOGOFF);
    EXPECT_EQ(file_out_captured(), " Goodbye JOHN SMITH\r\n$NOMACS$\r\nJOHN SMITH\r\nlast");
}

// ---- Translation tables ----------------------------------------------------------------

class Translation : public DisplayFile {
protected:
    void SetUp() override
    {
        DisplayFile::SetUp();
        use_caller_log();
        savestr(door.config.download_security_path, "C:\\FSEC");
        // Every file name at level 0, so a DISP request passes the download security check unless
        // a test replaces this file.
        write_host_file("FSEC", ",*.*,0,\r\n");
        write_host_file("RULES", "The rules\r\n");
    }
};

TEST_F(Translation, DispAtTheMorePromptShowsTheFileForTheRightLevel)
{
    // A table line is a level, the typed word and its replacement. DISP- in front of a name asks
    // for that file to be shown instead of leaving a new command.
    write_host_file("DURXMORE", "10 R DISP-RULES\r\n");
    display_with_pause("r\r");
    std::string s = file_out_captured();
    // The caller typed a small r, but the table is searched with R: the answer is put in capitals
    // first.
    EXPECT_NE(s.find("[xlat: from=R to=DISP-RULES ]"), std::string::npos) << s;
    EXPECT_NE(s.find("The rules\r\n"), std::string::npos);
    // Nothing is left of the answer, so the display it interrupted goes on.
    EXPECT_NE(s.find("line 20\r\n"), std::string::npos);
}

TEST_F(Translation, CallerBelowTheLevelKeepsTheAnswer)
{
    write_host_file("DURXMORE", "10 R DISP-RULES\r\n");
    // Level 5 is below the 10 on the table line, so the line does not apply and R stays an
    // ordinary command.
    door.user.security_level = 5;
    display_with_pause("r\r");
    std::string s = file_out_captured();
    EXPECT_EQ(s.find("The rules"), std::string::npos);
    EXPECT_EQ(s.find("line 2"), std::string::npos);  // a command at the pause stops the display
    EXPECT_EQ(door.input.input_line, "R");           // ... and waits for the next prompt
}

TEST_F(Translation, WordsThroughTheTable)
{
    struct Case {
        const char* what;
        const char* table;
        const char* answer;
        const char* after;
    };
    // The caller's level is 10. In the first case the line for 20 is passed over, MID is taken
    // with its comment cut off, and LOW is never reached; X, the second typed word, is kept. "L9"
    // counts as level 9. In the last case no line applies, yet "R;S" still comes back as "R S",
    // since the words are joined again with blanks.
    const Case cases[] = {
        {"first line that applies wins", "; levels\r\n\r\n20 R TOP\r\n10 R MID ; ok\r\n10 R LOW\r\n", "R X", "MID X"},
        {"the word is compared exactly", "10 r LOW\r\n10 RR LOW\r\n", "R X", "R X"},
        {"several words replace one", "10 G GOODBYE NOW\r\n", "G", "GOODBYE NOW"},
        {"level read from its digits", "L9 G BYE\r\n", "G", "BYE"},
        {"no word typed", "10 R LOW\r\n", "", ""},
        {"no line applies", "10 Q LOW\r\n", "R;S", "R S"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        write_host_file("DURXMORE", c.table);
        // The word is put straight into the input line, where a prompt would have left it;
        // translate_command changes it there.
        door.input.input_line = c.answer;
        translate_command("DURXMORE");
        EXPECT_EQ(door.input.input_line, c.after);
    }
}

TEST_F(Translation, TableInTheCallersLanguageComesFirst)
{
    door.sys.language = ".FRE";
    // Both tables exist and both have a line for R, so the result shows which one was read.
    write_host_file("DURXMORE", "10 R ENGLISH\r\n");
    write_host_file("DURXMORE.FRE", "10 R FRENCH\r\n");
    door.input.input_line = "R";
    translate_command("DURXMORE");
    EXPECT_EQ(door.input.input_line, "FRENCH");
}

TEST_F(Translation, MissingTableLeavesTheWord)
{
    door.input.input_line = "R;S";
    // Without a table the words stay the same and only the semicolon turns into a blank. An empty
    // table name, below, leaves the line untouched.
    translate_command("DURXMORE");
    EXPECT_EQ(door.input.input_line, "R S");
    translate_command("");
    EXPECT_EQ(door.input.input_line, "R S");
}

TEST_F(Translation, ReplacementLinedUpWithBlanksStillShowsItsFile)
{
    // Runs of blanks count as one separator. DISP-RULES is used up by showing the file, and the
    // words after it stay as input, so the next token is "more".
    write_host_file("DURXMORE", "10   R     DISP-RULES   more words\r\n");
    door.input.input_line = "R";
    translate_command("DURXMORE");
    EXPECT_NE(file_out_captured().find("The rules\r\n"), std::string::npos);
    next_token();
    EXPECT_EQ(door.input.work_line, "more");
}

TEST_F(Translation, RejectedRequestsAreToldAndLogged)
{
    write_host_file("DURXMORE", "10 M DISP-MISSING\r\n10 R DISP-RULES\r\n");
    // Replaces the fixture's open rule: RULES now needs level 50, which this caller does not have.
    // MISSING is refused for another reason, as no such file exists.
    write_host_file("FSEC", ",RULES,50,\r\n");
    page_length(23);
    pc::keyboard_push("\r");  // the pause after the refusal
    for (const char* word : {"M", "R"}) {
        door.input.input_line = word;
        // Puts the count back near the top of the page, so that output from the first request does
        // not bring on a page prompt during the second.
        door.out.line_count = 1;
        translate_command("DURXMORE");
    }
    std::string s = file_out_captured();
    EXPECT_NE(s.find("Rejected DISP request: MISSING\r\n"), std::string::npos) << s;
    EXPECT_NE(s.find("Insufficient Download Security for (RULES)\r\n"), std::string::npos);
    EXPECT_NE(s.find("Rejected DISP request: RULES\r\n"), std::string::npos);
    // The refusal comes before any of the file is sent.
    EXPECT_EQ(s.find("The rules"), std::string::npos);
    EXPECT_NE(caller_log().find("      Rejected DISP request: MISSING"), std::string::npos);
    EXPECT_NE(caller_log().find("      Rejected DISP request: RULES"), std::string::npos);
}

}  // namespace
