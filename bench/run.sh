#!/bin/sh
# Runs the benchmarks of the bench build (build-bench/): the Google Benchmark programs and the
# whole-process benchmarks, each printing its figures beside the reference it measured in the
# same run. BENCH_DIR names another build's bench programs (default build-bench/bench); the
# door they start is QUIZZEL_BIN (default that build's own quizzel), the floor FLOOR_BIN.
set -u
cd "$(dirname "$0")/.."
dir="${BENCH_DIR:-build-bench/bench}"
for b in "$dir"/bench_*; do
    [ -x "$b" ] || continue
    echo "== $(basename "$b")"
    case "$(basename "$b")" in
    bench_ansi_screen) "$b" --benchmark_min_time=0.2 || exit 1 ;;
    *) "$b" || exit 1 ;;
    esac
done
