#!/usr/bin/env python3
"""The check that doc/internals.md, the map of the code, still fits the code.

    internals_map_test.py SOURCE_DIR     checks the map of the tree at SOURCE_DIR
    internals_map_test.py --self-test    the check itself, on small made-up trees

Three faults are found, one line each:
  - a file path in backticks that does not exist. A path with a slash is taken from the top of
    the tree; a bare file name from the folder of the list it stands in (a heading that is
    only "### `folder/`"), or from the top outside such a list;
  - a file under one of MAPPED_DIRS that the map does not name;
  - a name in backticks (an identifier, `door.out.line_count`, `pc::inb`, `Name<N>`) with a
    word that appears nowhere in the code.
Exit status 0 when there are none, 1 otherwise.
"""
import os
import re
import sys
import tempfile

MAP = "doc/internals.md"
# Every file under these is named in the map.
MAPPED_DIRS = ["src", "launcher", "answers", "tools", "tests/fixtures", "bench"]
# Where the names in backticks are looked for.
CODE_DIRS = ["src", "launcher", "answers", "tools", "tests", "bench", "cmake", ".ci"]
CODE_FILES = ["CMakeLists.txt", "CMakePresets.json", "Makefile"]
PATH_SUFFIXES = (".h", ".cpp", ".c", ".py", ".sh", ".txt", ".md", ".json", ".in", ".cmake", ".conf")

SPAN = re.compile(r"`([^`\n]+)`")
FOLDER_HEADING = re.compile(r"^### `([^`]+/)`\s*$")
PATH = re.compile(r"[\w.-][\w./-]*")
NAME = re.compile(r"[A-Za-z_]\w*(?:(?:::|\.|->)[A-Za-z_]\w*)*(?:<\w+>)?(?:\(\))?")
WORD = re.compile(r"\w+")


def files_under(root, folder):
    """The files under root/folder, as paths from root."""
    found = []
    for dirpath, dirnames, filenames in os.walk(os.path.join(root, folder)):
        dirnames[:] = [d for d in dirnames if not d.startswith(".") and d != "__pycache__"]
        for name in filenames:
            if not name.startswith("."):
                found.append(os.path.relpath(os.path.join(dirpath, name), root))
    return found


def code_words(root):
    words = set()
    paths = [p for d in CODE_DIRS for p in files_under(root, d)] + [f for f in CODE_FILES if os.path.isfile(os.path.join(root, f))]
    for path in paths:
        with open(os.path.join(root, path), encoding="utf-8", errors="replace") as f:
            words.update(WORD.findall(f.read()))
    return words


def is_path(span):
    return PATH.fullmatch(span) is not None and ("/" in span or span.endswith(PATH_SUFFIXES))


def check(root):
    """The faults of the map of the tree at root, one line each."""
    map_path = os.path.join(root, MAP)
    if not os.path.isfile(map_path):
        return [MAP + ": no such file"]
    with open(map_path, encoding="utf-8") as f:
        lines = f.read().split("\n")
    faults, named = [], set()
    words = code_words(root)
    folder = ""
    for number, line in enumerate(lines, 1):
        if line.startswith("#"):
            heading = FOLDER_HEADING.match(line)
            folder = heading.group(1) if heading else ""
        for span in SPAN.findall(line):
            where = f"{MAP}:{number}"
            if is_path(span):
                path = os.path.normpath(span if "/" in span else os.path.join(folder, span))
                named.add(path)
                if not os.path.exists(os.path.join(root, path)):
                    faults.append(f"{where}: `{span}` names {path}, which does not exist")
            elif NAME.fullmatch(span):
                missing = [w for w in WORD.findall(span) if w not in words]
                if missing:
                    faults.append(f"{where}: `{span}`: {', '.join(missing)} appears nowhere in the code")
    for folder_name in MAPPED_DIRS:
        for path in sorted(files_under(root, folder_name)):
            if path not in named:
                faults.append(f"{MAP}: {path} is not named in the map")
    return faults


def write(root, path, text):
    os.makedirs(os.path.dirname(os.path.join(root, path)), exist_ok=True)
    with open(os.path.join(root, path), "w", encoding="utf-8") as f:
        f.write(text)


def self_test():
    """A tree whose map fits it, then the same map with one fault of each kind."""
    fitting = "# Map\n\n### `src/x/`\n\n- `a.h`, `a.cpp`: `do_it` and `State::field`.\n\n## Prose\n\n`src/x/a.h` again.\n"
    cases = [
        (fitting, []),
        (fitting.replace("`a.cpp`", "`a.cpp`, `gone.h`"), ["src/x/gone.h, which does not exist"]),
        (fitting.replace(", `a.cpp`", ""), ["src/x/a.cpp is not named"]),
        (fitting.replace("`do_it`", "`do_that`"), ["do_that appears nowhere"]),
        (fitting.replace("`src/x/a.h` again", "`a.h` bare in prose"), ["a.h, which does not exist"]),
    ]
    failures = 0
    for text, expected in cases:
        with tempfile.TemporaryDirectory() as root:
            write(root, "src/x/a.h", "void do_it();\nstruct State { int field; };\n")
            write(root, "src/x/a.cpp", "void do_it() {}\n")
            write(root, MAP, text)
            faults = check(root)
        matched = len(faults) == len(expected) and all(any(e in f for f in faults) for e in expected)
        if not matched:
            failures += 1
            print(f"self-test: expected {expected}, found {faults}")
    return 1 if failures else 0


def main(argv):
    if len(argv) == 2 and argv[1] == "--self-test":
        return self_test()
    if len(argv) != 2:
        print(__doc__.strip().split("\n\n")[1], file=sys.stderr)
        return 2
    faults = check(argv[1])
    for fault in faults:
        print(fault)
    return 1 if faults else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
