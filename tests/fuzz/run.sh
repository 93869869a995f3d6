#!/bin/sh
# Runs every fuzz target in DIR for SECONDS each, with a fresh corpus (seeded from
# tests/fuzz/corpus/NAME when there is one) and a temporary directory of its own, and fails
# on the first crash or sanitizer report.
set -eu
dir=${1:-build-fuzz/fuzz}
seconds=${2:-20}
seeds_root=$(cd "$(dirname "$0")" && pwd)/corpus
status=0
for target in "$dir"/fuzz_*; do
    [ -x "$target" ] || continue
    name=$(basename "$target")
    corpus=$(mktemp -d)
    scratch=$(mktemp -d)
    seeds="$seeds_root/${name#fuzz_}"
    [ -d "$seeds" ] || seeds=
    echo "== $name ($seconds s)"
    if ! TMPDIR="$scratch" "$target" -max_total_time="$seconds" -rss_limit_mb=2048 -print_final_stats=0 \
        "$corpus" ${seeds:+"$seeds"} >"$corpus.log" 2>&1; then
        echo "$name FAILED"; tail -n 40 "$corpus.log"; status=1
    else
        grep -E '^Done|stat::number_of_executed_units' "$corpus.log" | tail -n 1 || true
    fi
    rm -rf "$corpus" "$corpus.log" "$scratch"
done
exit $status
