#!/usr/bin/env bash
# Configures and builds one flavour: release (default) or asan.
#   scripts/build.sh [release|asan] [extra cmake --build args]
set -euo pipefail
cd "$(dirname "$0")/.."
# Paths relative to the checkout let separate clones share the compiler cache.
export CCACHE_BASEDIR="$PWD"
flavour="${1:-release}"
shift || true
case "$flavour" in
  release) dir=build/release; opts=(-DCMAKE_BUILD_TYPE=RelWithDebInfo -DFORTHOLD_SANITIZE=OFF) ;;
  asan)    dir=build/asan;    opts=(-DCMAKE_BUILD_TYPE=Debug "-DCMAKE_CXX_FLAGS_DEBUG=-g1 -O1" -DFORTHOLD_SANITIZE=ON -DFORTHOLD_BENCHMARKS=OFF) ;;
  *) echo "build.sh: unknown flavour \"$flavour\" (release or asan)" >&2; exit 2 ;;
esac
if [ ! -f "$dir/build.ninja" ]; then
  cmake -S . -B "$dir" -G Ninja "${opts[@]}"
fi
cmake --build "$dir" "$@"
