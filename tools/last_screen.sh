#!/bin/sh
# last_screen.sh FILE: the text rows of a PC_SCREEN dump, without the blank rows above and
# below them (the attribute rows after the "--" line are left out).
awk '
    /^--$/ { exit }
    { rows[++n] = $0; if ($0 ~ /[^ ]/) { if (!first) first = n; last = n } }
    END { for (i = first; first && i <= last; i++) print rows[i] }
' "$1"
