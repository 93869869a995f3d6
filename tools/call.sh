#!/bin/sh
# make call: you are a remote caller of the door. A fresh copy of the sample board (call-board/,
# git-ignored) is drive C:, with JOHN SMITH logged on at 38400 bps; the door runs as the BBS
# would start it, with a pty as its COM1, and this terminal is the caller's terminal on the
# pty's other end (build/dial). Ctrl-] hangs up.
#
# The sysop's local screen (status line, function keys) needs a terminal of its own:
#   - inside tmux, a second pane is split off for it (a window of its own when this pane has no
#     room for two screens);
#   - with tmux installed but not running, a tmux session with both panes is started;
#   - SYSOP_TTY=/dev/pts/N uses that terminal (run `tty; sleep 1d` in it first);
#   - otherwise, or with SYSOP_TTY=none, there is none: the sysop's last screen is shown when
#     the call has ended.
# Afterwards the answers are in call-board/QUIZ/ANSWERS.TXT, the caller log in call-board/PCB/CALLER.
set -eu
cd "$(dirname "$0")/.."
repo=$(pwd)
board="$repo/call-board"
screen="$repo/build/call-screen.txt"
errors="$repo/build/call-stderr.txt"

for program in quizzel make_board dial; do
    if [ ! -x "build/$program" ]; then
        echo "call: build/$program is missing; run make call" >&2
        exit 1
    fi
done

# Tells what the call left behind (also after a tmux session of our own has closed).
summary() {
    status=$(cat "$repo/build/call-status" 2>/dev/null || echo '?')
    echo
    echo "call: the door ended with exit code $status."
    if [ -z "${sysop_tty:-}" ] && [ -s "$screen" ]; then
        echo "call: the sysop's last screen:"
        sh "$repo/tools/last_screen.sh" "$screen"
    fi
    [ -s "$errors" ] && cat "$errors"
    [ -f "$board/QUIZ/ANSWERS.TXT" ] && echo "call: the answers are in call-board/QUIZ/ANSWERS.TXT"
    [ -f "$board/PCB/CALLER" ] && echo "call: the caller log is call-board/PCB/CALLER"
    [ -f "$board/\$door.err" ] && echo "call: the error log is call-board/\$door.err"
    return 0
}

# A tmux session of our own, when tmux is there but we are not inside it.
if [ -z "${TMUX:-}" ] && [ -z "${SYSOP_TTY:-}" ] && command -v tmux >/dev/null 2>&1 && [ -t 0 ]; then
    rm -f "$repo/build/call-status"
    tmux new-session -s "quizzel-call-$$" "QUIZZEL_CALL_SESSION=1 sh '$repo/tools/call.sh'" || true
    sysop_tty=tmux
    summary
    exit 0
fi

rm -rf "$board"
cp -R examples/board "$board"
build/make_board --dir "$board" --sys-only --caller 2 --connect 38400 --graphics Y
rm -f "$screen" "$errors" "$repo/build/call-status"

sysop_tty=${SYSOP_TTY:-}
pane=
pane_shell=
if [ -z "$sysop_tty" ] && [ -n "${TMUX:-}" ] && command -v tmux >/dev/null 2>&1; then
    # The pane waits without reading its terminal, so the sysop's keys go to the door; once the
    # call is over it keeps what the door left there until Enter.
    wait_script='trap "kill \$s 2>/dev/null" USR1; sleep 2147483647 & s=$!; wait $s;
printf "\n\033[7m the call is over: press Enter to close this pane \033[0m"; read x'
    # Side by side when this pane has room for two 80-column screens, one above the other when
    # it has room for two 25-row ones; otherwise the sysop's screen gets a tmux window of its own.
    set -- $(tmux display-message -p -t "${TMUX_PANE:-}" '#{pane_width} #{pane_height}')
    format='#{pane_id} #{pane_tty} #{pane_pid} #{window_index}'
    if [ "$1" -ge 162 ]; then
        set -- $(tmux split-window -d -h -l 81 -P -F "$format" "sh -c '$wait_script'")
        where="the pane beside this one"
    elif [ "$2" -ge 50 ]; then
        set -- $(tmux split-window -d -v -l 26 -P -F "$format" "sh -c '$wait_script'")
        where="the pane below this one"
    else
        set -- $(tmux new-window -d -n sysop -P -F "$format" "sh -c '$wait_script'")
        where="tmux window $4 (Ctrl-b n to go there, Ctrl-b p to come back)"
    fi
    pane=$1
    sysop_tty=$2
    pane_shell=$3
fi

# The door's own standard input, output and error are the sysop's terminal, where the F5 shell
# runs and a fatal end is explained; without one, its standard error is kept for the summary.
[ "$sysop_tty" = none ] && sysop_tty=
if [ -n "$sysop_tty" ]; then
    door_io="$sysop_tty"
    door_errors="$sysop_tty"
    console="$sysop_tty"
    echo "call: the sysop's screen is in ${where:-$sysop_tty}. You are the caller; Ctrl-] hangs up."
else
    door_io=/dev/null
    door_errors="$errors"
    console=none
    echo "call: no terminal for the sysop's screen (see tools/call.sh). You are the caller; Ctrl-] hangs up."
fi
sleep 1

status=0
cd "$board"
PC_DRIVE_C="$board" PC_CONSOLE="$console" PC_SCREEN="$screen" \
    "$repo/build/dial" --stdio "$door_io" --stderr "$door_errors" -- \
    "$repo/build/quizzel" 'C:\QUIZZEL.CNF' 'C:\PCB' || status=$?
cd "$repo"
echo "$status" > "$repo/build/call-status"
[ -n "$pane_shell" ] && kill -USR1 "$pane_shell" 2>/dev/null || true

summary
if [ -n "${QUIZZEL_CALL_SESSION:-}" ]; then
    printf '\ncall: press Enter to end the session '
    read -r _
    [ -n "$pane" ] && tmux kill-pane -t "$pane" 2>/dev/null || true
fi
exit 0  # the call took place; its exit code is in the summary
