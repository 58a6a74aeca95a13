#!/usr/bin/env bash
# Installs what is missing, builds the game and runs it: in a window where
# there is a display, headless otherwise.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh
bash scripts/build.sh release
bin=build/release/forthold
if [ "$#" -gt 0 ]; then
  exec "$bin" "$@"
fi
exec "$bin" selfcheck
