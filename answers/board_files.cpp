// board_files: QUIZZEL.CNF's paths through the launcher's DOS-path look-up.
#include "answers/board_files.h"

#include <algorithm>
#include <cctype>
#include <vector>

#include "launcher/drop_text.h"
#include "launcher/host_file.h"

namespace answers {

namespace {

// Turns a board's directory into the host paths of its answers file and script, and counts the
// script's questions. find_board_files reads the configuration, cuts the lines it wants to DOS
// names and sends each through board_path, which refuses drives other than C: and leaves the
// look-up to the launcher. Failures come back as text, empty meaning success. Without an answers
// path the search fails; without a script path it still succeeds.
constexpr std::size_t CONFIG_MAX_BYTES = 64 * 1024;
constexpr std::size_t SCRIPT_MAX_BYTES = 4 * 1024 * 1024;
constexpr char BOARD_DRIVE = 'C';

// The host path of a DOS path of QUIZZEL.CNF, found as the door finds it (a `..` stops at the
// board's top); "" with the reason when it is not on the board.
std::string board_path(const std::string& board, const std::string& dos, std::string& why)
{
    std::string path = dos;
    if (path.size() >= 2 && path[1] == ':') {
        // The cast to unsigned char matters: toupper is undefined for a negative char, which a
        // byte above 127 may be.
        char drive = static_cast<char>(std::toupper(static_cast<unsigned char>(path[0])));
        if (drive != BOARD_DRIVE) {
            why = dos + " is on drive " + std::string(1, drive) + ":, not on the board (C:); name the file itself";
            return {};
        }
        path = path.substr(2);
    }
    // `c:QUIZ\A.TXT`, by now `QUIZ\A.TXT`, gets its leading backslash here and is looked up as
    // `C:\QUIZ\A.TXT`.
    if (path.empty() || (path[0] != '\\' && path[0] != '/')) path = "\\" + path;
    std::string host = launcher::host_path_of({{BOARD_DRIVE, board}}, std::string("C:") + path);
    if (host.empty()) why = dos + " names no file on the board";
    return host;
}

}  // namespace

std::string find_board_files(const std::string& board, BoardFiles& files, bool& missing)
{
    files = BoardFiles{};
    missing = false;
    if (!launcher::is_directory(board)) return board + ": not a directory";
    std::string name = launcher::find_name(board, BOARD_CONFIG);
    files.config = launcher::join_path(board, name.empty() ? BOARD_CONFIG : name);
    std::string text;
    std::string why = launcher::read_small_file(files.config, CONFIG_MAX_BYTES, text, &missing);
    if (!why.empty()) return files.config + ": " + why;

    std::vector<launcher::TextLine> lines = launcher::split_lines(text);
    auto line = [&lines](int n) {
        // n counts from 1, the vector from 0; a file with fewer than n lines gives an empty text
        // instead of an index past the end.
        std::string t = static_cast<std::size_t>(n) <= lines.size() ? lines[static_cast<std::size_t>(n - 1)].text : "";
        return launcher::dos_name(t, CONFIG_PATH_LENGTH);
    };
    files.answers_dos = line(CONFIG_LINE_ANSWERS);
    if (files.answers_dos.empty())
        return files.config + ": line " + std::to_string(CONFIG_LINE_ANSWERS) + " names no answers file";
    files.answers = board_path(board, files.answers_dos, why);
    if (files.answers.empty()) return files.config + ": line " + std::to_string(CONFIG_LINE_ANSWERS) + ": " + why;
    files.script_dos = line(CONFIG_LINE_SCRIPT);
    // The reason left in `why` is dropped: an empty files.script is how the caller learns of it.
    if (!files.script_dos.empty()) files.script = board_path(board, files.script_dos, why);
    return {};
}

std::string count_script_questions(const std::string& script, std::size_t& count)
{
    count = 0;
    std::string text;
    std::string why = launcher::read_small_file(script, SCRIPT_MAX_BYTES, text);
    if (!why.empty()) return why;
    std::vector<launcher::TextLine> lines = launcher::split_lines(text);
    // A script no longer than its header counts 0. An empty line counts as a question, so `Name?`,
    // an empty line and `;note` after the header make 2.
    for (std::size_t i = SCRIPT_HEADER_LINES; i < lines.size(); ++i) {
        const std::string& l = lines[i].text;
        if (l.empty() || (l[0] != ';' && l[0] != '\\')) ++count;
    }
    return {};
}

}  // namespace answers
