#!/usr/bin/env bash
# Writes the event logs of a fixed set of battles into DIR, to compare two
# builds of the simulation byte for byte:
#   scripts/battle-logs.sh DIR [BUILD]        (BUILD: build/release by default)
#   diff -r before/ after/ && echo identical
# The set: levels 1-20 autoplayed at difficulties 0 and 4 on seeds 1 and 2,
# and the units benchmark's crowds (4000 units packed on level 10, 2000 on the
# wide field) with a digest of every unit's pose each second.
set -euo pipefail
cd "$(dirname "$0")/.."
out=${1:?usage: scripts/battle-logs.sh DIR [BUILD]}
build=${2:-build/release}
jobs=${JOBS:-4}
mkdir -p "$out"
for bin in forthold units_bench; do
  [ -x "$build/$bin" ] || { echo "battle-logs.sh: $build/$bin is missing" >&2; exit 1; }
done
for level in $(seq 1 20); do
  for difficulty in 0 4; do
    for seed in 1 2; do
      echo "$build/forthold sim --level $level --difficulty $difficulty --seed $seed --autoplay --json" \
        "--events $out/level$level-d$difficulty-s$seed.jsonl > $out/level$level-d$difficulty-s$seed.summary"
    done
  done
done | xargs -P "$jobs" -I{} sh -c '{}'
"$build/units_bench" --events "$out/packed4000.jsonl" --units 4000 --frames 1200 --ground level10
"$build/units_bench" --events "$out/wide2000.jsonl" --units 2000 --frames 1200 --ground wide
echo "battle-logs.sh: $(ls "$out" | wc -l) files in $out"
