#!/bin/sh
# Remakes docs/surface.png, the picture in the README: a surface written by
# build/hillcast-batch and rendered by POV-Ray with the scene exactly as
# written (camera, light and finish included).
#
#   scripts/render-readme-picture.sh            after "make"
#   HILLCAST_BATCH=path/to/hillcast-batch scripts/render-readme-picture.sh
set -eu
cd "$(dirname "$0")/.."

. scripts/picture-tools.sh

# The scene's camera stands over the high-x edge at height 2, half the z
# range in front of the low-z edge, and looks at the surface over the centre:
# a range of -4..4 and a surface within -1..1 fill the picture. A coarse grid
# keeps the normals, written with two decimals, smooth.
formula=${FORMULA:-"sin(x)*cos(z)"}
x1=${X1:--4} z1=${Z1:--4} x2=${X2:-4} z2=${Z2:-4}
steps=${STEPS:-40}
out=$(realpath -m "${OUT:-docs/surface.png}")

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
(
  cd "$work"
  "$batch" --quiet --formula "$formula" --x1 "$x1" --z1 "$z1" --x2 "$x2" --z2 "$z2" \
    --xsteps "$steps" --zsteps "$steps" --name surface
  povray +Isurface.pov +Osurface.png +FN +W640 +H480 +A0.1 +R3 -D -V 2>povray.log ||
    { cat povray.log >&2; exit 1; }
)
mkdir -p "$(dirname "$out")"
cp "$work/surface.png" "$out"
echo "$out: f(x,z) = $formula over x $x1..$x2, z $z1..$z2, $steps x $steps cells"
