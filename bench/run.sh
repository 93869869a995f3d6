#!/bin/sh
# Runs the benchmarks: the Google Benchmark programs built into build/bench, then the scripts
# that measure whole processes. Each prints its own figures.
set -u
cd "$(dirname "$0")/.."
for b in build/bench/bench_*; do
    [ -x "$b" ] || continue
    echo "== $(basename "$b")"
    "$b" --benchmark_min_time=0.2 || exit 1
done
for s in bench/*.sh; do
    [ "$(basename "$s")" = run.sh ] && continue
    echo "== $(basename "$s")"
    sh "$s" || exit 1
done
