#!/bin/sh
# Runs every fuzz target in DIR for SECONDS each, with a fresh corpus, and fails on the first
# crash or sanitizer report.
set -eu
dir=${1:-build-fuzz/fuzz}
seconds=${2:-20}
status=0
for target in "$dir"/fuzz_*; do
    [ -x "$target" ] || continue
    name=$(basename "$target")
    corpus=$(mktemp -d)
    echo "== $name ($seconds s)"
    if ! "$target" -max_total_time="$seconds" -rss_limit_mb=2048 -print_final_stats=0 "$corpus" \
        >"$corpus.log" 2>&1; then
        echo "$name FAILED"; tail -n 40 "$corpus.log"; status=1
    else
        grep -E '^Done|stat::number_of_executed_units' "$corpus.log" | tail -n 1 || true
    fi
    rm -rf "$corpus" "$corpus.log"
done
exit $status
