#!/bin/sh
# Remakes docs/surface.png, the picture in the README: a surface written by
# build/hillcast-batch with --pretty (the fitted scene: framed on the
# surface, lit from two sides, coloured by height) and rendered through its
# own --render, with the scene exactly as written.
#
#   scripts/render-readme-picture.sh            after "make"
#   HILLCAST_BATCH=path/to/hillcast-batch scripts/render-readme-picture.sh
set -eu
cd "$(dirname "$0")/.."

. scripts/picture-tools.sh

# The fitted scene frames any range; --decimals auto (in --pretty) keeps the
# normals smooth on any grid.
formula=${FORMULA:-"sin(x)*cos(z)"}
x1=${X1:--4} z1=${Z1:--4} x2=${X2:-4} z2=${Z2:-4}
steps=${STEPS:-80}
out=$(realpath -m "${OUT:-docs/surface.png}")

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
(
  cd "$work"
  "$batch" --quiet --formula "$formula" --x1 "$x1" --z1 "$z1" --x2 "$x2" --z2 "$z2" \
    --xsteps "$steps" --zsteps "$steps" --name surface --pretty --render 640x480 2>render.log ||
    { cat render.log >&2; exit 1; }
  # Warnings would be on the log even when the render succeeded.
  if [ -s render.log ]; then cat render.log >&2; exit 1; fi
)
mkdir -p "$(dirname "$out")"
cp "$work/surface.png" "$out"
echo "$out: f(x,z) = $formula over x $x1..$x2, z $z1..$z2, $steps x $steps cells"
