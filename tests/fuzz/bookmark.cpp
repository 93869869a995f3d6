// Any bytes as the bookmark of quizzel-answers new (a file the sysop may edit by hand): refused
// with a one-line reason, or read into a bookmark whose numbers fit its offset, whose text
// reads back the same, and which fits only a file that holds what its check saw.
#include "answers/bookmark.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    std::string text(reinterpret_cast<const char*>(data), size);
    answers::Bookmark mark;
    std::string error = answers::parse_bookmark(text, mark);
    if (error.find('\n') != std::string::npos) std::abort();
    if (!error.empty()) return 0;
    const answers::ReadStart& at = mark.start;
    if (at.line < 1 || at.records < 0 || static_cast<std::size_t>(at.line - 1) > at.offset ||
        static_cast<std::size_t>(at.records) > at.offset || mark.check_length > answers::CHECK_LENGTH)
        std::abort();

    answers::Bookmark again;
    if (!answers::parse_bookmark(answers::bookmark_text(mark), again).empty() || again.start.offset != at.offset ||
        again.start.line != at.line || again.start.records != at.records || again.check != mark.check ||
        again.check_length != mark.check_length)
        std::abort();

    // A file of the offset's size whose bytes are the input's own: it fits only when the
    // check covers what a reading checks and matches those bytes.
    std::size_t checked = std::min(at.offset, answers::CHECK_LENGTH);
    std::string before = text.substr(0, std::min(text.size(), checked));
    answers::Fit fit = answers::bookmark_fit(mark, at.offset, before);
    if (fit == answers::Fit::SHORTER) std::abort();
    if (fit == answers::Fit::FITS && (mark.check_length != checked || before.size() != checked)) std::abort();
    return 0;
}
