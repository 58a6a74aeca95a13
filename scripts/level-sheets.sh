#!/usr/bin/env bash
# Contact sheets of the stored levels, each rendered by the game at 0.5 s:
#   scripts/level-sheets.sh [FIRST LAST [OUTDIR]]   (default 1 150 docs/levels)
# Writes OUTDIR/levels-A-B.png, 25 levels a sheet. Needs a release build, Xvfb and ImageMagick.
set -euo pipefail
cd "$(dirname "$0")/.."
first="${1:-1}"; last="${2:-150}"; out="${3:-docs/levels}"
game=build/release/forthold
[ -x "$game" ] || { echo "level-sheets: build first (scripts/build.sh release)" >&2; exit 2; }
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -p "$out"
shoot() {
  xvfb-run -a -s "-screen 0 1080x1920x24" "$game" --data-dir "$work/data$1" play --level "$1" \
    --screenshot "$work/$1.png" --after 0.5 --size 270x480 >/dev/null
}
export -f shoot
export game work
seq "$first" "$last" | xargs -P 3 -I{} bash -c 'shoot {}'
for ((a = first; a <= last; a += 25)); do
  b=$((a + 24 > last ? last : a + 24))
  files=()
  for ((n = a; n <= b; n++)); do files+=(-label "Level $n" "$work/$n.png"); done
  montage "${files[@]}" -tile 5x -geometry 270x480+6+6 -font /usr/share/fonts/truetype/dejavu/DejaVuSans.ttf -pointsize 18 "$out/levels-$a-$b.png"
  echo "$out/levels-$a-$b.png"
done
