// The text calls of the text benchmarks: a remote caller who is sent a large amount of plain
// text, in either of the two ways text reaches a caller in quantity:
//   display file ....... the door's exit display (PCBOARD.DAT line 47), a text file of about
//                        `size` bytes, shown without More prompts after the sysop's F8 ends the
//                        call at the consent question;
//   information lines .. a script whose questionnaire begins with as many information lines
//                        (';'), shown to a caller who answers Yes.
// The text starts with FIRST_LINE and ends with LAST_LINE, so a benchmark can time or count
// what lies between them.
#pragma once

#include <cstdio>
#include <string>
#include <vector>

#include "door_line.h"

namespace bench {

constexpr const char* TEXT_FIRST_LINE = "Text begins here.";
constexpr const char* TEXT_LAST_LINE = "Text ends here.";

enum class TextKind { display_file, information_lines };

inline const char* text_kind_name(TextKind kind)
{
    return kind == TextKind::display_file ? "display file" : "script information lines";
}

// Plain text without macro or colour codes: `prefix` and 77 characters and CR LF a line.
inline std::string text_lines(std::size_t size, const std::string& prefix)
{
    std::string text = prefix + TEXT_FIRST_LINE + "\r\n";
    unsigned n = 0;
    while (text.size() < size) {
        std::string line = "Line " + std::to_string(++n) +
                           " of the bulletin: the quick brown fox jumps over the lazy dog";
        line.resize(77, '.');
        text += prefix + line + "\r\n";
    }
    return text + prefix + TEXT_LAST_LINE + "\r\n";
}

// What one text call gave: when its first and last lines reached the caller, the bytes from
// the one to the other, and all the caller saw.
struct TextCall {
    Clock::time_point first, last;
    std::string text;
    std::size_t seen = 0;
};

// One whole text call of `size` bytes: the board made, the door started (after `wrapper`, a
// program that runs it, such as an instruction counter; none when empty), the text received,
// the call ended. `slowdown` stretches every wait for a door that runs under such a wrapper.
// False, said on standard error, when any step fails.
inline bool run_text_call(TextKind kind, std::size_t size, TextCall& result,
                          const std::vector<std::string>& wrapper = {}, int slowdown = 1)
{
    bool information = kind == TextKind::information_lines;
    e2e::Board board;
    remote_board(board);
    DoorCall call;
    std::string keys;
    if (information) {
        std::string script = board.read_host_file("QUIZ\\SAMPLE.QUZ");
        std::size_t header_end = 0;
        for (int i = 0; i < 5; ++i) header_end = script.find('\n', header_end) + 1;
        board.write_host_file("QUIZ\\SAMPLE.QUZ",
                              script.substr(0, header_end) + text_lines(size, ";") + "Anything else?\r\n");
    } else {
        board.set_line("PCB\\PCBOARD.DAT", 47, "C:\\PCB\\BULLETIN");
        board.write_host_file("PCB\\BULLETIN", text_lines(size, ""));
        // F8, an extended key: 0, then its scan code. It is taken at the first wait for a key.
        keys = std::string("\0\x42", 2);
    }
    if (!call.start(board, false, keys, wrapper)) return false;
    if (information) {
        if (!call.wait_for("Complete the script questionnaire", 0, 10000 * slowdown)) return false;
        call.send("Y\r");
    }
    if (!call.wait_for(TEXT_FIRST_LINE, 0, 10000 * slowdown)) {
        std::fprintf(stderr, "text call: the text never began; the door sent:\n%s\n", call.saw().c_str());
        return false;
    }
    result.first = Clock::now();
    std::size_t begin = call.saw().find(TEXT_FIRST_LINE);
    if (!call.wait_for(TEXT_LAST_LINE, begin, 30000 * slowdown)) {
        std::fprintf(stderr, "text call: the text never ended (%zu bytes came)\n", call.saw().size());
        return false;
    }
    result.last = Clock::now();
    std::size_t end = call.saw().find(TEXT_LAST_LINE, begin) + std::string(TEXT_LAST_LINE).size();
    result.text = call.saw().substr(begin, end - begin);
    if (information) {
        if (!call.wait_for("Anything else?", begin, 10000 * slowdown)) return false;
        call.send("\r");
    }
    int rc = call.wait_exit(30000 * slowdown);
    result.seen = call.saw().size();
    if (rc != 0) {
        std::fprintf(stderr, "text call: the door ended with %d\n", rc);
        return false;
    }
    return true;
}

}  // namespace bench
