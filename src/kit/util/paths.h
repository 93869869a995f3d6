// Path helpers; every result is string[50].
#pragma once

#include "kit/util/bounded_string.h"

// dir + name, upper-cased, with a backslash between them unless dir ends in one (so an empty
// dir gives "\NAME"): c:\pcb and door.log give C:\PCB\DOOR.LOG.
BoundedString<50> path_join(const BoundedString<255>& dir, const BoundedString<255>& name);
// a + b + c, upper-cased (a directory, a base name and an extension).
BoundedString<50> concat_path(const BoundedString<255>& a, const BoundedString<255>& b, const BoundedString<255>& c);
// Everything up to the last backslash or drive colon, without a trailing backslash:
// C:\PCB\USERS gives C:\PCB, C:X gives C:, a bare name gives "".
BoundedString<50> dir_part(const BoundedString<255>& path);
// The name without its directory, for names that plainly name a place on a disk (a drive
// letter, a leading backslash or slash, or at most two characters): C:\DOS\X.COM gives
// X.COM. Anything else comes back unchanged, slashes and all (SUB/X.COM).
BoundedString<50> strip_path(const BoundedString<255>& s);
// DOS wildcard match of a file name: * and ? in the pattern, which keeps its case; the name is
// cut to 12 characters and upper-cased. "*.*" matches every name, "*." every name without a
// dot in its first 9 characters.
bool wildcard_match(const BoundedString<13>& pattern, const BoundedString<255>& name);
