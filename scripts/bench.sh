#!/usr/bin/env bash
# Builds the release flavour (benchmarks included) and runs every benchmark
# program; extra arguments go to each of them, e.g.
#   scripts/bench.sh --benchmark_filter=Frame --benchmark_repetitions=5
# Set BENCH_CPU=N to pin the programs to one core (taskset), e.g. BENCH_CPU=3.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/build.sh release
shopt -s nullglob
sources=(benchmarks/*.cpp)
if [ "${#sources[@]}" -eq 0 ]; then
  echo "bench.sh: no benchmark programs under benchmarks/" >&2
  exit 1
fi
pin=()
if [ -n "${BENCH_CPU:-}" ]; then
  pin=(taskset -c "$BENCH_CPU")
fi
status=0
for src in "${sources[@]}"; do
  name=$(basename "$src" .cpp)
  bin=build/release/$name
  if [ ! -x "$bin" ]; then
    echo "bench.sh: $bin was not built (is FORTHOLD_BENCHMARKS off in build/release?)" >&2
    status=1
    continue
  fi
  echo "== $name"
  "${pin[@]}" "$bin" "$@" || status=$?
done
exit "$status"
