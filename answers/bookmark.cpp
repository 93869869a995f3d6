// bookmark: the offset and its check, kept as a small key=value file.
#include "answers/bookmark.h"

#include <limits.h>
#include <stdlib.h>

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <cstdlib>

#include "answers/output_file.h"
#include "launcher/drop_text.h"
#include "launcher/host_file.h"

namespace answers {

namespace {

// Records where a reading stopped and tells later whether the file still holds the same bytes
// before that place. bookmark_at hashes those bytes, and save_bookmark writes the result as text;
// load_bookmark takes the text back through parse_bookmark, which refuses settings that are
// malformed, missing or out of proportion. bookmark_fit then hashes the file's present bytes and
// compares. The same hash, taken over a path, keeps the default bookmark names of different
// answers files apart.
constexpr std::uint64_t FNV_OFFSET_BASIS = 14695981039346656037ULL;
constexpr std::uint64_t FNV_PRIME = 1099511628211ULL;
constexpr std::size_t BOOKMARK_MAX_BYTES = 64 * 1024;
constexpr const char* STATE_SUBDIR = "quizzel-answers";
constexpr const char* BOOKMARK_SUFFIX = ".bookmark";
constexpr int HEX_BASE = 16;

// XOR before multiplying is what makes this FNV-1a, and the cast stops bytes above 127 from
// sign-extending into the high bits. No bytes at all give the offset basis. Stored checks and
// default file names both depend on this result, so a change here would orphan existing bookmarks.
std::uint64_t fnv1a(std::string_view bytes)
{
    std::uint64_t h = FNV_OFFSET_BASIS;
    for (char c : bytes) {
        h ^= static_cast<unsigned char>(c);
        h *= FNV_PRIME;
    }
    return h;
}

std::string hex(std::uint64_t value)
{
    // Sixteen digits, zero-padded, and the terminating NUL.
    char buffer[17];
    std::snprintf(buffer, sizeof buffer, "%016llx", static_cast<unsigned long long>(value));
    return buffer;
}

// The whole text must be the number: from_chars stops at the `x` of `12x`, so `end` falls short
// and the text is refused. A value too large for Number comes back as an error, not wrapped.
template <typename Number>
bool number_of(std::string_view text, Number& value, int base = 10)
{
    auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value, base);
    return error == std::errc() && end == text.data() + text.size() && !text.empty();
}

// "4096:9f3a61c2e0b7d45a"
bool parse_check(std::string_view text, Bookmark& mark)
{
    std::size_t colon = text.find(':');
    return colon != std::string_view::npos && number_of(text.substr(0, colon), mark.check_length) &&
           number_of(text.substr(colon + 1), mark.check, HEX_BASE) && mark.check_length <= CHECK_LENGTH;
}

// One bit for each required setting, 15 when all four are there; without its check line a bookmark
// reaches only 7. `file` has no bit, so a bookmark without it still parses.
enum Seen : unsigned { SEEN_OFFSET = 1, SEEN_LINE = 2, SEEN_RECORDS = 4, SEEN_CHECK = 8 };
constexpr unsigned ALL_SETTINGS = SEEN_OFFSET | SEEN_LINE | SEEN_RECORDS | SEEN_CHECK;

// False means a known key with a bad value. The bit is set even then, which does no harm because
// parse_bookmark stops at the first false. When a key is repeated, the later value replaces the
// earlier.
bool take_setting(std::string_view key, std::string_view value, Bookmark& mark, unsigned& seen)
{
    if (key == "file") {
        mark.file = value;
    } else if (key == "offset") {
        seen |= SEEN_OFFSET;
        return number_of(value, mark.start.offset);
    } else if (key == "line") {
        seen |= SEEN_LINE;
        return number_of(value, mark.start.line) && mark.start.line >= 1;
    } else if (key == "records") {
        seen |= SEEN_RECORDS;
        return number_of(value, mark.start.records) && mark.start.records >= 0;
    } else if (key == "check") {
        seen |= SEEN_CHECK;
        return parse_check(value, mark);
    }
    return true;  // the file's name, or a setting of a later version
}

std::string real_path(const std::string& path)
{
    char buffer[PATH_MAX];
    // realpath fails when the file does not exist; the absolute path then stands in, with its
    // links unresolved.
    if (realpath(path.c_str(), buffer)) return buffer;
    return launcher::absolute_path(path);
}

}  // namespace

Bookmark bookmark_at(const std::string& file, const ReadStart& resume, std::string_view before)
{
    Bookmark mark;
    mark.file = file;
    mark.start = resume;
    mark.check_length = before.size();
    mark.check = fnv1a(before);
    return mark;
}

Fit bookmark_fit(const Bookmark& mark, std::size_t size, std::string_view before)
{
    // Tested first, so that a file cut below the offset is reported as SHORTER and not as CHANGED.
    if (size < mark.start.offset) return Fit::SHORTER;
    // A bookmark always checks the CHECK_LENGTH bytes before its offset, or all there are: one
    // that checks fewer was edited, and would let any offset pass.
    if (mark.check_length != std::min(mark.start.offset, CHECK_LENGTH) || before.size() != mark.check_length)
        return Fit::CHANGED;
    // An offset of 52311 must come with 4096 checked bytes, an offset of 100 with 100. At offset 0
    // there are none, both hashes are the basis, and a file of any content fits.
    return fnv1a(before) == mark.check ? Fit::FITS : Fit::CHANGED;
}

std::string bookmark_text(const Bookmark& mark)
{
    return "# quizzel-answers: where `new` stopped in the answers file\n"
           "file=" +
           mark.file + "\noffset=" + std::to_string(mark.start.offset) + "\nline=" + std::to_string(mark.start.line) +
           "\nrecords=" + std::to_string(mark.start.records) + "\ncheck=" + std::to_string(mark.check_length) + ":" +
           hex(mark.check) + "\n";
}

std::string parse_bookmark(std::string_view text, Bookmark& mark)
{
    // Old contents are cleared first, but a failure further on leaves the settings read so far in
    // `mark`; it is complete only when the answer is empty.
    mark = Bookmark{};
    unsigned seen = 0;
    int n = 0;
    for (const launcher::TextLine& l : launcher::split_lines(text)) {
        ++n;
        std::string_view line = l.text;
        if (line.empty() || line[0] == '#') continue;
        // Only the first `=` divides the line, so a path in `file=` may contain others.
        std::size_t equals = line.find('=');
        if (equals == std::string_view::npos) return "line " + std::to_string(n) + ": not a setting";
        if (!take_setting(line.substr(0, equals), line.substr(equals + 1), mark, seen))
            return "line " + std::to_string(n) + ": " + std::string(line.substr(0, equals)) + " is not right";
    }
    if (seen != ALL_SETTINGS) return "offset, line, records or check is missing";
    // Every line before the offset, and every record, takes a byte of it at least: numbers
    // beyond it are no reading's (a hand edit), and would count on past their type.
    if (static_cast<std::size_t>(mark.start.line - 1) > mark.start.offset) return "line does not fit the offset";
    // Neither cast can wrap, since take_setting has refused a line below 1 and negative records.
    // With offset=100, the highest values that pass are line=101 and records=100.
    if (static_cast<std::size_t>(mark.start.records) > mark.start.offset) return "records does not fit the offset";
    return {};
}

std::string default_bookmark_path(const std::string& answers_file)
{
    std::string state;
    const char* xdg = std::getenv("XDG_STATE_HOME");
    const char* home = std::getenv("HOME");
    // A relative or empty XDG_STATE_HOME is passed over in favour of HOME, so the bookmark's place
    // does not depend on the current directory through it.
    if (xdg && xdg[0] == '/') state = xdg;
    else if (home && *home) state = launcher::join_path(home, ".local/state");
    else return {};
    std::string real = real_path(answers_file);
    // The hash covers the whole path, so two boards that each have an ANSWERS.TXT get separate
    // bookmarks, while the leading file name keeps them recognizable.
    std::string name = launcher::name_of(real) + "-" + hex(fnv1a(real)) + BOOKMARK_SUFFIX;
    return launcher::join_path(launcher::join_path(state, STATE_SUBDIR), name);
}

std::string load_bookmark(const std::string& path, Bookmark& mark, bool& missing)
{
    std::string text;
    std::string why = launcher::read_small_file(path, BOOKMARK_MAX_BYTES, text, &missing);
    // When the read fails, `mark` is left as the caller had it.
    if (!why.empty()) return why;
    return parse_bookmark(text, mark);
}

std::string save_bookmark(const std::string& path, const Bookmark& mark)
{
    // The directory has to exist before the file is written into it; on a first save it may not.
    std::string why = launcher::make_directories(launcher::directory_of(path));
    if (!why.empty()) return launcher::directory_of(path) + ": " + why;
    why = write_output_file(path, bookmark_text(mark));
    return why.empty() ? why : path + ": " + why;
}

}  // namespace answers
