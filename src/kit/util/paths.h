// Path helpers; every result is string[50].
#pragma once

#include "kit/util/bounded_string.h"

BoundedString<50> path_join(const BoundedString<255>& dir, const BoundedString<255>& name);
BoundedString<50> concat_path(const BoundedString<255>& a, const BoundedString<255>& b, const BoundedString<255>& c);
BoundedString<50> dir_part(const BoundedString<255>& path);
BoundedString<50> strip_path(const BoundedString<255>& s);
bool wildcard_match(const BoundedString<13>& pattern, const BoundedString<255>& name);
