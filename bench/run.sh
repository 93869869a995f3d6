#!/bin/sh
# Runs the benchmarks: the Google Benchmark programs built into build/bench, then the scripts
# that measure whole processes. Each prints its own figures.
# BENCH_DIR names another build's bench programs (default build/bench); the door they and the
# scripts start is QUIZZEL_BIN (default that build's own quizzel, build/quizzel for scripts).
set -u
cd "$(dirname "$0")/.."
for b in "${BENCH_DIR:-build/bench}"/bench_*; do
    [ -x "$b" ] || continue
    echo "== $(basename "$b")"
    "$b" --benchmark_min_time=0.2 || exit 1
done
for s in bench/*.sh; do
    [ "$(basename "$s")" = run.sh ] && continue
    echo "== $(basename "$s")"
    sh "$s" || exit 1
done
