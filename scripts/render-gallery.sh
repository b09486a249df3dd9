#!/bin/sh
# Remakes the README's gallery, docs/gallery/*.png: surfaces written by
# build/hillcast-batch with --pretty and rendered through its own --render.
#
#   scripts/render-gallery.sh                 after "make"
#   HILLCAST_BATCH=path/to/hillcast-batch OUT=folder scripts/render-gallery.sh
set -eu
cd "$(dirname "$0")/.."

. scripts/picture-tools.sh

out=$(realpath -m "${OUT:-docs/gallery}")
steps=${STEPS:-80}
size=${SIZE:-320x240}
mkdir -p "$out"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# name, formula, low and high end of both ranges, further options
picture() {
  (
    cd "$work"
    "$batch" --quiet --formula "$2" --x1 "$3" --z1 "$3" --x2 "$4" --z2 "$4" \
      --xsteps "$steps" --zsteps "$steps" --name "$1" --pretty --render "$size" $5 2>"$1.log" ||
      { cat "$1.log" >&2; exit 1; }
    # Warnings would be on the log even when the render succeeded.
    if [ -s "$1.log" ]; then cat "$1.log" >&2; exit 1; fi
  )
  cp "$work/$1.png" "$out/$1.png"
  echo "$out/$1.png: f(x,z) = $2 over $3..$4, $steps x $steps cells $5"
}

picture bowl "x*x+z*z" -1 1 ""
picture saddle "x*x-z*z" -2 2 ""
picture ripple "sin(sqrt(x*x+z*z))" -8 8 ""
picture wave "sin(x)*cos(z)" -4 4 ""
picture tilt "x+z" -1 1 ""
picture dome "sqrt(1-(x*x+z*z))" -1 1 "--holes"
