#!/bin/sh
# make demo: a LOCAL questionnaire run at this terminal, on a fresh copy of the sample board.
# The copy (demo-board/, git-ignored) is drive C: of the door, so the board's DOS paths
# (C:\QUIZZEL.CNF, C:\PCB\PCBOARD.DAT ...) work wherever the repository lies. Afterwards the
# answers are in demo-board/QUIZ/ANSWERS.TXT and the caller log in demo-board/PCB/CALLER.
set -eu
cd "$(dirname "$0")/.."
repo=$(pwd)

if [ ! -x build/quizzel ]; then
    echo "demo: build/quizzel is missing; run make first" >&2
    exit 1
fi

rm -rf demo-board
cp -R examples/board demo-board

cd demo-board
status=0
PC_DRIVE_C="$repo/demo-board" "$repo/build/quizzel" 'C:\QUIZZEL.CNF' 'C:\PCB' LOCAL || status=$?
echo "demo: the door ended with exit code $status; its files are in demo-board/"
exit $status
