// bookmark: where `new` stopped in an answers file, so that the next `new` shows only the
// records appended since. It holds the byte offset just past the last whole record shown, the
// line and record numbers there, and a check of the bytes before the offset: an answers file
// that was replaced, cut or edited since no longer has those bytes there, and is noticed
// instead of being read from the middle of a record.
//
// A bookmark is a small text file of the sysop's own, one setting a line:
//
//   file=/srv/bbs/QUIZ/ANSWERS.TXT     the answers file, for the reader of the bookmark
//   offset=52311                       where the next `new` starts
//   line=1042                          its line number
//   records=97                         records before it
//   check=4096:9f3a61c2e0b7d45a        FNV-1a (64 bits) of the 4096 bytes before the offset
//
// It lives in the sysop's state directory ($XDG_STATE_HOME, else ~/.local/state), in
// quizzel-answers/, named after the answers file: the board's directory stays the BBS's.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "answers/answers_reader.h"

namespace answers {

constexpr std::size_t CHECK_LENGTH = 4096;

struct Bookmark {
    std::string file;
    ReadStart start;
    std::size_t check_length = 0;
    std::uint64_t check = 0;
};

// The bookmark of a reading that stopped at `resume`; `before` holds the bytes of the file
// just before resume.offset (CHECK_LENGTH of them, or all there are).
Bookmark bookmark_at(const std::string& file, const ReadStart& resume, std::string_view before);

enum class Fit {
    FITS,     // the bytes before the offset are those the bookmark saw
    SHORTER,  // the file is shorter than the offset: cut, or replaced by a shorter one
    CHANGED,  // other bytes before the offset: replaced or edited
};
// Whether a file of `size` bytes still holds what the bookmark saw; `before` holds its
// mark.check_length bytes before mark.start.offset.
Fit bookmark_fit(const Bookmark& mark, std::size_t size, std::string_view before);

// The bookmark's text, and back. parse_bookmark answers "" or what is wrong with it.
std::string bookmark_text(const Bookmark& mark);
std::string parse_bookmark(std::string_view text, Bookmark& mark);

// The bookmark file of an answers file (its absolute path, links resolved), in the state
// directory. "" when neither XDG_STATE_HOME nor HOME is set.
std::string default_bookmark_path(const std::string& answers_file);

// Reads a bookmark file. Answers "" or what went wrong; `missing` tells one not written yet.
std::string load_bookmark(const std::string& path, Bookmark& mark, bool& missing);
// Writes it whole (beside, then renamed over; through a link to the file it names), making
// its directory. "" or what went wrong.
std::string save_bookmark(const std::string& path, const Bookmark& mark);

}  // namespace answers
