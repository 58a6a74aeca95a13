#!/usr/bin/env bash
# Builds the libFuzzer programs with clang (build/fuzz) and runs every one of
# them for SECONDS (default 60), at most 6 at a time (FUZZ_JOBS). Corpora
# grow under build/fuzz/corpus/<target>, seeded from the shipped files, the
# test fixtures and the regression corpus tests/fixtures/fuzz/<target>/.
# Crashes are written to build/fuzz/crashes/<target>/; copy each into the
# regression corpus once it is fixed. A table of runs, coverage and crashes
# ends the output (and build/fuzz/summary.txt).
#   scripts/fuzz.sh [SECONDS] [TARGET...]
set -euo pipefail
cd "$(dirname "$0")/.."
export CCACHE_BASEDIR="$PWD"
seconds="${1:-60}"
shift || true
jobs="${FUZZ_JOBS:-6}"
[ "$jobs" -gt 6 ] && jobs=6
all=(level record_json record_older prefs input_script sim_script settings remote_config backend_answer)
targets=("$@")
[ ${#targets[@]} -eq 0 ] && targets=("${all[@]}")

if ! command -v clang++ >/dev/null; then
  echo "fuzz.sh: needs clang with libFuzzer (Debian: apt-get install clang); the test suite does not" >&2
  exit 2
fi
dir=build/fuzz
if [ ! -f "$dir/build.ninja" ]; then
  CC=clang CXX=clang++ cmake -S . -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DFORTHOLD_FUZZ=ON \
    -DFORTHOLD_TESTS=OFF -DFORTHOLD_BENCHMARKS=OFF
fi
cmake --build "$dir" --target fuzz -j "$jobs"

seeds() {  # the seed folders of one target
  case "$1" in
    level) echo assets/LevelsJSON tests/fixtures/levels ;;
    record_json|record_older) echo tests/fixtures/profile/older ;;
  esac
  echo "fuzz/seeds/$1 tests/fixtures/fuzz/$1"
}

run() {
  local t="$1" corpus="$dir/corpus/$1" crashes="$dir/crashes/$1"
  mkdir -p "$corpus" "$crashes"
  for s in $(seeds "$t"); do
    [ -d "$s" ] && find "$s" -maxdepth 2 -type f -size -1M -exec cp -n {} "$corpus/" \; 2>/dev/null || true
  done
  "$dir/fuzz_$t" "$corpus" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 -max_len=65536 \
    -artifact_prefix="$crashes/" -print_final_stats=1 >"$dir/log_$t.txt" 2>&1 || true
}
export -f run seeds
export dir seconds
printf '%s\n' "${targets[@]}" | xargs -P "$jobs" -I{} bash -c 'run {}'

{
  printf '| target | runs | cov | ft | corpus | crashes |\n|---|---|---|---|---|---|\n'
  for t in "${targets[@]}"; do
    log="$dir/log_$t.txt"
    runs=$(grep -o 'stat::number_of_executed_units: *[0-9]*' "$log" | grep -o '[0-9]*$' | tail -1)
    line=$(grep -E '#[0-9]+.*cov: ' "$log" | tail -1)
    cov=$(echo "$line" | grep -o 'cov: [0-9]*' | grep -o '[0-9]*')
    ft=$(echo "$line" | grep -o 'ft: [0-9]*' | grep -o '[0-9]*')
    corp=$(echo "$line" | grep -o 'corp: [0-9]*' | grep -o '[0-9]*')
    crashes=$(find "$dir/crashes/$t" -type f | wc -l)
    printf '| %s | %s | %s | %s | %s | %s |\n' "$t" "${runs:-?}" "${cov:-?}" "${ft:-?}" "${corp:-?}" "$crashes"
  done
} | tee "$dir/summary.txt"
