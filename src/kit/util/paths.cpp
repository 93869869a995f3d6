// Path helpers for DOS names: joining, the directory part, stripping the directory from a
// name, and DOS wildcard matching.
#include "kit/util/paths.h"

#include "kit/util/strings.h"

namespace {

constexpr char END_BLANK = ' ';  // marks the end of the name while matching wildcards

// Offset (from 0) just past the directory part: after the last backslash or drive colon.
std::size_t name_start(std::string_view s)
{
    std::size_t at = s.find_last_of("\\:");
    return at == std::string_view::npos ? 0 : at + 1;
}

// Positions count from 1 here, as in the matching rules; a position past the end reads 0.
bool match_from(const BoundedString<13>& pattern, std::size_t p, const BoundedString<14>& name, std::size_t q)
{
    for (;;) {
        if (p > pattern.length()) return name.at1(q) == END_BLANK;
        char pc = pattern.at1(p);
        char nc = name.at1(q);
        if (pc == nc) {
            ++p;
            ++q;
        } else if (nc == END_BLANK) {
            return false;
        } else if (pc == '?') {
            ++p;
            ++q;
        } else if (pc == '*') {
            if (p == pattern.length()) return true;
            // The rest of the pattern against every remainder of the name that is not empty.
            for (; q <= name.length() && name.at1(q) != END_BLANK; ++q)
                if (match_from(pattern, p + 1, name, q)) return true;
            return false;
        } else {
            return false;
        }
    }
}

}  // namespace

BoundedString<50> path_join(const BoundedString<255>& dir, const BoundedString<255>& name)
{
    BoundedString<255> r(dir);
    if (r.back() != '\\') r += '\\';
    r += name;
    upcase_str(r);
    return BoundedString<50>(r);
}

BoundedString<50> concat_path(const BoundedString<255>& a, const BoundedString<255>& b, const BoundedString<255>& c)
{
    BoundedString<255> r(a);
    r += b;
    r += c;
    upcase_str(r);
    return BoundedString<50>(r);
}

BoundedString<50> dir_part(const BoundedString<255>& path)
{
    BoundedString<255> r(path.substr(0, name_start(path.view())));
    if (r.back() == '\\') r.pop_back();
    return BoundedString<50>(r);
}

// Only names that plainly name a place on a disk lose their directory: a drive letter, a
// leading backslash, or at most two characters. Anything else (a relative SUB/X.COM, a text
// that is no name at all) comes back as it was given.
BoundedString<50> strip_path(const BoundedString<255>& s)
{
    BoundedString<255> copy(s);
    for (std::size_t i = 0; i < copy.length(); ++i)
        if (copy[i] == '/') copy[i] = '\\';
    bool looks_like_place = copy.length() <= 2 || copy.at1(2) == ':' || copy.at1(1) == '\\';
    if (looks_like_place && !copy.empty() && copy.byte(0) >= 'A')
        return BoundedString<50>(copy.substr(name_start(copy.view())));
    return BoundedString<50>(s);
}

bool wildcard_match(const BoundedString<13>& pattern, const BoundedString<255>& name)
{
    if (pattern == "*.*") return true;
    if (pattern == "*.") {
        std::size_t dot = name.find('.');
        return dot == std::string_view::npos || dot + 1 > 9;
    }
    // The pattern keeps its case; the name is cut to 12 characters, upper-cased, and ends in
    // one blank.
    BoundedString<14> n(name.substr(0, 12));
    upcase_str(n);
    if (n.back() != END_BLANK) n += END_BLANK;
    return match_from(pattern, 1, n, 1);
}
