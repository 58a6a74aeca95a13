#!/usr/bin/env bash
# Installs what is missing, builds the game and runs it: the game in a window
# from its start-up scene where there is a display, an autoplayed headless
# session (start-up, menu, three battles, back to the menu) otherwise.
# Arguments, if any, go to the forthold command instead.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh
bash scripts/build.sh release
bin=build/release/forthold
if [ "$#" -gt 0 ]; then
  exec "$bin" "$@"
fi
headless=("$bin" session --autoplay --battles 3 --seed 1)
if [ -n "${DISPLAY:-}${WAYLAND_DISPLAY:-}" ]; then
  if "$bin"; then exit 0; fi
  echo "run.sh: the window could not be opened; playing a headless session instead" >&2
fi
exec "${headless[@]}"
