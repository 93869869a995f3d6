#!/bin/sh
# make demo: a LOCAL questionnaire run at this terminal, on a fresh copy of the sample board.
# The copy (demo-board/, git-ignored) is drive C: of the door, so the board's DOS paths
# (C:\QUIZZEL.CNF, C:\PCB\PCBOARD.DAT ...) work wherever the repository lies. When the door
# has given the terminal back, its last screen is shown again here, and where its files are.
set -eu
cd "$(dirname "$0")/.."
repo=$(pwd)
screen="$repo/build/demo-screen.txt"

if [ ! -x build/quizzel ]; then
    echo "demo: build/quizzel is missing; run make demo" >&2
    exit 1
fi

rm -rf demo-board "$screen"
cp -R examples/board demo-board

cd demo-board
status=0
PC_DRIVE_C="$repo/demo-board" PC_SCREEN="$screen" "$repo/build/quizzel" 'C:\QUIZZEL.CNF' 'C:\PCB' LOCAL || status=$?
cd "$repo"

echo "demo: the door ended with exit code $status. Its last screen:"
echo
[ -s "$screen" ] && sh tools/last_screen.sh "$screen"
echo
[ -f "demo-board/QUIZ/ANSWERS.TXT" ] && echo "demo: the answers are in demo-board/QUIZ/ANSWERS.TXT"
[ -f "demo-board/PCB/CALLER" ] && echo "demo: the caller log is demo-board/PCB/CALLER"
[ -f "demo-board/\$door.err" ] && echo "demo: the error log is demo-board/\$door.err"
exit $status
