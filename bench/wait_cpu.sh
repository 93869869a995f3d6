#!/bin/sh
# CPU used by a door that waits for a key. The real binary runs a LOCAL questionnaire on a copy
# of the sample board, with the sysop's keyboard on a FIFO that stays silent; once the consent
# question is on the screen, the door's CPU time (user + system, from /proc) is read over
# WAIT_SECONDS of waiting. A DOS-style busy wait would use all of it; a door that sleeps in
# the idle call uses next to nothing. Fails when the figure is above LIMIT_SECONDS.
set -eu
cd "$(dirname "$0")/.."
repo=$(pwd)
bin="${QUIZZEL_BIN:-$repo/build/quizzel}"
WAIT_SECONDS=${WAIT_SECONDS:-10}
LIMIT_SECONDS=${LIMIT_SECONDS:-0.05}

if [ ! -x "$bin" ]; then
    echo "wait_cpu: $bin is missing; run make first" >&2
    exit 1
fi

work=$(mktemp -d "${TMPDIR:-/tmp}/wait_cpu.XXXXXX")
pid=
cleanup() {
    [ -n "$pid" ] && kill "$pid" 2>/dev/null || true
    exec 3>&- 2>/dev/null || true
    rm -rf "$work"
}
trap cleanup EXIT INT TERM

cp -R examples/board "$work/board"
mkfifo "$work/keys"

PC_DRIVE_C="$work/board" PC_KEYS="$work/keys" PC_CONSOLE=none PC_SCREEN="$work/screen" \
    "$bin" 'C:\QUIZZEL.CNF' 'C:\PCB' LOCAL >"$work/stdout" 2>"$work/stderr" &
pid=$!
# Held open (read-write, which never blocks on a FIFO) for the whole run, so the door never
# sees the end of its keyboard.
exec 3<>"$work/keys"

# The door is waiting once the consent question is on its screen.
tries=0
until grep -q "Complete the script questionnaire" "$work/screen" 2>/dev/null; do
    tries=$((tries + 1))
    if [ "$tries" -gt 200 ] || ! kill -0 "$pid" 2>/dev/null; then
        echo "wait_cpu: the door never reached its first prompt" >&2
        cat "$work/stderr" >&2
        exit 1
    fi
    sleep 0.05
done
sleep 0.2

# utime and stime are fields 14 and 15 of /proc/PID/stat, in clock ticks; the command name
# (field 2) is in parentheses and has no blanks here.
cpu_ticks() { awk '{ print $14 + $15 }' "/proc/$pid/stat"; }
hz=$(getconf CLK_TCK)
before=$(cpu_ticks)
sleep "$WAIT_SECONDS"
after=$(cpu_ticks)

# Enter answers the question with its default, No, and the door ends.
printf '\r' >&3
exec 3>&-
status=0
wait "$pid" || status=$?
pid=

awk -v b="$before" -v a="$after" -v hz="$hz" -v s="$WAIT_SECONDS" -v lim="$LIMIT_SECONDS" -v rc="$status" 'BEGIN {
    cpu = (a - b) / hz
    printf "wait_cpu: %.3f s of CPU in %d s waiting for a key (limit %.3f s; a busy wait: %d s); door exit code %d\n", cpu, s, lim, s, rc
    exit (cpu > lim || rc != 0) ? 1 : 0
}'
