#!/usr/bin/env bash
# Installs what is missing, builds the game and runs it: in a window where
# there is a display, an autoplayed headless battle of level 1 otherwise.
# Arguments, if any, go to the forthold command instead.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh
bash scripts/build.sh release
bin=build/release/forthold
if [ "$#" -gt 0 ]; then
  exec "$bin" "$@"
fi
headless=("$bin" sim --level 1 --autoplay --seed 1 --json)
if [ -n "${DISPLAY:-}${WAYLAND_DISPLAY:-}" ]; then
  if "$bin" play --level 1; then exit 0; fi
  echo "run.sh: the window could not be opened; running a headless battle instead" >&2
fi
exec "${headless[@]}"
